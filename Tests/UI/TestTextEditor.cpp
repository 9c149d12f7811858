// The text editor over the synthetic font at UI scale 1 (glyphs 5 wide, lines 13 high, a
// left-aligned text 100 wide): keys, mouse, clipboard and undo as cases of (initial text,
// settings, input, clipboard) against (text, cursor, selection, clipboard, redraws).
#include "CClipboard.h"
#include "CTextEditor.h"
#include "ClipboardStore.h"
#include "TextLayoutSupport.h"
#include "TextTestFont.h"

#include <functional>
#include <optional>

namespace lumo::texttest {
namespace {

using Key = CTextEditor::EKey;

// One step of a case's input: the helpers below build it and TextEditorTest::run turns it into a
// single handler call. A key step leaves x and y at 0 and a mouse step leaves key at 0. The
// helpers fill the fields by position, so the order of the fields is part of their contract.
struct Input {
    enum Kind { KeyPress, Press, DoublePress, Drag, Hover, Release, Focus } kind;
    int key = 0;
    bool command = false;
    bool shift = false;
    double x = 0;
    double y = 0;
};

// Gives only kind and code, so command and shift keep their false defaults and the editor sees a
// plain key press.
Input key(int code) { return {Input::KeyPress, code}; }
Input cmd(int code) { return {Input::KeyPress, code, true}; }
Input shift(int code) { return {Input::KeyPress, code, false, true}; }
Input cmdShift(int code) { return {Input::KeyPress, code, true, true}; }
// The 0, false, false only step over the key fields to reach x and y. Coordinates are in the
// text's own space: y = H + 5 = 18 falls in the second 13-high line.
Input press(double x, double y) { return {Input::Press, 0, false, false, x, y}; }
Input doublePress(double x, double y) { return {Input::DoublePress, 0, false, false, x, y}; }
Input drag(double x, double y) { return {Input::Drag, 0, false, false, x, y}; }
Input hover(double x, double y) { return {Input::Hover, 0, false, false, x, y}; }
Input release(double x, double y) { return {Input::Release, 0, false, false, x, y}; }

// Turns each byte into a plain key press, so it suits single-byte characters only. The cast to
// unsigned char keeps a byte above 127 from becoming a negative key code where char is signed.
std::vector<Input> typed(const char* text)
{
    std::vector<Input> out;
    for (const char* c = text; *c != 0; ++c)
        out.push_back(key(static_cast<unsigned char>(*c)));
    return out;
}

// Joins steps so that a case can mix clicks, typed text and commands in one expression. The left
// side has to be spelled std::vector<Input>{...}, since a bare braced list cannot be an operand of
// +.
std::vector<Input> operator+(std::vector<Input> a, const std::vector<Input>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The part of a CCursor that the cases compare. preferredX is left out and checked by itself where
// it matters. The default top of -1 means a cursor on no line. The doubles are compared exactly,
// which works because the expected positions are sums of whole glyph widths.
struct Cur {
    double top = -1;
    int pos = 0;
    double x = 0;
    bool operator==(const Cur& o) const { return top == o.top && pos == o.pos && x == o.x; }
};

// Lets a failed EXPECT_EQ print the three values instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Cur& c)
{
    return out << "{top " << c.top << " pos " << c.pos << " x " << c.x << "}";
}

Cur curOf(const CCursor& c) { return {c.top, c.pos, c.x}; }

using Rects = std::vector<CRectangle>;

// Rectangles are compared as text, so a failure shows the whole list and CRectangle needs neither
// an equality operator nor a printer. The comparison covers the count and the order of the
// rectangles too.
std::string textOf(const Rects& rects)
{
    std::string out;
    for (const CRectangle& r : rects)
        out += "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
               std::to_string(r.height) + ") ";
    return out;
}

constexpr double H = 13; // line height
constexpr double W = 5;  // glyph advance
// The width makeEditor gives each editor. The expected redraw and selection rectangles are built
// from it, so both change together.
constexpr double WrapWidth = 100;
// An unused piece of the selected area. It has to be defined before EditorCases, because the
// default of EditorCase::area copies it and the globals of one file are initialised in order of
// definition.
const CRectangle None(0, 0, 0, 0);

// What the editor asks to redraw for a paragraph: 4 beyond the text's width on either side and 1
// below it. paragraphRect(13, 13) is x -4, y 13, width 108, height 14.
CRectangle paragraphRect(double top, double height) { return CRectangle(-4, top, WrapWidth + 8, height + 1); }
// The cursor's bar: 2 wide and one line high, with its left edge at the cursor's x.
CRectangle cursorRect(double x, double top) { return CRectangle(x, top, 2, H); }

// The start state, the steps and the expected end state of one case. Designated initialisers must
// follow the order of declaration, so moving a field here breaks the cases that name it. The
// defaults let a case name only what it is about.
struct EditorCase {
    const char* name = "";
    std::vector<std::string> paragraphs = {};
    // Runs once the paragraphs are in and the layout band is set, but before the first input. It
    // is skipped when null.
    std::function<void(CTextEditor&)> setup = nullptr;
    std::string clipboard = {};
    std::vector<Input> input = {};

    // The texts as the editor holds them at the end, which can differ from what was passed in:
    // "[N/A]b" is held as "b", while a tag such as [B] stays in the text and counts in positions.
    std::vector<std::string> expectedParagraphs = {};
    // Left out, it expects a cursor on no line, and so do both ends of the selection.
    Cur cursor = {};
    // The selection's ends; both at the cursor when not given.
    std::optional<Cur> selectionStart = std::nullopt;
    // The end that moves. Start is the anchor and may lie later in the text: Command-Shift-Left
    // from position 11 gives start 11, end 6, with the cursor at 6. In the drag cases that keep a
    // selection the cursor stays where the press put it, while this end follows the mouse.
    std::optional<Cur> selectionEnd = std::nullopt;
    // The rest of the first line, the block of full lines between, and the start of the last line.
    // A selection within one line fills only the first. From position 1 of "abc" to the end of
    // "de" the pieces are (5, 0, 95, 13), (0, 13, 100, 0) and (0, 13, 11, 13): the middle one has
    // no height because the lines are adjacent, and the last reaches 1 past the text.
    Rects area = {None, None, None};
    // Checked only when given, so a case that does not name it says nothing about the clipboard.
    std::optional<std::string> clipboardAfter = std::nullopt;
    // What the last input asked the owner to redraw, in order.
    std::optional<Rects> lastRedraws = std::nullopt;
    // An index into the paragraphs, where -1 means none is selected. It is separate from the text
    // selection above.
    int selectedParagraph = -1;
    int hoveredParagraph = -1;
};

// A paragraph made of one image tag. It lays out 2 high, as the tops in LineAtAHeight show: 17 for
// it and 23 for the next paragraph with a spacing of 4.
const char* const Separator = "[IMG=is.button#HR:Action]";

// A click goes to the nearest gap between glyphs: x = 7 is 1.4 glyphs and gives position 1, x = 17
// gives 3, and x = 50 or 99 lies past the short texts and gives their end. In the undo cases a
// typed space takes a snapshot first, so " b c" typed after "a" leaves "a" and "a b" in the
// history. The first undo returns to "a b", the second to "a", and the text "a b c" itself comes
// back only through redo.
const EditorCase EditorCases[] = {
    {.name = "Backspace at a paragraph's start joins it to the previous one",
     .paragraphs = {"ab", "cd"},
     .input = {press(0, H + 5), key(Key::KeyBackspace)},
     .expectedParagraphs = {"abcd"},
     .cursor = {0, 2, 2 * W},
     .lastRedraws = Rects{cursorRect(0, H), paragraphRect(0, H), paragraphRect(H, H), paragraphRect(0, H),
                          cursorRect(2 * W, 0)}},
    {.name = "Forward Delete at a paragraph's end joins the next one",
     .paragraphs = {"ab", "cd"},
     .input = {press(50, 5), key(Key::KeyForwardDelete)},
     .expectedParagraphs = {"abcd"},
     .cursor = {0, 2, 2 * W}},
    {.name = "Command-Backspace deletes back to the word's start",
     .paragraphs = {"hello world"},
     .input = {press(99, 5), cmd(Key::KeyBackspace)},
     .expectedParagraphs = {"hello "},
     .cursor = {0, 6, 6 * W}},
    {.name = "a full paragraph takes the first of two typed characters only",
     .paragraphs = {"abcd"},
     .setup = [](CTextEditor& e) { e.maxParagraphLength = 5; },
     .input = std::vector<Input>{press(50, 5)} + typed("xy"),
     .expectedParagraphs = {"abcdx"},
     .cursor = {0, 5, 5 * W}},
    {.name = "a full paragraph takes the first of three pasted characters only",
     .paragraphs = {"abcd"},
     .setup = [](CTextEditor& e) { e.maxParagraphLength = 5; },
     .clipboard = "xyz",
     .input = {press(50, 5), cmd(Key::KeyPaste)},
     .expectedParagraphs = {"abcdx"},
     .cursor = {0, 5, 5 * W}},
    {.name = "Tab inserts four spaces",
     .paragraphs = {"ab"},
     .input = {press(7, 5), cmd(Key::KeyTab)},
     .expectedParagraphs = {"a    b"},
     .cursor = {0, 5, 5 * W}},
    {.name = "Return splits the paragraph at the cursor",
     .paragraphs = {"abcd"},
     .input = {press(10, 5), key(Key::KeyReturn)},
     .expectedParagraphs = {"ab", "cd"},
     .cursor = {H, 0, 0}},
    {.name = "Command-Return breaks the line inside the paragraph",
     .paragraphs = {"abcd"},
     .input = {press(10, 5), cmd(Key::KeyReturn)},
     .expectedParagraphs = {"ab\ncd"},
     .cursor = {H, 3, 0}},
    {.name = "Return replaces the selection",
     .paragraphs = {"abcd"},
     .input = {press(7, 5), drag(17, 5), key(Key::KeyReturn)},
     .expectedParagraphs = {"a", "d"},
     .cursor = {H, 0, 0}},
    {.name = "Command-Right stops before a space, then at the end",
     .paragraphs = {"hello world"},
     .input = {press(0, 5), cmd(Key::KeyRight)},
     .expectedParagraphs = {"hello world"},
     .cursor = {0, 5, 5 * W}},
    {.name = "Command-Right twice reaches the end, Command-Left goes back after the space",
     .paragraphs = {"hello world"},
     .input = {press(0, 5), cmd(Key::KeyRight), cmd(Key::KeyRight), cmd(Key::KeyLeft)},
     .expectedParagraphs = {"hello world"},
     .cursor = {0, 6, 6 * W}},
    {.name = "Shift extends the selection with word moves",
     .paragraphs = {"hello world"},
     .input = {press(99, 5), cmdShift(Key::KeyLeft)},
     .expectedParagraphs = {"hello world"},
     .cursor = {0, 6, 6 * W},
     .selectionStart = Cur{0, 11, 11 * W},
     .selectionEnd = Cur{0, 6, 6 * W},
     .area = {CRectangle(6 * W, 0, 5 * W + 1, H), None, None}},
    {.name = "Shift-Right selects the next character",
     .paragraphs = {"abc"},
     .input = {press(7, 5), shift(Key::KeyRight)},
     .expectedParagraphs = {"abc"},
     .cursor = {0, 2, 2 * W},
     .selectionStart = Cur{0, 1, W},
     .selectionEnd = Cur{0, 2, 2 * W},
     .area = {CRectangle(W, 0, W + 1, H), None, None}},
    {.name = "Left from a paragraph's start goes to the previous paragraph's end",
     .paragraphs = {"ab", "cd"},
     .input = {press(0, H + 5), key(Key::KeyLeft)},
     .expectedParagraphs = {"ab", "cd"},
     .cursor = {0, 2, 2 * W}},
    {.name = "Left over a wrapped line's start stays at the previous line's end",
     .paragraphs = {"aa bb cc"},
     .setup = [](CTextEditor& e) {
         e.setIsWrapped(true);
         // 29 has room for "aa bb" but not for the third word, so "cc" starts the second line at
         // position 6. The click lands after "cc" at 8, and three Lefts go to 7, 6 and 5. Position
         // 5 is the end of the first line, at x 25.
         e.setWrapWidth(6 * W - 1);
     },
     .input = {press(2 * W, H + 5), key(Key::KeyLeft), key(Key::KeyLeft), key(Key::KeyLeft)},
     .expectedParagraphs = {"aa bb cc"},
     .cursor = {0, 5, 5 * W}},
    {.name = "Up on the first line goes to its start",
     .paragraphs = {"abc", "def"},
     .input = {press(12, 5), key(Key::KeyUp)},
     .expectedParagraphs = {"abc", "def"},
     .cursor = {0, 0, 0}},
    {.name = "Down on the last line goes to its end",
     .paragraphs = {"abc", "def"},
     .input = {press(7, H + 5), key(Key::KeyDown)},
     .expectedParagraphs = {"abc", "def"},
     .cursor = {H, 3, 3 * W}},
    {.name = "Down keeps the preferred x over a shorter line",
     .paragraphs = {"abcd", "e", "fghi"},
     .input = {press(17, 5), key(Key::KeyDown), key(Key::KeyDown)},
     .expectedParagraphs = {"abcd", "e", "fghi"},
     .cursor = {2 * H, 3, 3 * W}},
    {.name = "Page Down moves ten lines, stopping at the last",
     .paragraphs = {"a", "b", "c"},
     .input = {press(0, 5), key(Key::KeyPageDown)},
     .expectedParagraphs = {"a", "b", "c"},
     .cursor = {2 * H, 0, 0}},
    {.name = "Command-End goes to the last line's end, Shift selecting",
     .paragraphs = {"abc", "de"},
     .input = {press(7, 5), cmdShift(Key::KeyEnd)},
     .expectedParagraphs = {"abc", "de"},
     .cursor = {H, 2, 2 * W},
     .selectionStart = Cur{0, 1, W},
     .selectionEnd = Cur{H, 2, 2 * W},
     .area = {CRectangle(W, 0, WrapWidth - W, H), CRectangle(0, H, WrapWidth, 0), CRectangle(0, H, 2 * W + 1, H)}},
    {.name = "a double click selects everything, the cursor at the first line's end",
     .paragraphs = {"abc", "de", "f"},
     .input = {doublePress(5, 2 * H + 5)},
     .expectedParagraphs = {"abc", "de", "f"},
     .cursor = {0, 3, 3 * W},
     .selectionStart = Cur{0, 0, 0},
     .selectionEnd = Cur{2 * H, 1, W},
     .area = {CRectangle(0, 0, WrapWidth, H), CRectangle(0, H, WrapWidth, H), CRectangle(0, 2 * H, W + 1, H)}},
    {.name = "copying across paragraphs writes line breaks as [BR] and joins with CR LF",
     .paragraphs = {"ab\ncd", "ef"},
     .input = {press(7, 5), drag(7, 2 * H + 5), cmd(Key::KeyCopy)},
     .expectedParagraphs = {"ab\ncd", "ef"},
     .cursor = {0, 1, W},
     .selectionStart = Cur{0, 1, W},
     .selectionEnd = Cur{2 * H, 1, W},
     .area = {CRectangle(W, 0, WrapWidth - W, H), CRectangle(0, H, WrapWidth, H), CRectangle(0, 2 * H, W + 1, H)},
     .clipboardAfter = "b[BR]cd\r\ne"},
    {.name = "pasting that text back gives two paragraphs, the break inside the first",
     .paragraphs = {""},
     .clipboard = "b[BR]cd\r\ne",
     .input = {press(0, 5), cmd(Key::KeyPaste)},
     .expectedParagraphs = {"b\ncd", "e"},
     .cursor = {2 * H, 1, W}},
    {.name = "pasting drops empty lines",
     .paragraphs = {""},
     .clipboard = "a\n\n\r\nb\n",
     .input = {press(0, 5), cmd(Key::KeyPaste)},
     .expectedParagraphs = {"a", "b"},
     .cursor = {H, 1, W}},
    {.name = "a digits-only editor pastes a multi-line number as one paragraph",
     .paragraphs = {""},
     .setup = [](CTextEditor& e) { e.setAcceptChars(CString("0123456789")); },
     .clipboard = "12a\n34\r\n5",
     .input = std::vector<Input>{press(0, 5), cmd(Key::KeyPaste)} + typed("x6"),
     .expectedParagraphs = {"123456"},
     .cursor = {0, 6, 6 * W}},
    {.name = "cut copies and deletes",
     .paragraphs = {"abcd"},
     .input = {press(7, 5), drag(17, 5), cmd(Key::KeyCut)},
     .expectedParagraphs = {"ad"},
     .cursor = {0, 1, W},
     .clipboardAfter = "bc"},
    {.name = "typed mark-up is interpreted, not escaped",
     .paragraphs = {""},
     .input = std::vector<Input>{press(0, 5)} + typed("[B]x"),
     .expectedParagraphs = {"[B]x"},
     .cursor = {0, 4, 7}},
    {.name = "one undo after two snapshots restores the later one",
     .paragraphs = {"a"},
     .input = std::vector<Input>{press(50, 5)} + typed(" b c") + std::vector<Input>{cmd(Key::KeyUndo)},
     .expectedParagraphs = {"a b"},
     .cursor = {0, 3, 3 * W}},
    {.name = "two undos restore the first snapshot",
     .paragraphs = {"a"},
     .input = std::vector<Input>{press(50, 5)} + typed(" b c") + std::vector<Input>{cmd(Key::KeyUndo), cmd(Key::KeyUndo)},
     .expectedParagraphs = {"a"},
     .cursor = {0, 1, W}},
    {.name = "the first redo takes the second undo back",
     .paragraphs = {"a"},
     .input = std::vector<Input>{press(50, 5)} + typed(" b c") +
              std::vector<Input>{cmd(Key::KeyUndo), cmd(Key::KeyUndo), cmd(Key::KeyRedo)},
     .expectedParagraphs = {"a b"},
     .cursor = {0, 3, 3 * W}},
    {.name = "the second redo brings back the text typed after the last snapshot, a third does nothing",
     .paragraphs = {"a"},
     .input = std::vector<Input>{press(50, 5)} + typed(" b c") +
              std::vector<Input>{cmd(Key::KeyUndo), cmd(Key::KeyUndo), cmd(Key::KeyRedo), cmd(Key::KeyRedo),
                                 cmd(Key::KeyRedo)},
     .expectedParagraphs = {"a b c"},
     .cursor = {0, 5, 5 * W},
     .lastRedraws = Rects{}},
    {.name = "redo right after an undo brings the edit back",
     .paragraphs = {"Rock"},
     .input = {press(50, 5), key(Key::KeyBackspace), cmd(Key::KeyUndo), cmd(Key::KeyRedo)},
     .expectedParagraphs = {"Roc"},
     .cursor = {0, 3, 3 * W}},
    {.name = "a word typed without a space is undone whole",
     .paragraphs = {"Rock"},
     .input = std::vector<Input>{press(50, 5)} + typed("st") + std::vector<Input>{cmd(Key::KeyUndo)},
     .expectedParagraphs = {"Rock"},
     .cursor = {0, 4, 4 * W}},
    {.name = "typing after a Backspace is an undo step of its own",
     .paragraphs = {"Rock"},
     .input = std::vector<Input>{press(50, 5), key(Key::KeyBackspace)} + typed("x") +
              std::vector<Input>{cmd(Key::KeyUndo)},
     .expectedParagraphs = {"Roc"},
     .cursor = {0, 3, 3 * W}},
    {.name = "undo and redo over a typed word and a Backspace walk both ways",
     .paragraphs = {""},
     .input = std::vector<Input>{press(50, 5)} + typed("ab") +
              std::vector<Input>{key(Key::KeyBackspace), cmd(Key::KeyUndo), cmd(Key::KeyUndo), cmd(Key::KeyRedo),
                                 cmd(Key::KeyRedo)},
     .expectedParagraphs = {"a"},
     .cursor = {0, 1, W}},
    {.name = "a read-only editor ignores keys and clicks but hovers and selects paragraphs",
     .paragraphs = {"abc", "def"},
     .setup = [](CTextEditor& e) {
         // Keeps the press and the double click from placing a cursor, which is why the expected
         // top is still -1 at the end.
         e.isReadOnly = true;
         e.isParagraphHoverable = true;
         // The release at y = 18 is what selects paragraph 1. The next case shows that a release
         // selects without any press before it.
         e.isParagraphSelectable = true;
     },
     .input = std::vector<Input>{press(7, H + 5), hover(7, H + 5)} + typed("x") +
              std::vector<Input>{key(Key::KeyBackspace), doublePress(7, 5), release(7, H + 5)},
     .expectedParagraphs = {"abc", "def"},
     .cursor = {-1, 0, 0},
     .selectedParagraph = 1,
     .hoveredParagraph = 1},
    {.name = "releasing over a separator or a disabled paragraph keeps the selected paragraph",
     .paragraphs = {"a", Separator, "[N/A]b"},
     .setup = [](CTextEditor& e) { e.isParagraphSelectable = true; },
     .input = {release(5, 5), release(5, H + 1), release(5, H + 4 + 5)},
     .expectedParagraphs = {"a", Separator, "b"},
     .cursor = {-1, 0, 0},
     .lastRedraws = Rects{},
     .selectedParagraph = 0},
    {.name = "hovering skips disabled paragraphs and leaves outside the width",
     .paragraphs = {"a", "[N/A]b", "c"},
     .setup = [](CTextEditor& e) { e.isParagraphHoverable = true; },
     .input = {hover(5, 5), hover(5, H + 5)},
     .expectedParagraphs = {"a", "b", "c"},
     .cursor = {-1, 0, 0},
     .lastRedraws = Rects{paragraphRect(0, H)},
     .hoveredParagraph = -1},
    {.name = "a click on a disabled paragraph does nothing",
     .paragraphs = {"a", "[N/A]b"},
     .input = {press(5, H + 5)},
     .expectedParagraphs = {"a", "b"},
     .cursor = {-1, 0, 0}},
    {.name = "typing over a selection across three paragraphs joins the first and the last",
     .paragraphs = {"abc", "def", "ghi"},
     .input = {press(7, 5), drag(7, 2 * H + 5), key('x')},
     .expectedParagraphs = {"axhi"},
     .cursor = {0, 2, 2 * W}},
    {.name = "Home and End go to the ends of the cursor's line",
     .paragraphs = {"abc", "defg"},
     .input = {press(7, H + 5), key(Key::KeyEnd), key(Key::KeyHome), key(Key::KeyEnd)},
     .expectedParagraphs = {"abc", "defg"},
     .cursor = {H, 4, 4 * W}},
    {.name = "End on an unwrapped line wider than the view goes to the text's end",
     .paragraphs = {"abcdefghij"},
     .setup = [](CTextEditor& e) { e.setWrapWidth(4 * W); },
     .input = {press(2, 5), key(Key::KeyEnd)},
     .expectedParagraphs = {"abcdefghij"},
     .cursor = {0, 10, 10 * W}},
    {.name = "Down on the last unwrapped line wider than the view goes to its end",
     .paragraphs = {"abcdefghij"},
     .setup = [](CTextEditor& e) { e.setWrapWidth(4 * W); },
     .input = {press(2, 5), key(Key::KeyDown), key(Key::KeyBackspace)},
     .expectedParagraphs = {"abcdefghi"},
     .cursor = {0, 9, 9 * W}},
    {.name = "Page Up from the last line moves to the first at the preferred x",
     .paragraphs = {"abc", "de", "fghij"},
     .input = {press(12, 2 * H + 5), key(Key::KeyPageUp)},
     .expectedParagraphs = {"abc", "de", "fghij"},
     .cursor = {0, 2, 2 * W}},
    {.name = "Escape cancels and reports the key done",
     .paragraphs = {"ab"},
     .input = {press(7, 5), key(Key::KeyEscape)},
     .expectedParagraphs = {"ab"},
     .cursor = {0, 1, W}},
};

// Owns the font and the owner that the editors refer to. The editors are locals of the test
// bodies, so they are destroyed before these members.
class TextEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so a font that did not load is
        // reported once and not as a long list of wrong positions.
        ASSERT_EQ(font.getFailure(), "");
        // The store is shared by the whole process, so text left by another test could otherwise
        // be pasted here.
        ClipboardStore::shared().clear();
    }
    // Runs even when a body was left early through an ASSERT, so the store is emptied for whatever
    // test comes next.
    void TearDown() override { ClipboardStore::shared().clear(); }

