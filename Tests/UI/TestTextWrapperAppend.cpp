// Characters added at the end of a one-line paragraph are laid onto its line in place: the layout
// after typing a text key by key equals reading the whole text at once, for every alignment and
// scale, and a change that in-place laying cannot follow (mark-up, a line break, more lines, an
// overflowing wrapped line, a prefix, changed metrics) is read in full instead.
#include "TextLayoutSupport.h"
#include "TextTestFont.h"

#include <functional>
#include <memory>

namespace lumo::texttest {
namespace {

struct AppendCase {
    const char* name;
    std::string seed;  // the paragraph's text before typing
    std::string typed; // added one character at a time
    std::function<void(CTextWrapper&)> setup;
    bool inPlace; // every key is laid in place (nothing is queued for reading)
};

class TextWrapperAppend : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(font.getFailure(), ""); }

    std::unique_ptr<CTextWrapper> makeWrapper(double scale, const AppendCase& c)
    {
        auto wrapper = std::make_unique<CTextWrapper>(nullptr, scale);
        EXPECT_EQ(wrapper->setFontObject(font.getFontObject()), 0);
        wrapper->setTextAlignment(CTextWrapper::AlignLeft);
        wrapper->setWrapWidth(100);
        if (c.setup)
            c.setup(*wrapper);
        return wrapper;
    }

    // Every character of every line as read: position, advance, baseline and colour slot.
    static std::vector<std::string> itemsOf(CTextWrapper& wrapper)
    {
        wrapper.update();
        std::vector<std::string> out;
        for (int p = 0; p < wrapper.paragraphs.getCount(); ++p)
            for (int k = 0; k < wrapper.paragraphs[p].lines.getCount(); ++k)
                for (const CCharacter& c : wrapper.paragraphs[p].lines[k].characters)
                    out.push_back(std::to_string(c.textIndex) + " " + std::to_string(c.width) + " " +
                                  std::to_string(c.baseline) + " " + std::to_string(c.colourSlot) + " " +
                                  (c.image != nullptr ? "img" : "none"));
        return out;
    }

    // What each line keeps about its items: the pen before every item and the colours drawn.
    static std::vector<std::string> summariesOf(CTextWrapper& wrapper)
    {
        wrapper.update();
        std::vector<std::string> out;
        for (int p = 0; p < wrapper.paragraphs.getCount(); ++p)
            for (int k = 0; k < wrapper.paragraphs[p].lines.getCount(); ++k) {
                const CLine& line = wrapper.paragraphs[p].lines[k];
                std::string s = "slots " + std::to_string(line.colourSlots) + (line.namedColours ? " named" : "") + ":";
                for (const double a : line.advances)
                    s += " " + std::to_string(a);
                out.push_back(s);
            }
        return out;
    }

    TextTestFont font;
};

