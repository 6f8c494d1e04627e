// Runs the benchmarks and then prints, for each one that has a floor, the
// medians of its runs and of its floor's, their ratio, and how its time
// grows from the smallest to the largest row count.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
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
        for (const Run &run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            // A benchmark of memory reports its peak instead of a time.
            const auto peak = run.counters.find("peak_mb");
            const bool memory = peak != run.counters.end();
            m_samples[run.run_name.function_name][std::stol(run.run_name.args)].push_back(
                memory ? double(peak->second) : run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const
    {
        static const std::string floorSuffix = "Floor";
        std::map<std::string, std::map<long, double>> times;
        for (const auto &[name, byRows] : m_samples) {
            for (const auto &[rows, samples] : byRows)
                times[name][rows] = median(samples);
        }
        std::printf("\n%-22s %8s %12s %12s %8s\n", "benchmark", "rows", "time (ms)", "floor (ms)", "ratio");
        std::printf("%-22s %8s %12s %12s\n", "", "", "or peak MB", "or peak MB");
        for (const auto &[name, byRows] : times) {
            if (name.size() > floorSuffix.size() && name.compare(name.size() - floorSuffix.size(), floorSuffix.size(), floorSuffix) == 0)
                continue;
            const auto floor = times.find(name + floorSuffix);
            for (const auto &[rows, time] : byRows) {
                const double floorTime = floor == times.end() || !floor->second.count(rows) ? 0 : floor->second.at(rows);
                std::printf("%-22s %8ld %12s %12s %8.2f\n", name.c_str(), rows, milliseconds(time).c_str(),
                            milliseconds(floorTime).c_str(), floorTime > 0 ? time / floorTime : 0.0);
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
        std::printf("time and floor: medians of the runs (the peak memory above the start of the work, for the\n"
                    "benchmarks of memory); target: within 2 times the floor\n");
    }

private:
    // Three significant digits at least: an edit takes hundredths of a
    // millisecond.
    static std::string milliseconds(double time)
    {
        char text[32];
        std::snprintf(text, sizeof text, time >= 100 ? "%.1f" : "%.3g", time);
        return text;
    }

    // The middle run, which a slow run or two on a shared machine do not move.
    static double median(std::vector<double> samples)
    {
        std::sort(samples.begin(), samples.end());
        const size_t middle = samples.size() / 2;
        return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
    }

    std::map<std::string, std::map<long, std::vector<double>>> m_samples;
};

} // namespace

int main(int argc, char **argv)
{
    // The window benchmarks need no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
