// Text views built from the compiled fixture over the synthetic font: which source makes the
// paragraphs (title, dynamic list, value list, content children), the separator cut, "[N/A]",
// single values, empty sources, the attributes' edge cases, the font name's failures, the Tab
// group list, and the layout side: maximum text height, compact size, ratios and scrolling.
#include "TextViewSupport.h"

#include "CViewArea.h"

namespace lumo::textviewtest {
namespace {

using Paragraphs = std::vector<std::string>;

const viewtest::Attrs Scrollable = {{"is-scrollable", "true"}, {"height", "100"}};

// The view holding count one-letter paragraphs whose lines are 13 + modifier high.
CTextView* fillList(CTextView* view, int count, double modifier)
{
    if (view == nullptr)
        return nullptr;
    CTextEditor* e = view->getEditor();
    e->clearParagraphs();
    for (int i = 0; i < count; ++i)
        e->addParagraph(CString(i % 3 == 0 ? "a" : i % 3 == 1 ? "b" : "c"));
    e->setLineHeightModifier(modifier);
    return view;
}

TEST_F(TextViewTest, TitleMakesTheOnlyParagraphAndBindsNoSource)
{
    ASSERT_NE(openWindow(), nullptr);
    makeValueList({"x", "y"});
    CTextView* view = makeTextView("test:tv-label", "label", {{"title", "Hello"}, {"text-source", "ui.values"}});
    ASSERT_NE(view, nullptr) << ::testing::PrintToString(lastError);
    EXPECT_EQ(texts(view), Paragraphs{"Hello"});
    // Three paragraphs, then the same title again: it replaces them; once one, it changes nothing.
    view->getEditor()->addParagraph(CString("two"));
    view->getEditor()->addParagraph(CString("three"));
    takeEvents();
    ASSERT_EQ(view->setAttribute(CString("title"), CString("Hello"), true), 0);
    EXPECT_EQ(texts(view), Paragraphs{"Hello"});
    view->getEditor()->selectedParagraph = 0;
    ASSERT_EQ(view->setAttribute(CString("title"), CString("Hello"), true), 0);
    EXPECT_EQ(view->getEditor()->selectedParagraph, 0); // untouched: nothing was rebuilt
    ASSERT_EQ(view->setAttribute(CString("title"), CString("Bye"), true), 0);
    EXPECT_EQ(texts(view), Paragraphs{"Bye"});
}

TEST_F(TextViewTest, ContentChildrenBecomeParagraphsWithoutASource)
{
    ASSERT_NE(openWindow(), nullptr);
    // Children as a description writes them: text blocks with breaks and paragraphs (the
    // tags have no creator rows and make plain objects).
    CObject* made = nullptr;
    auto add = [&](CObject* parent, const char* tag, const char* attrName, const char* text) {
        CObject::CAttributeMap attrs;
        if (attrName != nullptr)
            attrs[CString(attrName)] = CString(text);
        EXPECT_EQ(parent->createChild(made, CString(tag), CString(), false, nullptr, &attrs), 0);
        return made;
    };
    CObject* list = makeObject(ui, "core:object", "manual", {});
    add(list, "content", "value", "first");
    add(list, "ui:textview-br", nullptr, nullptr);
    add(list, "content", "value", "second");
    CObject* p = add(list, "ui:textview-p", "content", "Intro");
    add(p, "content", "value", "inner");
    add(list, "content", "value", "tail");
    CValueList::Strings blocks;
    CValueList::convertObjectToStrings(list, blocks);
    std::vector<std::string> got;
    for (int i = 0; i < blocks.getCount(); ++i)
        got.push_back(str(blocks[i]));
    EXPECT_EQ(got, (std::vector<std::string>{"first[BR]secondIntro", "inner", "tail"}));

    // A view with such children in the description and no source shows the blocks.
    console.take();
    CTextView* view = makeTextView("test:tv-manual", "manual", {{"text-source", "ui.nothing-here"}});
    ASSERT_NE(view, nullptr) << ::testing::PrintToString(lastError);
    EXPECT_EQ(texts(view), (Paragraphs{"first[BR]secondIntro", "inner", "tail"}));
    CTextView* empty = makeTextView("test:tv-label", "label", {{"text-source", "ui.nothing-here"}});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(texts(empty), Paragraphs{""}); // no children: the one empty paragraph
    EXPECT_EQ(countLines(console.take(), "Target object not found"), 0); // not forced: not logged
    CTextView* forced =
        makeTextView("test:tv-label", "forced", {{"text-source", "ui.nothing-here"}, {"is-text-source-forced", "true"}});
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(countLines(console.take(), "Target object not found"), 1);
}

TEST_F(TextViewTest, DynamicListItemsAreCutDisabledAndActive)
{
    ASSERT_NE(openWindow(), nullptr);
    CFixtureDynList* list = makeDynList();
    list->lists[0] = {{"Alpha|7"}, {"a|b|c"}, {"Gone", true}, {"[N/A]Old", true}, {"[IMG=is.button#HR:Action]", true}, {"Plain"}};
    list->activeItem = 5;
    CTextView* view = makeTextView("test:tv-list", "list", {{"text-source", "ui.list"}, {"separator-char", "|"}});
    ASSERT_NE(view, nullptr) << ::testing::PrintToString(lastError);
    // The separator line and an item already marked are not prefixed again.
    EXPECT_EQ(texts(view), (Paragraphs{"Alpha", "a|b", "Gone (disabled)", "Old (disabled)", "[IMG=is.button#HR:Action]", "Plain"}));
    ASSERT_EQ(view->getItems().getCount(), 6);
    EXPECT_EQ(str(view->getItems()[0]), "Alpha|7"); // uncut
    EXPECT_EQ(view->getEditor()->activeParagraph, 5);
    EXPECT_EQ(view->getListId(), 0);
    EXPECT_FALSE(view->getIsOwnDisabled());

    // The list announces a change: the view generates again; an empty list disables it.
    list->lists[0] = {};
    ASSERT_EQ(list->announce(), 0);
    EXPECT_EQ(texts(view), Paragraphs{"<no items>"});
    EXPECT_TRUE(view->getIsOwnDisabled());
    list->lists[0] = {{"Back"}};
    ASSERT_EQ(list->announce(), 0);
    EXPECT_EQ(texts(view), Paragraphs{"Back"});
    EXPECT_FALSE(view->getIsOwnDisabled());
}

// A dynamic list longer than a list may be shows its first rows up to the bound, and says so in
// one line naming the view.
TEST_F(TextViewTest, ADynamicListPastTheBoundShowsItsFirstRows)
{
    ASSERT_NE(openWindow(), nullptr);
    CFixtureDynList* list = makeDynList();
    const int bound = CValueList::MaxItemCount;
    for (int i = 0; i < bound + 3; ++i)
        list->lists[0].push_back({"r" + std::to_string(i)});
    console.take();
    CTextView* view = makeTextView("test:tv-list", "list", {{"text-source", "ui.list"}});
    ASSERT_NE(view, nullptr) << ::testing::PrintToString(lastError);
    EXPECT_EQ(view->getEditor()->getParagraphCount(), bound);
    EXPECT_EQ(view->getItems().getCount(), bound);
    EXPECT_EQ(str(view->getEditor()->paragraphs[bound - 1].text), "r" + std::to_string(bound - 1));
    EXPECT_EQ(countLines(console.take(), "A list of " + std::to_string(bound + 3) + " items shows its first " +
                                             std::to_string(bound) + "."),
              1);
}

TEST_F(TextViewTest, ValueListSourceSingleValuesAndEmptyLists)
{
    ASSERT_NE(openWindow(), nullptr);
    CValueList* values = makeValueList({"one;1", "two;2", "three;3"});
    ASSERT_NE(values, nullptr);
    struct Case {
        const char* name;
        const char* single;
        bool allowNone;
        Paragraphs shown;
    };
    const Case cases[] = {
        {"all", "-1", false, {"one", "two", "three"}},
        {"second", "1", false, {"two"}},
        {"beyond", "5", false, {""}},
    };
    for (const Case& c : cases) {
        CTextView* view = makeTextView("test:tv-label", c.name,
                                       {{"text-source", "ui.values"}, {"separator-char", ";"},
                                        {"text-source-single-value", c.single}});
        ASSERT_NE(view, nullptr) << c.name;
        EXPECT_EQ(texts(view), c.shown) << c.name;
        EXPECT_EQ(view->getItems().getCount(), 3) << c.name;
    }
    // Empty: a list view is disabled and says so; a label keeps one empty paragraph, enabled.
    CTextView* listView = makeTextView("test:tv-list", "list", {{"text-source", "ui.values"}});
    CTextView* label = makeTextView("test:tv-label", "plain", {{"text-source", "ui.values"}});
    ASSERT_NE(listView, nullptr);
    ASSERT_NE(label, nullptr);
    CValueList::Strings none;
    ASSERT_EQ(values->setValues(none), 0);
    EXPECT_EQ(texts(listView), Paragraphs{"<no items>"});
    EXPECT_TRUE(listView->getIsOwnDisabled());
    EXPECT_EQ(texts(label), Paragraphs{""});
    EXPECT_FALSE(label->getIsOwnDisabled());
}

TEST_F(TextViewTest, AlignmentAttributesMapTheirTexts)
{
    ASSERT_NE(openWindow(), nullptr);
    CTextView* view = makeTextView("test:tv-label", "label", {{"title", "x"}});
    ASSERT_NE(view, nullptr);
    const std::pair<const char*, CTextWrapper::ETextAlignment> horizontal[] = {
        {"left", CTextWrapper::AlignLeft},     {"right", CTextWrapper::AlignRight},
        {"justify", CTextWrapper::AlignJustify}, {"center", CTextWrapper::AlignCenter},
        {"middle", CTextWrapper::AlignCenter},
    };
    for (const auto& [text, alignment] : horizontal) {
        ASSERT_EQ(view->setAttribute(CString("text-alignment"), CString(text), true), 0);
        EXPECT_EQ(view->getEditor()->textAlignment, alignment) << text;
    }
    for (const auto& [text, alignment] : {std::pair<const char*, CTextWrapper::ETextAlignmentV>{"top", CTextWrapper::AlignVTop},
                                          {"bottom", CTextWrapper::AlignVCenter}}) {
        ASSERT_EQ(view->setAttribute(CString("text-alignment-v"), CString(text), true), 0);
        EXPECT_EQ(view->getEditor()->textAlignmentV, alignment) << text;
    }
}

TEST_F(TextViewTest, FontNameFailuresAreReportedEveryTime)
{
    ASSERT_NE(openWindow(), nullptr);
    CTextView* view = makeTextView("test:tv-label", "label", {{"title", "x"}});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(str(view->getFontName()), "shared::font.test");
    const long empty = view->setAttribute(CString("font-name"), CString(""), true);
    EXPECT_EQ(errorLines(empty).front(), "Attribute 'font-name' is empty");
    // A name that names no font fails, and fails again when set again: it was never taken.
    for (int round = 0; round < 2; ++round) {
        const long error = view->setAttribute(CString("font-name"), CString("shared::font.none"), true);
        ASSERT_NE(error, 0) << round;
        EXPECT_EQ(errorLines(error).front(), "Font 'shared::font.none' not found.") << round;
        EXPECT_EQ(str(view->getFontName()), "shared::font.test");
    }
    EXPECT_EQ(view->setAttribute(CString("font-name"), CString("shared::font.test"), true), 0);
}

TEST_F(TextViewTest, TitleIsIgnoredWhileFocusedUnlessAsked)
{
    ASSERT_NE(openWindow(), nullptr);
    CTextView* field = makeTextView("test:tv-field", "field", {{"title", "keep"}});
    CTextView* live = makeTextView("test:tv-field", "live", {{"title", "old"}, {"do-update-when-focused", "true"}});
    ASSERT_NE(field, nullptr);
    ASSERT_NE(live, nullptr);
    for (CTextView* view : {field, live}) {
        CObject::CAttributeMap focus = params({}, {{"is-tab", false}});
        ASSERT_EQ(view->onFocus(focus), 0);
        ASSERT_EQ(view->setAttribute(CString("title"), CString("new"), true), 0);
    }
    EXPECT_EQ(texts(field), Paragraphs{"keep"});
    EXPECT_EQ(texts(live), Paragraphs{"new"});
}

TEST_F(TextViewTest, MaxItemCountSetsTheMaximumTextHeight)
{
    ASSERT_NE(openWindow(), nullptr);
    // Ascent 10 + descent 3 = 13 with the synthetic font: (5 + 1) x 13 + 5 x 0 = 78; with
    // ascent + descent 14 it would be 84.
    CTextView* view = makeTextView("test:tv-list", "list", {{"max-item-count", "5"}});
    ASSERT_NE(view, nullptr);
    CTextEditor* e = view->getEditor();
    EXPECT_DOUBLE_EQ(view->getMaxTextHeight(), (6 * (e->ascent + e->descent) + 5 * e->paragraphSpacing));
    EXPECT_DOUBLE_EQ(view->getMaxTextHeight(), 78.0);
}

TEST(TextViewFormat, LengthsHaveAtMostFourDecimalsAndNoExponent)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0"}, {12, "12"}, {12.5, "12.5"}, {1.0 / 3, "0.3333"}, {1e-9, "0"}, {1e9, "1000000000"}, {-2.25, "-2.25"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(str(CTextView::formatLength(value)), text) << value;
    EXPECT_EQ(str(CTextView::trimBlanks(CString(" \t a b\r\n"))), "a b");
}

TEST_F(TextViewTest, TabGroupListIsSharedAndLeftOnRelease)
{
    ASSERT_NE(openWindow(), nullptr);
    CTextView* a = makeTextView("test:tv-field", "a", {{"tab-group", "form.one#1"}});
    CTextView* b = makeTextView("test:tv-field", "b", {{"tab-group", "form.one#1"}});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(str(a->getTabGroupPath()), ".tab-group-value-list-form--one--1");
    auto* list = dynamic_cast<CValueList*>(window->findObject(a->getTabGroupPath()));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getValues(false).getCount(), 2);
    EXPECT_EQ(list->getValues(false)[1], b->getFullName());
    b->release();
    ASSERT_EQ(list->getValues(false).getCount(), 1);
    EXPECT_EQ(list->getValues(false)[0], a->getFullName());

