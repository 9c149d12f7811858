// A test that reads the peak resident size of the dravel-host processes it runs on preference
// folders of its own. Resident sizes mean nothing under the sanitizers: there it is skipped
// before anything is made.
#pragma once

#include "PrefsFoldersTest.h"
#include "SanitizedBuild.h"

#include <gtest/gtest.h>

namespace dravelhost::test {

template <class Base = ::testing::Test>
class ResidentSizeTest : public PrefsFoldersTest<Base> {
protected:
    using PrefsFoldersTest<Base>::PrefsFoldersTest;

    void SetUp() override
    {
        if (lumo::testsupport::SanitizedBuild)
            GTEST_SKIP() << "resident sizes mean nothing under the sanitizers";
        PrefsFoldersTest<Base>::SetUp();
    }
};

} // namespace dravelhost::test
