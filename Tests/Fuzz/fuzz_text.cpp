// Lays out paragraphs of mark-up decoded from the bytes (tags, broken tags, images found and
// missing, rules, line breaks, disabled prefixes, wide and control characters) under wrap widths,
// alignments, password and prefix settings taken from the bytes, then drives the editor with
// keys, mouse presses, drags and releases, clipboard texts, paragraph changes and setting
// changes. Nothing may crash or trip a sanitizer; after every step the cursor and the selection
// ends either have no line or stand inside their paragraph's displayed text, and the lines are
// linked in text order. Texts also arrive as a text view turns them into paragraphs: list items
// cut at a separator and marked disabled, titles, and edit-box results trimmed of blanks.
#include "CClipboard.h"
#include "CTextEditor.h"
#include "CTextView.h"
#include "FuzzSupport.h"
#include "TextTestFont.h"

#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <limits>

using namespace lumo;

// Names the broken property before ending the run.
#define TEXT_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            std::fprintf(stderr, "fuzz_text: broken: %s\n", #condition);                          \
        fuzz::check(condition);                                                                    \
    } while (false)

namespace {

class Input {
public:
    Input(const std::uint8_t* d, std::size_t n) : data(d), size(n) {}
    bool more() const { return pos < size; }
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    int pick(int count) { return count <= 0 ? 0 : byte() % count; }
    double value()
    {
        static const double table[] = {0, 0.5, 1, 3, 4.5, 12, 29, 30, 31, 60, 100, 250, -5, 1e9,
                                       std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity()};
        const std::uint8_t b = byte();
        return b < 200 ? table[b % (sizeof table / sizeof table[0])] : (b - 200) * 3.5;
    }

