#pragma once

#include "core/base/Exception.h"
#include "tests/support/main/PrivateEnvironment.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <vector>

// The main of a benchmark executable: private environment, an application
// object, the benchmarks, then `cleanup` while the application still exists.
// Window benchmarks pass QApplication (and include it themselves).
template <class Application = QGuiApplication>
int RunBenchmarksMain(int argc, char **argv, const std::function<void()> &cleanup = {})
{
    PrivateEnvironment env;
    Application app(argc, argv);
    env.AfterApplication();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // A benchmark that finds a wrong result reports an error instead of a
    // figure: the run then fails, so the smoke test catches it.
    class TErrorCountingReporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns(const std::vector<Run> &runs) override
        {
            for (const Run &run : runs)
                if (run.error_occurred)
                    ++errors;
            ConsoleReporter::ReportRuns(runs);
        }
        int errors = 0;
    };
    TErrorCountingReporter reporter;
    int rc = 0;
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    if (reporter.errors > 0)
        rc = 1;
    benchmark::Shutdown();
    if (cleanup)
        cleanup();
    return rc;
}
