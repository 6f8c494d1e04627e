// Runs the benchmarks and then prints, for each one that has a floor, its
// ratio to the floor and how its time grows from the smallest to the
// largest row count.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // A benchmark repeated is summed up by its median, which one slow
        // run on a shared machine does not move; one run alone by itself.
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string &name = run.run_name.function_name;
            const long rows = std::stol(run.run_name.args);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_times[name][rows] = run.GetAdjustedRealTime();
                m_median[name][rows] = true;
            } else if (run.run_type == Run::RT_Iteration && !m_median[name][rows]) {
                m_times[name][rows] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const
    {
        static const std::string floorSuffix = "Floor";
        std::printf("\n%-22s %8s %12s %12s %8s\n", "benchmark", "rows", "time (ms)", "floor (ms)", "ratio");
        for (const auto &[name, byRows] : m_times) {
            if (name.size() > floorSuffix.size() && name.compare(name.size() - floorSuffix.size(), floorSuffix.size(), floorSuffix) == 0)
                continue;
            const auto floor = m_times.find(name + floorSuffix);
            for (const auto &[rows, time] : byRows) {
                const double floorTime = floor == m_times.end() || !floor->second.count(rows) ? 0 : floor->second.at(rows);
                std::printf("%-22s %8ld %12.1f %12.1f %8.2f\n", name.c_str(), rows, time, floorTime,
                            floorTime > 0 ? time / floorTime : 0.0);
            }
            // Each size beside the next smaller one: linear work grows with
            // the size, at most a tenth faster.
            for (auto large = std::next(byRows.begin()); large != byRows.end(); ++large) {
                const auto small = std::prev(large);
                const double sizes = double(large->first) / double(small->first);
                std::printf("%-22s %ld rows take %.1f times as long as %ld rows (target at most %.0f)\n",
                            name.c_str(), large->first, large->second / small->second, small->first, sizes * 1.1);
            }
        }
        std::printf("target: within 2 times the floor (medians)\n");
    }

private:
    std::map<std::string, std::map<long, double>> m_times;
    std::map<std::string, std::map<long, bool>> m_median;
};

} // namespace

int main(int argc, char **argv)
{
    // The window benchmarks need no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The runs of all benchmarks are taken in a shuffled order, so that a
    // program and its floor meet the same load on a shared machine: run one
    // after the other, a busy minute falls on one side only and moves the
    // ratio more than anything either side does.
    static const std::string interleaving = "--benchmark_enable_random_interleaving";
    std::vector<char *> args(argv, argv + argc);
    bool interleavingGiven = false;
    for (const char *arg : args)
        interleavingGiven = interleavingGiven || std::string(arg).rfind(interleaving, 0) == 0;
    std::string interleave = interleaving + "=true";
    if (!interleavingGiven)
        args.push_back(interleave.data());
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
