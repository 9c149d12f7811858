// The product's creator table as every later class adds its row: ascending bytewise order, no
// tag twice, complete rows, and the closing row.
#include "CApplication.h"
#include "CObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

} // namespace
} // namespace lumo
