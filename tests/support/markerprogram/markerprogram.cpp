// A program of this machine for the tests that start one (an upgrade
// package, a tutorial): it leaves "started.marker" in its working folder,
// holding the path it was started as.
#include <fstream>

int main(int, char **argv)
{
    std::ofstream marker("started.marker");
    marker << argv[0];
    return marker ? 0 : 1;
}
