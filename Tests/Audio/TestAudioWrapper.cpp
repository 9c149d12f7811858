// The instance core's checks of the project object, one case per attribute value.
#include "CAudioWrapper.h"
#include "CObject.h"
#include "CObjectKeeper.h"
#include "TestStreamHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace lumo {
namespace {

using testing::firstLine;

// The checks are the core's own; a probe reaches them without an instance.
struct CoreProbe : CAudioWrapper {
    using CAudioWrapper::checkProject;
};

TEST(AudioWrapperProject, InitChecksTheProjectAttributesInOrder)
{
    const std::map<std::string, std::string> valid = {
        {"app-name", "Dravel"},   {"app-vendor", "Quenlor"},      {"plugin-intchannel-count", "2"},
        {"plugin-group-count", "8"}, {"plugin-code", "Drvl"}, {"app-version", "2.3"},
    };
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
        {"version of one piece", {{"app-version", "2"}}, "Invalid version specification in string '2'."},
        {"version of four pieces", {{"app-version", "1.2.3.4"}}, "Invalid version specification in string '1.2.3.4'."},
        {"piece not an integer", {{"app-version", "2.x"}}, "Invalid version specification in string '2.x'."},
        {"negative piece", {{"app-version", "2.-1"}}, "Invalid version specification in string '2.-1'."},
        {"three pieces", {{"app-version", "1.2.3"}}, ""},
        {"two dots count as one", {{"app-version", "2..3"}}, ""},
        {"hexadecimal pieces", {{"app-version", "0x2.$3.#4"}}, ""},
    };
    for (const Case& c : cases) {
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
