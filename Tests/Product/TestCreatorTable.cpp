// The product's creator table as every later class adds its row: ascending bytewise order, no
// tag twice, complete rows, and the closing row.
#include "CApplication.h"
#include "CColorSwatch.h"
#include "CDynListPresets.h"
#include "CDynListValueList.h"
#include "CDynListWhatsNew.h"
#include "CObject.h"
#include "CPluginControl.h"
#include "CValueListAudio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lumo {
namespace {

TEST(CreatorTable, RowsAreSortedUniqueAndComplete)
{
    const CApplication::CCreatorInfo* row = CApplication::Creators;
    std::string previous;
    int rows = 0;
    for (; row->create != nullptr; ++row, ++rows) {
        SCOPED_TRACE(row->tag);
        ASSERT_NE(row->tag, nullptr);
        // Bytewise: std::string compares its characters as unsigned bytes.
        if (rows > 0) {
            EXPECT_LT(previous, std::string(row->tag));
        }
        previous = row->tag;
        EXPECT_NE(row->registerHandlers, nullptr);

        // Each row makes an object and fills a table with at least the object's own handlers.
        CObjectHandlers handlers;
        row->registerHandlers(handlers);
        EXPECT_NE(handlers.eventHandlers.findNode(CString("release-child-bridged")), nullptr);
        CObject* object = row->create();
        ASSERT_NE(object, nullptr);
        delete object;
    }
    EXPECT_GT(rows, 0);
    EXPECT_STREQ(row->tag, "");
    EXPECT_EQ(row->registerHandlers, nullptr);
}

// The list sources and the plug-in control: each tag makes its class and registers the events
// its description and its peers send it.
TEST(CreatorTable, ListSourcesAndThePluginControl)
{
    const struct {
        const char* tag;
        bool (*isClass)(CObject*);
        std::vector<const char*> events;
        std::vector<const char*> attributes;
    } rows[] = {
        {"ui:color-swatch", [](CObject* o) { return dynamic_cast<CColorSwatch*>(o) != nullptr; }, {}, {}},
        {"ui:dynlist-presets", [](CObject* o) { return dynamic_cast<CDynListPresets*>(o) != nullptr; },
         {"activate-preset", "shared-banks-update"}, {}},
        {"ui:dynlist-value-list", [](CObject* o) { return dynamic_cast<CDynListValueList*>(o) != nullptr; },
         {"values-changed"}, {}},
        {"ui:dynlist-whats-new", [](CObject* o) { return dynamic_cast<CDynListWhatsNew*>(o) != nullptr; }, {}, {}},
        {"ui:plugin-control", [](CObject* o) { return dynamic_cast<CPluginControl*>(o) != nullptr; },
         {"on-ab", "on-copy", "on-reset", "default-preset-update"}, {}},
        {"ui:value-list", [](CObject* o) { return dynamic_cast<CValueListAudio*>(o) != nullptr; },
         {"update-values", "group-change"}, {"max-capacity", "value-count", "routing-label-show-all-groups"}},
        {"ui:value-list-manual", [](CObject* o) { return dynamic_cast<CValueList*>(o) != nullptr; },
         {"update-values"}, {"max-capacity"}},
    };
    for (const auto& expected : rows) {
        SCOPED_TRACE(expected.tag);
        const CApplication::CCreatorInfo* row = CApplication::Creators;
        while (row->create != nullptr && std::strcmp(row->tag, expected.tag) != 0)
            ++row;
        ASSERT_NE(row->create, nullptr);
        CObject* object = row->create();
        EXPECT_TRUE(expected.isClass(object));
        delete object;
        CObjectHandlers handlers;
        row->registerHandlers(handlers);
        for (const char* event : expected.events)
            EXPECT_NE(handlers.eventHandlers.findNode(CString(event)), nullptr) << event;
        for (const char* attribute : expected.attributes)
            EXPECT_NE(handlers.attrHandlers.findNode(CString(attribute)), nullptr) << attribute;
    }
}

} // namespace
} // namespace lumo