    // A list tag that makes something else fails the creation.
    CTextView* bad = makeTextView("test:tv-field", "bad", {{"tab-group", "other"}, {"value-list-manual-tag", "core:object"}});
    EXPECT_EQ(bad, nullptr);
    ASSERT_FALSE(lastError.empty());
    EXPECT_EQ(lastError.front(), "Unable to create tab group value list");
    EXPECT_EQ(window->findObject(CString(".tab-group-value-list-other")), nullptr);
}

// ---- Layout ----

TEST_F(TextViewTest, CompactSizeOfReadOnlyEditableAndWrappedViews)
{
    ASSERT_NE(openWindow(), nullptr);
    // Ten regular glyphs of advance 5 make a text 50 wide.
    CTextView* readOnly = makeTextView("test:tv-label", "ro", {{"title", "abcdefghij"}});
    CTextView* editable = makeTextView("test:tv-field", "ed", {{"title", "abcdefghij"}});
    CTextView* wrapped = makeTextView("test:tv-label", "wr", {{"title", "abcde fghij"}, {"is-text-wrapped", "true"},
                                                              {"width", "30"}});
    ASSERT_NE(readOnly, nullptr);
    ASSERT_NE(editable, nullptr);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_DOUBLE_EQ(readOnly->getDoubleAttribute(CString("compact-width")), 50.0);
    EXPECT_DOUBLE_EQ(editable->getDoubleAttribute(CString("compact-width")), 52.0);
    EXPECT_EQ(attr(wrapped, "compact-width"), "");
    EXPECT_DOUBLE_EQ(wrapped->getDoubleAttribute(CString("compact-height")), 13.0 * 2);
}

