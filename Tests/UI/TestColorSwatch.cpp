// The colour swatch: the names it reads from its children (only those marked as colours, index 0
// when absent, a later child of the same index winning), its lookup of indexes it does not hold,
// and the colour-slot name a view takes from it, also when the swatch did not resolve.
#include "CColorSwatch.h"
#include "TestEventFixture.h"

#include <string>
#include <utility>
#include <vector>

namespace lumo::evtest {
namespace {

using Attrs = std::vector<std::pair<std::string, std::string>>;

class ColorSwatchTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        CObject::registerHandlers(swatchHandlers);
        CObject::Creators[CString(CColorSwatch::Tag)] = CObject::CObjectCreator{&CColorSwatch::create, &swatchHandlers};
    }
    void TearDown() override
    {
        CObject::Creators.erase(CString(CColorSwatch::Tag));
        EventTest::TearDown();
    }

    // A swatch initialised as the loader does it: its own phases, then each child's, then its
    // initChilds.
    CColorSwatch* swatch(const char* name, const std::vector<Attrs>& children)
    {
        auto* made = dynamic_cast<CColorSwatch*>(add(ui, CColorSwatch::Tag, name));
        if (made == nullptr)
            return nullptr;
        EXPECT_EQ(made->init(), 0);
        EXPECT_EQ(made->initAttrs(), 0);
        int i = 0;
        for (const Attrs& attrs : children) {
            CObject* child = add(made, "test:plain", ("entry" + std::to_string(i++)).c_str());
            for (const auto& [key, value] : attrs)
                EXPECT_EQ(child->setAttribute(CString(key.c_str()), CString(value.c_str()), false), 0);
            EXPECT_EQ(child->init(), 0);
            EXPECT_EQ(child->initAttrs(), 0);
            EXPECT_EQ(child->initChilds(), 0);
        }
        EXPECT_EQ(made->initChilds(), 0);
        return made;
    }

    CObjectHandlers swatchHandlers;
};

TEST_F(ColorSwatchTest, NamesByIndexFromTheColourChildren)
{
    CColorSwatch* s = swatch("color-swatch-csurface",
                             {
                                 {{"is-color", "true"}, {"index", "0"}, {"color", "CSPointOff"}},
                                 {{"is-color", "true"}, {"index", "3"}, {"color", "CSPointUnderlay"}},
                                 {{"is-color", "false"}, {"index", "1"}, {"color", "NotAColour"}},
                                 {{"index", "2"}, {"color", "Unmarked"}},
                                 {{"is-color", "true"}, {"index", "-4"}, {"color", "Negative"}},
                                 {{"is-color", "true"}, {"index", "3"}, {"color", "CSPoint"}}, // later wins
                                 {{"is-color", "true"}, {"color", "NoIndex"}},                 // index 0
                                 {{"is-color", "true"}, {"index", "5"}},                       // empty name
                             });
    ASSERT_NE(s, nullptr);
    const struct {
        int index;
        const char* color;
    } expected[] = {
        {0, "NoIndex"}, {1, ""}, {2, ""}, {3, "CSPoint"}, {-4, "Negative"}, {5, ""}, {4, ""}, {1000, ""},
    };
    for (const auto& e : expected)
        EXPECT_EQ(str(s->getColor(e.index)), e.color) << e.index;
    EXPECT_EQ(s->getColorCount(), 4); // 0, 3, -4 and 5
    EXPECT_TRUE(console.take().empty());
}

TEST_F(ColorSwatchTest, TheEditorsSwatchOfEightCustomColours)
{
    std::vector<Attrs> children;
    for (int i = 0; i < 8; ++i)
        children.push_back({{"is-color", "true"}, {"index", std::to_string(i)}, {"color", "Custom" + std::to_string(i + 1)}});
    CColorSwatch* s = swatch("color-swatch", children);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getColorCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(str(s->getColor(i)), "Custom" + std::to_string(i + 1)) << i;
    EXPECT_EQ(str(s->getColor(8)), "");
    EXPECT_EQ(str(s->getColor(-1)), "");

    CColorSwatch* empty = swatch("color-swatch-empty", {});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getColorCount(), 0);
    EXPECT_EQ(str(empty->getColor(0)), "");
}

TEST_F(ColorSwatchTest, SlotColourNames)
{
    CColorSwatch* s = swatch("color-swatch", {{{"is-color", "true"}, {"index", "2"}, {"color", "Custom3"}},
                                              {{"is-color", "true"}, {"index", "4"}, {"color", ""}}});
    ASSERT_NE(s, nullptr);
    // An absolute palette name where the swatch holds one; the view's own colour otherwise.
    EXPECT_EQ(str(CColorSwatch::getSlotColorName(s, 2)), "/Custom3");
    EXPECT_EQ(str(CColorSwatch::getSlotColorName(s, 4)), "");
    EXPECT_EQ(str(CColorSwatch::getSlotColorName(s, 0)), "");
    EXPECT_EQ(str(CColorSwatch::getSlotColorName(nullptr, 2)), "");
}

} // namespace
} // namespace lumo::evtest
