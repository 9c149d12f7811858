// The instance core's checks of the project object, one case per attribute value, and the
// editor's size from the stored size and the user's scale.
#include "TestAppDataFolders.h"

#include "CAppDataLocal.h"
#include "CAudioWrapper.h"
#include "CObject.h"
#include "CObjectKeeper.h"
#include "ParamRoadSupport.h"
#include "TestStreamHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace lumo {
namespace {

using streamtest::firstLine;

// The checks are the core's own; a probe reaches them without an instance.
struct CoreProbe : CAudioWrapper {
    using CAudioWrapper::checkProject;
};

// Each case lays its changes over a valid set of attributes and expects the first line of the
// resulting error, or an empty text for success. The row with both names empty is the one that
// pins the order of the checks.
TEST(AudioWrapperProject, InitChecksTheProjectAttributesInOrder)
{
    const std::map<std::string, std::string> valid = {
        {"app-name", "Dravel"},   {"app-vendor", "Quenlor"},      {"plugin-intchannel-count", "2"},
        {"plugin-group-count", "8"}, {"plugin-code", "Drvl"}, {"app-version", "2.3"},
    };
    // The rows mark the limits: 1 to 16 channels, 1 to 8 groups, a code of exactly four
    // characters, and a version of two or three integers that are not negative. In "2..3" the
    // empty piece between the dots is dropped, which leaves two.
    struct Case {
        const char* name;
        std::map<std::string, std::string> changes;
        const char* message;
    } cases[] = {
        {"valid", {}, ""},
        {"empty name", {{"app-name", ""}}, "Plug-in name is empty."},
        {"empty vendor", {{"app-vendor", ""}}, "Vendor name is empty."},
        {"both empty: the name first", {{"app-name", ""}, {"app-vendor", ""}}, "Plug-in name is empty."},
        {"0 channels", {{"plugin-intchannel-count", "0"}}, "Invalid 'plugin-intchannel-count' attribute value."},
        {"17 channels", {{"plugin-intchannel-count", "17"}}, "Invalid 'plugin-intchannel-count' attribute value."},
        {"16 channels", {{"plugin-intchannel-count", "16"}}, ""},
        {"0 groups", {{"plugin-group-count", "0"}}, "Invalid 'plugin-group-count' attribute value."},
        {"9 groups", {{"plugin-group-count", "9"}}, "Invalid 'plugin-group-count' attribute value."},
        {"1 group", {{"plugin-group-count", "1"}}, ""},
        {"code of 3", {{"plugin-code", "Drv"}}, "Invalid plug-in code in string 'Drv'."},
        {"code of 5", {{"plugin-code", "Dravl"}}, "Invalid plug-in code in string 'Dravl'."},
        {"version of one piece", {{"app-version", "2"}}, "Invalid version number in string '2'."},
        {"version of four pieces", {{"app-version", "1.2.3.4"}}, "Invalid version number in string '1.2.3.4'."},
        {"piece not an integer", {{"app-version", "2.x"}}, "Invalid version number in string '2.x'."},
        {"negative piece", {{"app-version", "2.-1"}}, "Invalid version number in string '2.-1'."},
        {"three pieces", {{"app-version", "1.2.3"}}, ""},
        {"two dots count as one", {{"app-version", "2..3"}}, ""},
        {"hexadecimal pieces", {{"app-version", "0x2.$3.#4"}}, ""},
    };
    for (const Case& c : cases) {
        // A new project per case keeps attributes of an earlier row from leaking into the next.
        CObjectKeeper<CObject*> keeper(new CObject);
        CObject* project = keeper.get();
        project->initRoot(nullptr);
        std::map<std::string, std::string> attrs = valid;
        for (const auto& [key, value] : c.changes)
            attrs[key] = value;
        for (const auto& [key, value] : attrs)
            project->setAttribute(CString(key.c_str()), CString(value.c_str()), true);
        int channels = -1, groups = -1;
        const long error = CoreProbe::checkProject(project, channels, groups);
        EXPECT_EQ(firstLine(error), c.message) << c.name;
    }
}

} // namespace
} // namespace lumo