    // Font, alignment and width are set before the paragraphs go in, so the text is added to an
    // editor that can already measure it. Each call gives a new editor with its own history,
    // cursor and selection.
    std::unique_ptr<CTextEditor> makeEditor(const std::vector<std::string>& texts)
    {
        // The editor gets a plain pointer to the fixture's owner, so several editors made in one
        // test report their redraws to the same recorder.
        auto editor = std::make_unique<CTextEditor>(&owner, 1.0);
        EXPECT_EQ(editor->setFontObject(font.getFontObject()), 0);
        editor->setTextAlignment(CTextWrapper::AlignLeft);
        // Sets the width but does not turn wrapping on. A test that wants wrapped lines calls
        // setIsWrapped(true) itself, and without it a line may run wider than this.
        editor->setWrapWidth(WrapWidth);
        for (const std::string& text : texts)
            editor->addParagraph(CString(text.c_str()));
        return editor;
    }

    // Sends one step to the handler of its kind. The flag at the end of handleMousePress marks a
    // double click, and the one at the end of handleMouseMove tells a drag from a hover.
    void run(CTextEditor& editor, const Input& in)
    {
        bool done = false;
        switch (in.kind) {
        case Input::KeyPress:
            editor.handleKeyPress(in.key, in.command, in.shift, done);
            // Checked on every key of every case: only Escape in an editable editor reports done.
            // A read-only editor never does, and neither do typing, moves and clipboard commands.
            EXPECT_EQ(done, in.key == CTextEditor::KeyEscape && !editor.isReadOnly);
            break;
        case Input::Press:
            editor.handleMousePress(in.x, in.y, false);
            break;
        case Input::DoublePress:
            editor.handleMousePress(in.x, in.y, true);
            break;
        case Input::Drag:
            editor.handleMouseMove(in.x, in.y, true);
            break;
        case Input::Hover:
            editor.handleMouseMove(in.x, in.y, false);
            break;
        case Input::Release:
            editor.handleMouseRelease(in.x, in.y);
            break;
        case Input::Focus:
            editor.handleFocus(false, false);
            break;
        }
    }