TEST_F(TextViewTest, MaximumTextHeightShowsASmallExcessWhole)
{
    ASSERT_NE(openWindow(), nullptr);
    // Lines 13 high: 8 lines make 104, 9 make 117.
    struct Case {
        const char* name;
        int lines;
        double limit;
        double height;
    };
    const Case cases[] = {
        {"below", 8, 100, 104 + 0.3},  // 104 < 108: whole
        {"excess", 9, 100, 100},        // 117 >= 108: the limit
        {"near", 9, 110, 117 + 0.3},    // 117 < 118: whole
    };
    for (const Case& c : cases) {
        std::string title;
        for (int i = 0; i < c.lines; ++i)
            title += (i == 0 ? "" : "[BR]") + std::string("x");
        const std::string limit = std::to_string(c.limit);
        CTextView* view = makeTextView("test:tv-label", c.name, {{"title", title.c_str()}, {"max-text-height", limit.c_str()}});
        ASSERT_NE(view, nullptr) << c.name;
        layout();
        EXPECT_NEAR(view->getDoubleAttribute(CString("height")), c.height, 1e-9) << c.name;
    }
}

TEST_F(TextViewTest, RatioAndOffsetOfAScrollableView)
{
    ASSERT_NE(openWindow(), nullptr);
    // 400 high in a clip area 100 high: ratio 0.25, and an offset of 0.9 comes back to 0.75.
    CTextView* view = fillList(makeTextView("test:tv-list", "list", Scrollable), 40, -3);
    ASSERT_NE(view, nullptr); // lines 10 high: 40 lines, 400
    CTextEditor* e = view->getEditor();
    ASSERT_EQ(view->setAttribute(CString("offset-y"), 0.9, true), 0);
    ASSERT_EQ(view->updateCompactSize(), 0);
    layout();
    ASSERT_EQ(view->updateRatio(), 0);
    double w = 0, h = 0;
    e->getTextSize(w, h);
    ASSERT_DOUBLE_EQ(h, 400.0);
    EXPECT_DOUBLE_EQ(view->getDoubleAttribute(CString("ratio-y")), 0.25);
    EXPECT_DOUBLE_EQ(view->getDoubleAttribute(CString("offset-y")), 0.75);
    // A visible share above 0.99 gives ratio 1 and offset 0.
    fillList(view, 10, 10.05 - 13.0); // 100.5 high
    ASSERT_EQ(view->updateRatio(), 0);
    EXPECT_DOUBLE_EQ(view->getDoubleAttribute(CString("ratio-y")), 1.0);
    EXPECT_DOUBLE_EQ(view->getDoubleAttribute(CString("offset-y")), 0.0);
}