TEST_F(TextWrapperAppend, TypingAtTheEndLaysOutAsReadingTheWholeText)
{
    const auto align = [](CTextWrapper::ETextAlignment a) { return [a](CTextWrapper& w) { w.setTextAlignment(a); }; };
    const AppendCase cases[] = {
        {"left, unwrapped, past the width", "ab", " cd efg hij klm nop qrs tuv wxy z", nullptr, true},
        {"centred", "ab", " cd efg", align(CTextWrapper::AlignCenter), true},
        {"right", "ab", " cd efg", align(CTextWrapper::AlignRight), true},
        {"justified", "ab", " cd efg", align(CTextWrapper::AlignJustify), true},
        {"after a line break in the paragraph", "one\ntwo", " three", nullptr, false},
        {"borders", "ab", " cd",
         [](CTextWrapper& w) {
             w.borderLeft = 3;
             w.borderRight = 4;
             w.setTextAlignment(CTextWrapper::AlignRight);
         },
         true},
        {"a code the font has no glyph for", "ab", "c\x01" "d", nullptr, true},
        {"wrapped while it fits", "ab", " cd", [](CTextWrapper& w) { w.setIsWrapped(true); }, true},
        {"wrapped past the width", "ab", " cd efg hij klm nop qrs tuv wxy z",
         [](CTextWrapper& w) { w.setIsWrapped(true); }, false},
        {"mark-up in the text", "[B]ab", "cd", nullptr, false},
        {"a typed line break", "ab", "c\nd", nullptr, false},
        {"a bracket shown as typed earlier", "a[b", "cd", nullptr, false},
        {"a closing bracket after an open one", "a[B", "]c", nullptr, false},
        {"colour switches before the end", "[C1]a[/C1]b", "cd", nullptr, false},
        {"a typed tag", "ab", "[I]c", nullptr, false},
        {"the active paragraph's prefix", "ab", "cd",
         [](CTextWrapper& w) {
             w.activeParagraphPrefix = CString("> ");
             w.setActiveParagraph(0);
         },
         false},
        {"password stars", "ab", "cd", [](CTextWrapper& w) { w.isPassword = true; }, false},
        {"a line height modifier", "ab", "cd",
         [](CTextWrapper& w) { w.lineHeightModifier = 0.5; }, true},
    };
    // Each key is given as the whole new text or as the character added.
    for (const bool whole : {true, false})
    for (const double scale : {1.0, 1.5})
        for (const AppendCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale) + (whole ? ", whole" : ", added"));
            auto typed = makeWrapper(scale, c);
            typed->addParagraph(CString(c.seed.c_str()));
            typed->addParagraph(CString("after"));
            typed->update();
            std::string text = c.seed;
            bool allInPlace = true;
            for (const char ch : c.typed) {
                text += ch;
                if (whole)
                    ASSERT_TRUE(typed->changeParagraph(0, CString(text.c_str())));
                else
                    ASSERT_TRUE(typed->appendToParagraph(0, CString(std::string(1, ch).c_str())));
                allInPlace = allInPlace && typed->paragraphsToWrap.isEmpty();
                typed->update();
            }
            EXPECT_EQ(allInPlace, c.inPlace);

            auto read = makeWrapper(scale, c);
            read->addParagraph(CString(text.c_str()));
            read->addParagraph(CString("after"));
            std::vector<std::string> shown;
            for (int p = 0; p < read->paragraphs.getCount(); ++p)
                shown.push_back(testsupport::str(read->getDisplayedText(p)));
            EXPECT_EQ(linesOf(*typed, shown), linesOf(*read, shown));
            EXPECT_EQ(itemsOf(*typed), itemsOf(*read));
            EXPECT_EQ(summariesOf(*typed), summariesOf(*read));
            EXPECT_EQ(testsupport::str(typed->paragraphs[0].text), text);
            double typedWidth = 0, typedHeight = 0, readWidth = 0, readHeight = 0;
            typed->getTextSize(typedWidth, typedHeight);
            read->getTextSize(readWidth, readHeight);
            EXPECT_EQ(typedWidth, readWidth);
            EXPECT_EQ(typedHeight, readHeight);
        }
}

// Appending stores what changeParagraph of the whole text would: the length limit cuts it, a
// disabled paragraph stays disabled, a text that comes to begin with the disabled prefix becomes
// disabled, and nothing added is no change.
TEST_F(TextWrapperAppend, AppendingStoresWhatTheWholeTextWould)
{
    const struct {
        const char* name;
        const char* seed;
        const char* tail;
        int limit;
        bool changed;
        const char* stored;
        bool disabled;
    } cases[] = {
        {"plain", "ab", "cd", 0, true, "abcd", false},
        {"cut at the limit", "ab", "cdef", 4, true, "abcd", false},
        {"at the limit already", "abcd", "e", 4, false, "abcd", false},
        {"nothing added", "ab", "", 0, false, "ab", false},
        {"to a disabled paragraph", "[N/A]ab", "c", 0, true, "abc", true},
        {"into the disabled prefix", "", "[N/A]x", 0, true, "x", true},
        {"codes above 127", "ab", "\xC3\xA9", 0, true, "ab\xC3\xA9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppendCase plain{c.name, c.seed, c.tail, nullptr, false};
        auto appended = makeWrapper(1.0, plain);
        appended->maxParagraphLength = c.limit;
        appended->addParagraph(CString(c.seed));
        appended->update();
        EXPECT_EQ(appended->appendToParagraph(0, CString(c.tail)), c.changed);
        EXPECT_EQ(testsupport::str(appended->getParagraph(0)->text), c.stored);
        EXPECT_EQ(appended->getParagraph(0)->isDisabled, c.disabled);

        auto whole = makeWrapper(1.0, plain);
        whole->maxParagraphLength = c.limit;
        whole->addParagraph(CString(c.seed));
        whole->update();
        whole->changeParagraph(0, CString(c.seed) + CString(c.tail));
        EXPECT_EQ(itemsOf(*appended), itemsOf(*whole));
        EXPECT_EQ(summariesOf(*appended), summariesOf(*whole));
    }
    auto wrapper = makeWrapper(1.0, AppendCase{"range", "", "", nullptr, false});
    wrapper->addParagraph(CString("ab"));
    EXPECT_FALSE(wrapper->appendToParagraph(-1, CString("x")));
    EXPECT_FALSE(wrapper->appendToParagraph(1, CString("x")));
    EXPECT_EQ(testsupport::str(wrapper->getParagraph(0)->text), "ab");
}

} // namespace
} // namespace lumo::texttest
