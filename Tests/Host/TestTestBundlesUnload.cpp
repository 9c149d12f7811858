// Every bundle the host tests load leaves the process when it is closed. One that stays mapped (a
// unique symbol such as std::piecewise_construct, or a binding that pins it) keeps its statics, so
// every later test of the process would start from this test's application data, palettes and
// creator table: failures far from their cause.
#include "LoadedBundle.h"

#include <gtest/gtest.h>

namespace dravelhost::test {
namespace {

struct BundleUnloadCase {
    const char* name;
    const char* path;
};

const BundleUnloadCase BundleUnloadCases[] = {
    {"gain fixture", DRAVEL_TEST_FIXTURE_BUNDLE},
    {"wrapper fixture", DRAVEL_TEST_WRAPPER_BUNDLE},
    {"side-chain fixture", DRAVEL_TEST_SIDE_CHAIN_BUNDLE},
    {"no-window fixture", DRAVEL_TEST_NO_WINDOW_BUNDLE},
    {"editor fixture", DRAVEL_TEST_EDITOR_BUNDLE},
    {"gesture fixture", DRAVEL_TEST_GESTURE_BUNDLE},
    {"product", DRAVEL_TEST_PRODUCT_BUNDLE},
    {"probed product", DRAVEL_TEST_PRODUCT_PROBE_BUNDLE},
    {"probed product, double-click adds", DRAVEL_TEST_PRODUCT_DBLCLICK_BUNDLE},
};

TEST(TestBundlesUnload, EveryBundleLeavesTheProcessWhenClosed)
{
    for (const BundleUnloadCase& c : BundleUnloadCases) {
        SCOPED_TRACE(c.name);
        LoadedBundle bundle;
        ASSERT_TRUE(bundle.load(c.path)) << bundle.error();
        EXPECT_TRUE(bundle.unload()) << bundle.error();
    }
}

} // namespace
} // namespace dravelhost::test