    // A text of tokens: words, spaces, tags whole and broken, images, line breaks, odd codes.
    CString text()
    {
        static const char* const Tokens[] = {
            "a", "bb", "ccc", " ", "  ", "[B]", "[/B]", "[I]", "[/I]", "[SUP]", "[/SUP]", "[C1]", "[/C1]", "[C2]",
            "[/C2]", "[BR]", "\n", "\r", "[", "]", "[b]", "[IMG=is.icons#tall]", "[IMG=is.icons#dot:Red]",
            "[IMG=is.icons#nope]", "[IMG=is.none#dot]", "[IMG=]", "[IMG=:#]", "[IMG=is.button#HR:Action]",
            "[N/A]", "wordwordwordword", "*", "0123",
        };
        constexpr int TokenCount = sizeof Tokens / sizeof Tokens[0];
        CString out;
        const int count = pick(12);
        for (int i = 0; i < count; ++i) {
            const int t = pick(TokenCount + 3);
            if (t < TokenCount)
                out += Tokens[t];
            else if (t == TokenCount)
                out += 0xE9;
            else if (t == TokenCount + 1)
                out += 0x20AC;
            else
                out += static_cast<int>(byte() % 32);
        }
        return out;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};

// The displayed length of a paragraph, from the stored text and the settings.
int shownLength(CTextEditor& e, int paragraph)
{
    const int prefix = paragraph == e.activeParagraph ? e.activeParagraphPrefix.getLength() : 0;
    return prefix + e.paragraphs[paragraph].text.getLength();
}

int totalLength(CTextEditor& e)
{
    int length = 0;
    for (int p = 0; p < e.getParagraphCount(); ++p)
        length += e.paragraphs[p].text.getLength() + 1;
    return length;
}

void checkCursor(CTextEditor& e, const CCursor& c)
{
    const CLine* line = e.getCursorLine(c);
    if (line == nullptr)
        return;
    TEXT_CHECK(line->paragraph >= 0 && line->paragraph < e.getParagraphCount());
    TEXT_CHECK(c.pos >= 0 && c.pos <= shownLength(e, line->paragraph));
    TEXT_CHECK(std::isfinite(c.x) || !std::isfinite(line->x));
}

void checkLines(CTextEditor& e)
{
    e.update();
    const CLine* previous = nullptr;
    int count = 0;
    for (int p = 0; p < e.getParagraphCount(); ++p)
        for (int k = 0; k < e.paragraphs[p].lines.getCount(); ++k) {
            const CLine& line = e.paragraphs[p].lines[k];
            TEXT_CHECK(line.prev == previous && line.paragraph == p);
            const auto* entry = e.lineMap.findNode(line.top);
            TEXT_CHECK(entry != nullptr && entry->value->top == line.top);
            for (const CCharacter& c : line.characters)
                TEXT_CHECK(c.image != nullptr && c.textIndex >= 0 && c.textIndex < shownLength(e, p));
            previous = &line;
            ++count;
        }
    TEXT_CHECK(previous == nullptr || previous->next == nullptr);
    TEXT_CHECK(e.lineMap.getCount() <= count);
}

const int Keys[] = {'a', ' ', '[', ']', '\n', '5', 0xE9, CTextEditor::KeyEscape, CTextEditor::KeyForwardDelete,
                    CTextEditor::KeyBackspace, CTextEditor::KeyTab, CTextEditor::KeyReturn, CTextEditor::KeyHome,
                    CTextEditor::KeyEnd, CTextEditor::KeyPageUp, CTextEditor::KeyPageDown, CTextEditor::KeyLeft,
                    CTextEditor::KeyRight, CTextEditor::KeyUp, CTextEditor::KeyDown, CTextEditor::KeySelectAll,
                    CTextEditor::KeyCut, CTextEditor::KeyCopy, CTextEditor::KeyPaste, CTextEditor::KeyUndo,
                    CTextEditor::KeyRedo, 0x7F02, 0x7F1A, -3};

void step(Input& in, CTextEditor& e)
{
    bool done = false;
    switch (in.pick(13)) {
    case 0:
    case 1:
    case 2:
        e.handleKeyPress(Keys[in.pick(sizeof Keys / sizeof Keys[0])], in.byte() & 1, in.byte() & 1, done);
        break;
    case 3:
        e.handleMousePress(in.value(), in.value(), in.byte() < 40);
        break;
    case 4:
        e.handleMouseMove(in.value(), in.value(), in.byte() & 1);
        break;
    case 5:
        e.handleMouseRelease(in.value(), in.value());
        break;
    case 6:
        CClipboard::setText(in.text());
        break;
    case 7: {
        const int which = in.pick(4);
        const int index = in.pick(8) - 1;
        if (which == 0)
            e.insertParagraph(index, in.text());
        else if (which == 1)
            e.deleteParagraph(index);
        else if (which == 2)
            e.changeParagraph(index, in.text());
        else
            e.setActiveParagraph(index);
        // The text view does this after every change of its paragraphs.
        e.updateCursor();
        e.resetSelection(false);
        break;
    }
    case 8:
        e.setWrapWidth(in.value());
        e.update();
        e.updateCursor();
        e.resetSelection(false);
        break;
    case 9: {
        const int which = in.pick(3);
        if (which == 0)
            e.handleFocus(in.byte() & 1, in.byte() & 1);
        else if (which == 1)
            e.handleBlur();
        else
            e.handleCursorTimer();
        break;
    }
    case 10:
        e.setAcceptChars(in.byte() < 60 ? CString("0123456789") : CString());
        break;
    case 11: {
        // What a text view makes of a source's item, a title or an edit box's result.
        static const char* const Separators[] = {"", "|", ";", "[", "B"};
        const int which = in.pick(3);
        const CString text = in.text();
        CString shown;
        if (which == 0)
            shown = CTextView::shownItem(text, CString(Separators[in.pick(5)]), in.byte() & 1);
        else if (which == 1)
            shown = text;
        else {
            shown = CTextView::trimBlanks(text);
            TEXT_CHECK(shown.getLength() <= text.getLength());
        }
        if (which == 1 || e.getParagraphCount() == 0)
            e.clearParagraphs();
        e.addParagraph(shown);
        e.updateCursor();
        e.resetSelection(false);
        break;
    }
    default:
        e.selectParagraph(in.pick(8) - 1);
        e.getHoveredParagraph();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static texttest::TextTestFont font;
    Input in(data, size);
    static const double Scales[] = {1.0, 1.5, 2.0, 0.75};
    CTextEditor editor(nullptr, Scales[in.pick(4)]);
    editor.setFontObject(font.getFontObject());
    const std::uint8_t flags = in.byte();
    editor.setIsWrapped(flags & 1);
    editor.isPassword = (flags & 2) != 0;
    editor.allowNoParagraphs = (flags & 4) != 0;
    editor.isReadOnly = (flags & 8) != 0;
    editor.isParagraphHoverable = (flags & 16) != 0;
    editor.isParagraphSelectable = (flags & 32) != 0;
    editor.setTextAlignment(static_cast<CTextWrapper::ETextAlignment>(in.pick(4)));
    editor.setTextAlignmentV(static_cast<CTextWrapper::ETextAlignmentV>(in.pick(2)));
    editor.setWrapWidth(in.value());
    editor.setAvailableHeight(in.value());
    editor.borderLeft = in.value() / 8;
    editor.borderRight = in.value() / 8;
    editor.setLineHeightModifier(in.pick(5) - 2);
    editor.setParagraphSpacing(in.pick(4));
    static const int Limits[] = {0, 0, 1, 5, 20};
    editor.maxParagraphLength = Limits[in.pick(5)];
    if (in.byte() < 80) {
        editor.activeParagraphPrefix = in.text();
        editor.setActiveParagraph(in.pick(4) - 1);
    }
    const int paragraphs = in.pick(6);
    for (int i = 0; i < paragraphs; ++i)
        editor.addParagraph(in.text());
    checkLines(editor);
    // Copying everything and pasting it back doubles the text: the run stops at a few pages.
    for (int i = 0; i < 64 && in.more() && totalLength(editor) < 4000; ++i) {
        step(in, editor);
        checkLines(editor);
        checkCursor(editor, editor.cursor);
        checkCursor(editor, editor.selectionStart);
        checkCursor(editor, editor.selectionEnd);
    }
    return 0;
}