// ---- The editor's size from the stored size and the user's scale ----

namespace lumo::paramtest {
namespace {

// An instance core with nothing but its size parameter, for the size computations.
class SizeProbe : public CAudioWrapper {
public:
    // The probe borrows the parameter; the fixture's collector has to outlive it.
    explicit SizeProbe(CAudioParam* sizeParam) { mainWindowSizeParam = sizeParam; }
    // These callbacks stay empty because the size computations do not depend on them.
    void setAutomationValue(int, double) override { }
    void updateProgramDisplay() override { }
    void performBeginParamEdit(int) override { }
    void performEndParamEdit(int) override { }
};

class AudioWrapperSize : public ParamRoadTest {
protected:
    void SetUp() override
    {
        ParamRoadTest::SetUp();
        prefs = apptest::makePrefsFolders("lumo-wrapper-size");
        ASSERT_FALSE(prefs.empty());
        // Clears the preferences held in memory, so that a scale set by an earlier test does not
        // carry over.
        AppDataLocal.reset();
        // The two defaults are the stored width and height, the base for the expected sizes below.
        describe(info, 1, 0, 10.0, 8192.0, "480,646");
        size = defined("plugin.modMain.main-window-size", info);
    }
    void TearDown() override
    {
        // The preferences are dropped before their folder is removed.
        AppDataLocal.reset();
        std::filesystem::remove_all(prefs);
        ParamRoadTest::TearDown();
    }

    std::filesystem::path prefs;
    CAudioParamInfo info;
    CAudioParam* size = nullptr;
};

TEST_F(AudioWrapperSize, TheScaleIsReadEachTimeAndKeptWithinWhatAnEditorCanShow)
{
    // Text that is no finite positive number gives a scale of 1. Others are limited to 0.8 to 1.5
    // and moved to a nearby step, as 0.93 to 0.9 and 1.2 to 1.25. Sizes are then rounded: 646 x
    // 1.25 = 807.5 gives 808, and 646 x 0.9 = 581.4 gives 581.
    struct Case {
        const char* text;
        double scale;
        int width, height;
    } cases[] = {
        {"1.5", 1.5, 720, 969},   {"not a number", 1.0, 480, 646}, {"0", 1.0, 480, 646},
        {"-2", 1.0, 480, 646},    {"nan", 1.0, 480, 646},          {"inf", 1.0, 480, 646},
        {"0.1", 0.8, 384, 517},   {"10", 1.5, 720, 969},           {"1.25", 1.25, 600, 808},
        {"1.2", 1.25, 600, 808},  {"0.93", 0.9, 432, 581},          {"1e300", 1.5, 720, 969},
    };
    // One probe serves all rows, so a scale cached from the first would fail the second.
    SizeProbe probe(size);
    for (const Case& c : cases) {
        AppDataLocal.setString(CString("ui-scale"), CString(c.text), nullptr);
        probe.updateVisualScale();
        EXPECT_EQ(probe.getVisualScale(), c.scale) << c.text;
        EXPECT_EQ(probe.getEditorWidth(), c.width) << c.text;
        EXPECT_EQ(probe.getEditorHeight(), c.height) << c.text;
    }
}

TEST_F(AudioWrapperSize, MissingElementsReadAs400By300AndHalvesRoundAwayFromZero)
{
    // Storing a single element leaves the width set and the height missing.
    const std::vector<double> one{ 101 };
    size->setElements(change(info.storageInfo, 0, 0, one, true), nullptr, CAudioParamDist(nullptr, nullptr, true));
    AppDataLocal.setString(CString("ui-scale"), CString("1.5"), nullptr);
    SizeProbe probe(size);
    // The scale is picked up by this call, so it must come after the preference is set and before
    // the sizes are read.
    probe.updateVisualScale();
    // 101 x 1.5 = 151.5 rounds to 152; the missing height is 300.
    EXPECT_EQ(probe.getEditorWidth(), 152);
    // The default of 300 is scaled like a stored height: 300 x 1.5 = 450.
    EXPECT_EQ(probe.getEditorHeight(), 450);
}

} // namespace
} // namespace lumo::paramtest