TEST_F(TextViewTest, ScrollingToAParagraphCentresIt)
{
    ASSERT_NE(openWindow(), nullptr);
    CTextView* view = fillList(makeTextView("test:tv-list", "list", Scrollable), 40, -3);
    ASSERT_NE(view, nullptr); // lines 10 high
    CTextEditor* e = view->getEditor();
    ASSERT_EQ(view->updateCompactSize(), 0);
    layout();
    ASSERT_EQ(view->updateRatio(), 0);
    layout();
    const double r = view->getViewArea()->getValue(CViewArea::VirtualRatioY);
    ASSERT_NEAR(r, 0.25, 1e-6);
    e->update();
    const double clipHeight = view->getClipRect().height;
    struct Case {
        const char* name;
        int selected;
        double expected;
    };
    // The last one centres its top (its next is the empty paragraph); beyond the end scrolls to
    // the end; the tenth centres between its top and the next one's.
    const Case cases[] = {
        {"tenth", 10, (100 + 110 - clipHeight) * 0.5 / 400},
        {"last", 39, std::min((390 + 390 - clipHeight) * 0.5 / 400, 1 - r)},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(view->setAttribute(CString("offset-y"), 0.0, true), 0);
        e->selectParagraph(c.selected);
        view->scrollToSelectedParagraph();
        ASSERT_EQ(view->updateCompactSize(), 0);
        EXPECT_NEAR(view->getDoubleAttribute(CString("offset-y")), c.expected, 1e-9) << c.name;
    }
    // A request for an index past the end (the list shrank after it) scrolls to the end.
    ASSERT_EQ(view->setAttribute(CString("offset-y"), 0.0, true), 0);
    e->selectParagraph(39);
    view->scrollToSelectedParagraph();
    for (int i = 0; i < 5; ++i)
        e->deleteParagraph(e->getParagraphCount() - 1);
    ASSERT_EQ(view->doScrollToParagraph(1.0), 0);
    EXPECT_NEAR(view->getDoubleAttribute(CString("offset-y")), 1 - r, 1e-9);
    // A request lasts one second of window time.
    ASSERT_EQ(view->setAttribute(CString("offset-y"), 0.0, true), 0);
    e->selectParagraph(20);
    view->scrollToSelectedParagraph();
    advanceClock(1.5);
    ASSERT_EQ(view->updateCompactSize(), 0);
    EXPECT_DOUBLE_EQ(view->getDoubleAttribute(CString("offset-y")), 0.0);
    // doScrollToParagraph with 1.0 does nothing for a paragraph whose top is at most 1.
    e->selectParagraph(0);
    view->scrollToSelectedParagraph();
    ASSERT_EQ(view->setAttribute(CString("offset-y"), 0.5, true), 0);
    ASSERT_EQ(view->doScrollToParagraph(1.0), 0);
    EXPECT_DOUBLE_EQ(view->getDoubleAttribute(CString("offset-y")), 0.5);
}

