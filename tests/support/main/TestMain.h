#pragma once

#include "core/base/Clock.h"
#include "tests/support/main/PrivateEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

// The body of every test executable's main: private settings and data folders,
// the offscreen platform, an application of the kind the tested library needs,
// then `installed` (what the program installs at start) and the tests.
template <class Application>
int RunTests(int argc, char **argv, const std::function<void()> &installed = {})
{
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
