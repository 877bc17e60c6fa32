#pragma once

#include "core/base/Clock.h"
#include "tests/support/main/PrivateEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

// The body of every test executable's main: private settings and data folders,
// the offscreen platform, an application of the kind the tested library needs,
// then `installed` (what the program installs at start) and the tests.
template <class Application>
int RunTests(int argc, char **argv, const std::function<void()> &installed = {})
{
    // ctest runs long executables in shards through the environment; a test
    // that starts its own executable again with a filter wants every test
    // the filter names, whatever shard started it.
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).substr(0, 15) == "--gtest_filter=") {
            qunsetenv("GTEST_TOTAL_SHARDS");
            qunsetenv("GTEST_SHARD_INDEX");
        }
    PrivateEnvironment env;
    Application app(argc, argv);
    env.AfterApplication();
    if (installed)
        installed();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    Clock::Reset();
    return rc;
}
