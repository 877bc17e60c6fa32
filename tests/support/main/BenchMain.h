#pragma once

#include "core/base/Exception.h"
#include "tests/support/main/PrivateEnvironment.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>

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
    int rc = 0;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    benchmark::Shutdown();
    if (cleanup)
        cleanup();
    return rc;
}