TEST_F(TextViewTest, ScrollingWithoutTextHeightGivesOffsetZero)
{
    ASSERT_NE(openWindow(), nullptr);
    // Lines of no height put every paragraph's top at 0: nothing to divide by.
    CTextView* view = fillList(makeTextView("test:tv-list", "list", Scrollable), 3, -13);
    ASSERT_NE(view, nullptr);
    CTextEditor* e = view->getEditor();
    e->update();
    e->paragraphs[1].top = 5; // placed, as a layout with spacing would
    e->selectParagraph(1);
    view->scrollToSelectedParagraph();
    ASSERT_EQ(view->setAttribute(CString("offset-y"), 0.4, true), 0);
    ASSERT_EQ(view->doScrollToParagraph(0), 0);
    EXPECT_DOUBLE_EQ(view->getDoubleAttribute(CString("offset-y")), 0.0);
}

TEST_F(TextViewTest, RepeatedLayoutChangesNothing)
{
    ASSERT_NE(openWindow(), nullptr);
    CTextView* view = makeTextView("test:tv-label", "label", {{"title", "steady"}, {"inner-border", "L3 T2"}});
    ASSERT_NE(view, nullptr);
    layout();
    CTextEditor* e = view->getEditor();
    EXPECT_DOUBLE_EQ(e->borderLeft, 3.0);
    EXPECT_DOUBLE_EQ(e->borderTop, 2.0);
    e->update();
    ASSERT_FALSE(e->isFullUpdateRequired);
    const CRectangle total = view->getLayoutRect();
    ASSERT_EQ(view->handleViewAreaUpdate(total, view->getClipRect()), 0);
    EXPECT_FALSE(e->isFullUpdateRequired);
    EXPECT_TRUE(e->paragraphsToWrap.isEmpty());
}

} // namespace
} // namespace lumo::textviewtest