    TextTestFont font;
    RecordingOwner owner;
};

// Each case once laid out whole, and once with a layout band over the first line only (the first
// paragraph laid out ahead, every other one when a key or a click first needs its lines), which
// must come out the same.
TEST_F(TextEditorTest, Cases)
{
    for (const bool banded : {false, true})
        for (const EditorCase& c : EditorCases) {
            SCOPED_TRACE(std::string(c.name) + (banded ? " (laid out when asked)" : ""));
            // A new editor for each case and each pass, so no history, selection or hover carries
            // over.
            auto editor = makeEditor(c.paragraphs);
            // Comes before the case's setup, so a change of width or wrapping made there already
            // meets the band.
            if (banded)
                editor->setLayoutBand(0, 1);
            if (c.setup)
                c.setup(*editor);
            // Set for every case, so that text copied by an earlier case is replaced before this
            // one can paste it.
            CClipboard::setText(CString(c.clipboard.c_str()));
            for (const Input& in : c.input) {
                // Emptied before each step and not once per case, so what remains after the loop
                // belongs to the last input alone. That is how a third redo with nothing left to
                // do can be expected to redraw nothing.
                owner.redraws.clear();
                owner.clipUpdates = 0;
                run(*editor, in);
            }
            std::vector<std::string> texts;
            for (int i = 0; i < editor->getParagraphCount(); ++i)
                texts.push_back(testsupport::str(editor->getParagraph(i)->text));
            EXPECT_EQ(texts, c.expectedParagraphs);
            EXPECT_EQ(curOf(editor->cursor), c.cursor);
            // Without a given selection both ends must sit exactly on the cursor. This also
            // catches a selection left behind by an edit that should have collapsed it.
            EXPECT_EQ(curOf(editor->selectionStart), c.selectionStart.value_or(c.cursor));
            EXPECT_EQ(curOf(editor->selectionEnd), c.selectionEnd.value_or(c.cursor));
            // selectedArea is an array of three rectangles, so the pointer and the pointer plus 3
            // give the range to copy.
            const Rects area(editor->selectedArea, editor->selectedArea + 3);
            EXPECT_EQ(textOf(area), textOf(c.area));
            if (c.clipboardAfter) {
                CString clipboard;
                CClipboard::getText(clipboard);
                EXPECT_EQ(testsupport::str(clipboard), *c.clipboardAfter);
            }
            if (c.lastRedraws) {
                EXPECT_EQ(textOf(owner.redraws), textOf(*c.lastRedraws));
                // The owner must be told to update once for each rectangle: five redraws for the
                // Backspace that joins two paragraphs mean five updates.
                EXPECT_EQ(owner.clipUpdates, static_cast<int>(c.lastRedraws->size()));
            }
            EXPECT_EQ(editor->selectedParagraph, c.selectedParagraph);
            EXPECT_EQ(editor->getHoveredParagraph(), c.hoveredParagraph);
        }
}

} // namespace
} // namespace lumo::texttest

namespace lumo::texttest {
namespace {

// A paragraph break counts as one position. In "abc", "", "de", position 4 from paragraph 0 is the
// start of the empty paragraph, 5 the start of "de" and 7 its end, while 99 stops there as well.
// Going back, -2 from the start of "de" passes two breaks and ends after "abc". A paragraph index
// out of range is brought to the nearest one first: (5, 1) is (2, 1) and (-3, 1) is (0, 1).
TEST_F(TextEditorTest, TruePositionsCrossParagraphBreaksAndClampAtTheEnds)
{
    auto editor = makeEditor({"abc", "", "de"});
    const struct {
        int paragraph, position, expectedParagraph, expectedPosition;
    } cases[] = {
        {0, 2, 0, 2},  {0, 3, 0, 3},  {0, 4, 1, 0}, {0, 5, 2, 0},  {0, 7, 2, 2}, {0, 99, 2, 2},
        {2, -1, 1, 0}, {2, -2, 0, 3}, {1, -4, 0, 0}, {0, -5, 0, 0}, {5, 1, 2, 1}, {-3, 1, 0, 1},
    };
    for (const auto& c : cases) {
        int paragraph = c.paragraph, position = c.position;
        // Both arguments are read and overwritten, hence the local copies: the originals are still
        // needed for the expected values and the message.
        editor->getTruePosition(paragraph, position);
        EXPECT_EQ(std::make_pair(paragraph, position), std::make_pair(c.expectedParagraph, c.expectedPosition))
            << c.paragraph << ", " << c.position;
    }
    int a = 2, posA = 1, b = 0, posB = 5;
    // Resolves both ends and puts them in text order. (0, 5) is really (2, 0), which comes before
    // (2, 1), so the two ends change places.
    editor->normalizeRange(a, posA, b, posB);
    EXPECT_EQ(std::vector<int>({a, posA, b, posB}), std::vector<int>({2, 0, 2, 1}));
}

TEST_F(TextEditorTest, LineAtAHeight)
{
    auto single = makeEditor({"abc"});
    const CLine* only = &single->getParagraph(0)->lines[0];
    // A text of one line answers with that line for any height, even far above or below it. The
    // bounds tested further down apply when there are several lines.
    for (const double y : {-50.0, 0.0, 12.0, 400.0})
        EXPECT_EQ(single->getLineAt(y, false), only) << y;

    auto editor = makeEditor({"a", Separator, "b"});
    editor->setParagraphSpacing(4);
    // The pointers are taken after the spacing is set, because the test compares the very line
    // objects that the final layout holds.
    const CLine* first = &editor->getParagraph(0)->lines[0];
    const CLine* rule = &editor->getParagraph(1)->lines[0];
    const CLine* last = &editor->getParagraph(2)->lines[0];
    // 13 for the first line plus 4 of spacing gives 17. The separator's height of 2 and another 4
    // give 23. The heights in the table below depend on these two tops.
    ASSERT_EQ(rule->top, 17);
    ASSERT_EQ(last->top, 23);
    // A line includes its bottom edge: 13 still belongs to the first line and 36 = 23 + 13 to the
    // last, but 36.5 to none. The gaps between paragraphs give null. The separator's line is
    // returned only when separators are asked for, as the two rows at 17 show.
    const struct {
        double y;
        bool separators;
        const CLine* line;
    } cases[] = {
        {-1, false, nullptr}, {0, false, first},  {13, false, first},  {14, false, nullptr}, {16.9, true, nullptr},
        {17, false, nullptr}, {17, true, rule},   {19, true, rule},    {23, false, last},    {36, false, last},
        {36.5, false, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editor->getLineAt(c.y, c.separators), c.line) << c.y << (c.separators ? " with separators" : "");
}

TEST_F(TextEditorTest, NearestCursorTakesHalfWidthsAndJustifiedSpaces)
{
    auto editor = makeEditor({"aa bb cc"});
    editor->setIsWrapped(true);
    editor->setTextAlignment(CTextWrapper::AlignJustify);
    editor->setWrapWidth(6 * W); // "aa bb" (26 wide) stretched by 4 after its space
    const CLine* line = &editor->getParagraph(0)->lines[0];
    // 30 of width less 26 of text leaves 4, and the line's only space takes all of it. The x
    // values below that contain + 4 rest on this.
    ASSERT_EQ(line->spaceExtra, 4);
    // The cursor moves past a glyph once x is beyond half its width: 2.4 stays at 0 and 2.6 goes
    // to 1. For the stretched space only its own 5 count, so the change comes at 12.5 and not in
    // the middle of its 9. The next glyph then starts at 19, which puts its change at 21.5. An x
    // outside the line gives its nearest end.
    const struct {
        double x;
        int pos;
        double cursorX;
    } cases[] = {
        {-10, 0, 0},      {2.4, 0, 0},  {2.6, 1, W},      {12, 2, 2 * W},  {12.6, 3, 3 * W + 4},
        {15, 3, 3 * W + 4}, {21.4, 3, 3 * W + 4}, {21.6, 4, 4 * W + 4}, {99, 5, 5 * W + 4},
    };
    for (const auto& c : cases) {
        CCursor cursor;
        // A value no call would compute, so it shows that with both flags false the preferred x is
        // left alone.
        cursor.preferredX = -7;
        editor->getNearestCursor(c.x, line, cursor, false, false);
        EXPECT_EQ(curOf(cursor), (Cur{0, c.pos, c.cursorX})) << c.x;
        EXPECT_EQ(cursor.preferredX, -7);
    }
    CCursor none;
    // Moved off the default of -1 first, so that the -1 expected below must have come from the
    // call with no line.
    none.top = 0;
    editor->getNearestCursor(5, nullptr, none, false, true);
    EXPECT_EQ(none.top, -1);

    // From an offset: a justified line's spaces count; a break position ends the first line.
    CCursor cursor;
    editor->getCursorFromOffset(0, 4, cursor, false, true, false);
    EXPECT_EQ(curOf(cursor), (Cur{0, 4, 4 * W + 4}));
    EXPECT_EQ(cursor.preferredX, 4 * W + 4);
    // Position 5 belongs to the first line and stands at its stretched end, 25 + 4. Position 6 is
    // where "cc" begins, so it goes to the second line at x 0 even when looked up backward.
    editor->getCursorFromOffset(0, 5, cursor, false, false, true);
    EXPECT_EQ(curOf(cursor), (Cur{0, 5, 5 * W + 4}));
    editor->getCursorFromOffset(0, 6, cursor, false, false, true);
    EXPECT_EQ(curOf(cursor), (Cur{H, 6, 0}));
}

// Every position of a wrapped, justified text with tags (positions without an item) and an
// image, either way: the cursor stands where walking its line's items from the left puts it.
TEST_F(TextEditorTest, CursorFromOffsetMatchesAWalkAlongTheLine)
{
    auto editor = makeEditor({"ab [B]cd[/B] ef [IMG=is.icons#tall]gh ij", "", "kl mn op qr"});
    editor->setIsWrapped(true);
    editor->setTextAlignment(CTextWrapper::AlignJustify);
    editor->setWrapWidth(7 * W);
    // The lines are read directly from here on, so the layout has to be up to date before the
    // walk.
    editor->update();
    // Guards the test itself: if the text fitted on one line, the walk would never meet a line
    // change.
    ASSERT_GT(editor->getParagraph(0)->lines.getCount(), 1);
    for (int p = 0; p < editor->getParagraphCount(); ++p) {
        const int length = editor->paragraphs[p].text.getLength();
        // Runs two past either end, so some positions cross into a neighbouring paragraph or get
        // clamped at the text's ends.
        for (int position = -2; position <= length + 2; ++position)
            for (const bool backward : {false, true}) {
                // Resolved on copies for the walk, while the call being tested gets the raw p and
                // position and has to resolve them on its own.
                int paragraph = p;
                int pos = position;
                editor->getTruePosition(paragraph, pos);
                const CParagraph& para = editor->paragraphs[paragraph];
                const CLine* found = nullptr;
                // Ends on the last line that starts at or before pos, so a position that starts a
                // line belongs to that line and not to the end of the one above.
                for (int k = 0; k < para.lines.getCount() && pos >= para.lines[k].startIndex; ++k)
                    found = &para.lines[k];
                ASSERT_NE(found, nullptr);
                const CArray<CCharacter>& items = found->characters;
                double pen = found->x;
                for (int k = 0; k < items.getCount(); ++k) {
                    const bool last = k + 1 == items.getCount();
                    // The condition reads as (!backward || last) ? ... : .... Forward takes the
                    // first item at or after pos. Backward takes the item whose successor starts
                    // beyond pos. They differ inside a tag: in "ab [B]cd", position 4 has no item,
                    // so forward gives the "c" at 6 and backward the space at 2. The last item has
                    // no successor and uses the forward rule.
                    const bool takes = !backward || last ? items[k].textIndex >= pos : items[k + 1].textIndex > pos;
                    if (takes) {
                        // Snaps the position to the item found, and the loop stops before adding
                        // its width, so pen is that item's left edge. If no item is taken, pos
                        // stays as it is and pen ends after the whole line.
                        pos = items[k].textIndex;
                        break;
                    }
                    // Stretched spaces are wider than their glyph, so leaving out spaceExtra would
                    // put every later item of a justified line too far left.
                    pen += items[k].width + (items[k].isSpace ? found->spaceExtra : 0);
                }
                CCursor cursor;
                editor->getCursorFromOffset(p, position, cursor, false, false, backward);
                EXPECT_EQ(curOf(cursor), (Cur{found->top, pos, pen}))
                    << "paragraph " << p << " position " << position << (backward ? " backward" : "");
            }
    }
}

// The distance is signed and counts a paragraph break as one. From 0 in "ab cd" it is 2, to just
// before the space; from the space itself it is 3, to the end of "cd". From the end of the first
// paragraph it is 3: the break and "ef". Backward it stops after a space, so 5 gives -2. At the
// very ends of the text it is still 2 or -2, so the caller has to clamp the position it reaches.
TEST_F(TextEditorTest, WordDistances)
{
    auto editor = makeEditor({"ab cd", "ef gh"});
    const struct {
        int paragraph, pos, direction, expected;
    } cases[] = {
        {0, 0, 1, 2},  {0, 2, 1, 3},  {0, 3, 1, 2},  {0, 5, 1, 3}, {1, 5, 1, 2},
        {0, 5, -1, -2}, {0, 3, -1, -3}, {0, 2, -1, -2}, {1, 0, -1, -3}, {0, 0, -1, -2}, {0, 3, 0, 0},
    };
    for (const auto& c : cases) {
        CCursor cursor;
        editor->getCursorFromOffset(c.paragraph, c.pos, cursor, false, false, false);
        EXPECT_EQ(editor->getNearestSpacePos(cursor, c.direction), c.expected)
            << c.paragraph << ", " << c.pos << " towards " << c.direction;
    }
    // A default cursor stands on no line, so there is nothing to measure from and the distance is
    // 0.
    EXPECT_EQ(editor->getNearestSpacePos(CCursor(), 1), 0);
}

TEST_F(TextEditorTest, AcceptedCharacters)
{
    auto editor = makeEditor({""});
    EXPECT_TRUE(editor->isCharAccepted('x'));
    editor->setAcceptChars(CString("-19"));
    // The accepted set is a table indexed by character code and only as long as its highest code
    // needs: '9' is 57, so 58 entries. Codes outside it, such as -1 and 0x20AC, must be refused
    // without reading the table.
    EXPECT_EQ(editor->acceptChars.getCount(), '9' + 1);
    // The hyphen is a character like the others and forms no range, so '2' is refused although it
    // lies between '1' and '9'.
    const struct {
        int code;
        bool accepted;
    } cases[] = {{'-', true}, {'1', true}, {'9', true}, {'2', false}, {'A', false}, {-1, false}, {0x20AC, false}};
    for (const auto& c : cases)
        EXPECT_EQ(editor->isCharAccepted(c.code), c.accepted) << c.code;
    editor->setAcceptChars(CString());
    EXPECT_TRUE(editor->isCharAccepted(0x20AC));
}

TEST_F(TextEditorTest, FocusBlurAndBlink)
{
    auto editor = makeEditor({"abc"});
    // The first flag selects the whole text: the anchor goes to its start, and the cursor and the
    // moving end to its end.
    editor->handleFocus(true, false);
    EXPECT_TRUE(editor->isCursorShown);
    EXPECT_TRUE(editor->isBlinkHeld);
    EXPECT_EQ(curOf(editor->cursor), (Cur{0, 3, 3 * W}));
    EXPECT_EQ(curOf(editor->selectionEnd), (Cur{0, 3, 3 * W}));
    EXPECT_EQ(curOf(editor->selectionStart), (Cur{0, 0, 0}));

    // The first tick after a focus or a key is skipped; the next ones toggle and redraw.
    owner.redraws.clear();
    editor->handleCursorTimer();
    EXPECT_TRUE(editor->isCursorShown);
    EXPECT_TRUE(owner.redraws.empty());
    editor->handleCursorTimer();
    EXPECT_FALSE(editor->isCursorShown);
    EXPECT_EQ(textOf(owner.redraws), textOf({cursorRect(3 * W, 0)}));
    editor->handleCursorTimer();
    EXPECT_TRUE(editor->isCursorShown);

    bool done = true;
    editor->handleKeyPress(CTextEditor::KeyEscape, false, false, done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(editor->isCancelled);
    // The cancelled mark outlives the key press and is cleared by the next focus.
    editor->handleFocus(false, false);
    EXPECT_FALSE(editor->isCancelled);

    editor->handleBlur();
    EXPECT_FALSE(editor->isCursorShown);
    EXPECT_FALSE(editor->isBlinkHeld);
    EXPECT_EQ(editor->cursor.top, -1);
    EXPECT_EQ(textOf(Rects(editor->selectedArea, editor->selectedArea + 3)), textOf({None, None, None}));

    // A focus that selects everything on release keeps the whole text selected through a click.
    editor->handleFocus(true, true);
    // x = 7 would normally put the anchor at position 1. While the select-all from the focus is
    // pending, neither this press nor the drag to 12 may change the selection. The release ends
    // that state and still leaves the whole text selected.
    editor->handleMousePress(7, 5, false);
    EXPECT_EQ(curOf(editor->selectionStart), (Cur{0, 0, 0}));
    editor->handleMouseMove(12, 5, true);
    EXPECT_EQ(curOf(editor->selectionEnd), (Cur{0, 3, 3 * W}));
    editor->handleMouseRelease(12, 5);
    EXPECT_FALSE(editor->isSelectAllOnRelease);
    EXPECT_EQ(curOf(editor->selectionEnd), (Cur{0, 3, 3 * W}));

    // Read-only: focus selects nothing.
    auto readOnly = makeEditor({"abc"});
    readOnly->isReadOnly = true;
    readOnly->handleFocus(true, true);
    EXPECT_FALSE(readOnly->isSelectAllOnRelease);
    EXPECT_EQ(readOnly->selectionEnd.top, -1);
}

TEST_F(TextEditorTest, SelectParagraphSkipsDisabledOnes)
{
    auto editor = makeEditor({"a", "[N/A]b", "c", "[N/A]d"});
    EXPECT_FALSE(editor->selectParagraph(0)); // not selectable
    editor->isParagraphSelectable = true;
    // The steps build on each other, so their order matters. Choosing the same paragraph again
    // reports no change, and a disabled one leaves the selection where it was. Index 7 lies past
    // the four paragraphs, yet it is taken and kept, and the disabled paragraph 3 does not replace
    // it.
    const struct {
        int index;
        bool changed;
        int selected;
    } steps[] = {{0, true, 0}, {0, false, 0}, {1, false, 0}, {2, true, 2}, {7, true, 7}, {3, false, 7}};
    for (const auto& s : steps) {
        EXPECT_EQ(editor->selectParagraph(s.index), s.changed) << s.index;
        EXPECT_EQ(editor->selectedParagraph, s.selected) << s.index;
    }
    // Written to the field directly, because selectParagraph itself refuses to move to a disabled
    // paragraph.
    editor->selectedParagraph = 1;
    EXPECT_TRUE(editor->selectParagraph(3)); // from a disabled one, a disabled one selects none
    EXPECT_EQ(editor->selectedParagraph, -1);
    // Redraws: the old paragraph before the change, the new one after.
    editor->selectedParagraph = 0;
    owner.redraws.clear();
    editor->selectParagraph(2);
    EXPECT_EQ(textOf(owner.redraws), textOf({paragraphRect(0, H), paragraphRect(2 * H, H)}));
}

TEST_F(TextEditorTest, SnapshotsRestoreCursorsByLineIndex)
{
    auto editor = makeEditor({"ab", "cd"});
    editor->handleMousePress(7, H + 5, false);
    editor->makeUndoSnapshot();
    ASSERT_EQ(editor->history.getCount(), 1);
    // The snapshot records which line the cursor was on, counted over the whole text, because a
    // line's top may differ in the layout it is restored into.
    EXPECT_EQ(editor->history[0].lineIndex, 1);
    EXPECT_EQ(editor->history[0].texts.getCount(), 2);

    // Into a text that lays out no lines the cursor keeps no line.
    CUndoItem item = editor->history[0];
    editor->setIsWrapped(true);
    // Narrower than any glyph, so the wrapped layout has no line at all to put the cursor on.
    editor->setWrapWidth(0.5);
    owner.wholeRedraws = 0;
    editor->restoreHistoryState(item);
    EXPECT_EQ(editor->cursor.top, -1);
    EXPECT_EQ(owner.wholeRedraws, 1);

    // A disabled paragraph comes back disabled.
    auto disabled = makeEditor({"[N/A]x", "y"});
    // The click goes to the second paragraph because a disabled one takes no click and would leave
    // the editor without a cursor.
    disabled->handleMousePress(5, H + 5, false);
    disabled->makeUndoSnapshot();
    // Replaces the paragraph with an enabled one whose text is also "x". Only the disabled flag
    // then tells whether the undo brought the old state back.
    disabled->changeParagraph(0, CString("x"));
    bool done;
    disabled->handleKeyPress(CTextEditor::KeyUndo, true, false, done);
    EXPECT_TRUE(disabled->getParagraph(0)->isDisabled);
    EXPECT_EQ(disabled->getParagraph(0)->text, "x");
}

// Snapshots taken while typing at the end share the typed text, each holding only its own
// part; an edit elsewhere gives the later ones a text of their own.
TEST_F(TextEditorTest, UndoAfterTypingWordsAndAnEditBeforeThem)
{
    auto editor = makeEditor({"ab"});
    editor->handleMousePress(99, 5, false);
    bool done;
    const auto type = [&](const char* text) {
        for (const char* c = text; *c != 0; ++c)
            editor->handleKeyPress(static_cast<unsigned char>(*c), false, false, done);
    };
    const auto text = [&] { return testsupport::str(editor->getParagraph(0)->text); };
    type(" cd ef");
    // Moves the cursor away from the typed run, so the "x" starts an undo step of its own at the
    // front of the text. End does the same for " g".
    editor->handleKeyPress(Key::KeyHome, false, false, done);
    type("x");
    editor->handleKeyPress(Key::KeyEnd, false, false, done);
    type(" g");
    ASSERT_EQ(text(), "xab cd ef g");
    // Before each space, and before the "x" typed after Home.
    ASSERT_EQ(editor->history.getCount(), 4);
    // The newest snapshot comes first. The current text "xab cd ef g" is in none of the four, so
    // the first undo has to keep it for the redo below to reach it.
    for (const char* expected : {"xab cd ef", "ab cd ef", "ab cd", "ab"}) {
        editor->handleKeyPress(Key::KeyUndo, true, false, done);
        EXPECT_EQ(text(), expected);
    }
    editor->handleKeyPress(Key::KeyUndo, true, false, done);
    EXPECT_EQ(text(), "ab");
    // The last text is listed twice because the fifth redo has nothing left and must change
    // nothing, just as the fifth undo above did.
    for (const char* expected : {"ab cd", "ab cd ef", "xab cd ef", "xab cd ef g", "xab cd ef g"}) {
        editor->handleKeyPress(Key::KeyRedo, true, false, done);
        EXPECT_EQ(text(), expected);
    }
}

// Every character a key types goes in, those past the virtual key codes (CJK from U+7F1A, an
// emoji) too; a virtual key and a platform's function key type nothing. An editable text keeps
// what is typed as it is: "[N/A]" is no disabled prefix there and a tag no mark-up, each of its
// characters a glyph of its own on one line.
TEST_F(TextEditorTest, KeysTypeEveryCharacterAndALiteralTextKeepsItsBrackets)
{
    auto editor = makeEditor({""});
    editor->isLiteral = true;
    // Typing needs a cursor on a line, so the empty text is clicked first.
    editor->handleMousePress(0, 5, false);
    editor->handleMouseRelease(0, 5);
    // The two function keys and KeyLast come just before 'x', so the 'x' in the result shows that
    // keys which type nothing do not stop the typing after them.
    const int keys[] = {'[', 'N', '/', 'A', ']', '[', 'B', 'R', ']', 0x8A9E, 0xAC00, 0x1F600,
                        CTextEditor::FunctionKeyFirst + 4, CTextEditor::FunctionKeyLast, CTextEditor::KeyLast, 'x'};
    for (int code : keys) {
        bool done = false;
        editor->handleKeyPress(code, false, false, done);
    }
    const CParagraph* paragraph = editor->getParagraph(0);
    const std::wstring expected = L"[N/A][BR]\u8A9E\uAC00\U0001F600x";
    EXPECT_TRUE(paragraph->text == CString(expected.c_str())) << testsupport::utf8Of(paragraph->text);
    EXPECT_FALSE(paragraph->isDisabled);
    ASSERT_EQ(paragraph->lines.getCount(), 1);
    // Positions count wchar_t units, as the size of the wide string does, so this holds whether
    // the emoji takes one unit or two.
    EXPECT_EQ(editor->cursor.pos, static_cast<int>(expected.size()));

    // Read as mark-up, the same text is a disabled paragraph broken in two.
    auto marked = makeEditor({"[N/A][BR]x"});
    EXPECT_TRUE(marked->getParagraph(0)->isDisabled);
    EXPECT_EQ(marked->getParagraph(0)->lines.getCount(), 2);
}

// A character the window layer says was typed goes in whatever its code: the private-use range
// a platform gives its function keys (a layout's logo letter) and the virtual keys' codes too.
// The same codes as keys, from a sender that does not say, type nothing.
TEST_F(TextEditorTest, ACharacterSaidToBeTypedGoesInWhateverItsCode)
{
    auto editor = makeEditor({""});
    editor->isLiteral = true;
    editor->handleMousePress(0, 5, false);
    editor->handleMouseRelease(0, 5);
    // KeyReturn comes last for a reason: as a key it can split the paragraph, and a U+E000 typed
    // after it would not be in paragraph 0, where the length is checked.
    const int codes[] = {CTextEditor::FunctionKeyFirst, CTextEditor::FunctionKeyFirst + 4, CTextEditor::FunctionKeyLast,
                         0xE000, CTextEditor::KeyReturn};
    for (int code : codes) {
        bool done = false;
        editor->handleKeyPress(code, false, false, done);
        EXPECT_FALSE(done) << code;
    }
    EXPECT_EQ(editor->getParagraph(0)->text.getLength(), 1) << "only U+E000 is read as a character by its code";
    auto typed = makeEditor({""});
    typed->isLiteral = true;
    typed->handleMousePress(0, 5, false);
    typed->handleMouseRelease(0, 5);
    for (int code : codes)
        typed->handleTypedCharacter(code);
    const CParagraph* paragraph = typed->getParagraph(0);
    // Fatal, because the loop below indexes five characters.
    ASSERT_EQ(paragraph->text.getLength(), 5) << testsupport::utf8Of(paragraph->text);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<int>(paragraph->text[i]), codes[i]);
    // Even the code of KeyReturn went in as a character here and broke no line.
    EXPECT_EQ(paragraph->lines.getCount(), 1);
}

TEST_F(TextEditorTest, PasteRedrawsTheWholeViewAndUpdateCursorFollowsARewrap)
{
    auto editor = makeEditor({"abc def"});
    editor->handleMousePress(99, 5, false);
    CClipboard::setText(CString("x"));
    owner.wholeRedraws = 0;
    bool done;
    editor->handleKeyPress(CTextEditor::KeyPaste, true, false, done);
    EXPECT_EQ(owner.wholeRedraws, 1);
    // The click put the cursor at 7, after "abc def", and the pasted "x" moves it to 8.
    EXPECT_EQ(curOf(editor->cursor), (Cur{0, 8, 8 * W}));

    // Wrapped narrower, position 8 moves to the second line.
    editor->setIsWrapped(true);
    editor->setWrapWidth(5 * W);
    editor->update();
    // Puts the cursor on the first line, which no longer holds position 8, so updateCursor has to
    // find the line from the position. "defx" starts at 4, which leaves four glyphs before the
    // cursor and gives x 20 on the second line.
    editor->cursor.top = 0;
    editor->updateCursor();
    EXPECT_EQ(curOf(editor->cursor), (Cur{H, 8, 4 * W}));
}

} // namespace
} // namespace lumo::texttest

namespace lumo::texttest {
namespace {

TEST_F(TextEditorTest, CursorsWithoutALine)
{
    // Centred text taller than its room puts the first line's top at -1: the mark of no line
    // still means no line there.
    auto editor = makeEditor({"a", "b"});
    editor->setTextAlignmentV(CTextWrapper::AlignVCenter);
    // Two lines are 26 high and the room is 24, so centring starts them at (24 - 26) / 2 = -1, the
    // same value as the top of a cursor without a line.
    editor->setAvailableHeight(2 * H - 2);
    ASSERT_EQ(editor->getParagraph(0)->lines[0].top, -1);
    CCursor none;
    EXPECT_EQ(editor->getCursorLine(none), nullptr);
    bool done;
    editor->handleKeyPress('x', false, false, done);
    EXPECT_EQ(editor->getParagraph(0)->text, "a");

    // A cursor left beyond its line's paragraph by changes to the text has no line.
    auto stale = makeEditor({"abcdef"});
    stale->handleMousePress(99, 5, false);
    ASSERT_NE(stale->getCursorLine(stale->cursor), nullptr);
    // Changes the text without moving the cursor, which stays at position 6 of a paragraph now 2
    // long. The Backspace after it must then do nothing, not delete at a position that does not
    // exist.
    stale->changeParagraph(0, CString("ab"));
    EXPECT_EQ(stale->getCursorLine(stale->cursor), nullptr);
    stale->handleKeyPress(CTextEditor::KeyBackspace, false, false, done);
    EXPECT_EQ(stale->getParagraph(0)->text, "ab");

    // A snapshot restored into a layout where its line holds less text keeps its cursor at the
    // end of that line's paragraph.
    CUndoItem item;
    item.cursor = CCursor{0, 9, 45, 45};
    item.lineIndex = 1;
    item.texts.add(CString("abcdefghij"));
    item.texts.add(CString("xy"));
    stale->restoreHistoryState(item);
    EXPECT_EQ(curOf(stale->cursor), (Cur{H, 2, 2 * W}));
    EXPECT_EQ(stale->cursor.preferredX, 45);
}

} // namespace
} // namespace lumo::texttest
