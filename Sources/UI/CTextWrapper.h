#pragma once
// Lays out paragraphs of marked-up text as positioned lines of drawable items: glyphs of the five
// style fonts of a font object and inline images of image sets. It computes layout only.
//
// Mark-up: "[B]", "[I]", "[C1]", "[C2]", "[SUP]" switch a style on and "[/B]" ... "[/SUP]" off
// (switches, not pairs; the state starts off in every paragraph); "[BR]" breaks the line;
// "[IMG=set#image:colour]" places an image. Names are case-sensitive. An unknown name, an image
// whose set is not found and a "[" without "]" are shown as typed.
//
// A wrapped line breaks at its last space; a word wider than the line (a path, a long number)
// breaks inside it, after its last "/" on the line or else before the character that overflows,
// so that none of it runs out of view. A character wider than the whole line stays, alone.
//
// Layout is lazy: changing a paragraph queues it for wrapping, a setting that affects every line
// asks for a full wrap, spacing only for a positions pass; update() does the pending work and
// every query runs it first. Lines (and pointers to them) live until the next wrap or positions
// pass: hold a line's top, never the line, across an update.
//
// Positions count characters of the displayed text: the active-paragraph prefix and password
// stars included, the disabled prefix not.
//
// What is laid out follows what is looked at: with a layout band set (a text view sets the part
// of the text it shows, and some room around it), only the paragraphs reaching into the band
// have lines; the others are measured (their height, width and line count) and get their lines
// when they come into the band or when something asks for them (getParagraph, the editor's
// lookups). A list of a hundred thousand rows then costs its texts and a few numbers per row,
// not a hundred thousand laid-out lines. Without a band everything is laid out.
#include "CArray.h"
#include "CMap.h"
#include "CParagraph.h"
#include "CString.h"
#include "CStructArray.h"

namespace lumo {

class CFont;
class CFontObject;
class CTextEditorOwner;

class CTextWrapper {
public:
    enum ETextAlignment { AlignCenter = 0, AlignLeft = 1, AlignRight = 2, AlignJustify = 3 };
    enum ETextAlignmentV { AlignVCenter = 0, AlignVTop = 1 };
    enum EFontSlot { SlotBold = 0, SlotBoldItalic = 1, SlotItalic = 2, SlotRegular = 3, SlotSuperscript = 4, SlotCount = 5 };

    using CLine = lumo::CLine;
    using CParagraph = lumo::CParagraph;

    // The band's edges while none is set.
    static constexpr double NoBand = 1e300;

    // A list item beginning with this is shown disabled, without the prefix.
    static CString DisabledPrefix;
    // A list item equal to this is drawn as a rule.
    static CString SeparatorLine;

    // owner may be null (no layout requests); uiScale multiplies every metric, advance and size.
    CTextWrapper(CTextEditorOwner* owner, double uiScale);
    ~CTextWrapper();
    CTextWrapper(const CTextWrapper&) = delete;
    CTextWrapper& operator=(const CTextWrapper&) = delete;

    // ---- Paragraphs ----
    int addParagraph(const CString& text);
    // The index is clamped to 0 .. count. Queued paragraphs stay queued; the active index stays,
    // and the paragraphs it moves between are queued.
    void insertParagraph(int index, const CString& text);
    // False for an index out of range or a text equal to the stored one.
    bool changeParagraph(int index, const CString& text);
    // The stored text with tail appended (cut at the length limit), as changeParagraph of the
    // whole would store it; plain characters after a one-line paragraph are laid out in place,
    // at a cost that does not grow with the text. False when nothing was added.
    bool appendToParagraph(int index, const CString& tail);
    // An index out of range is ignored. As insertParagraph for the queue and the active index.
    void deleteParagraph(int index);
    void clearParagraphs();
    // Runs update; emptyParagraph for an index out of range.
    CParagraph* getParagraph(int index);
    int getParagraphCount() const { return paragraphs.getCount(); }
    // Queues the old and the new paragraph and asks the owner for a layout pass.
    void setActiveParagraph(int index);

    // ---- Settings ----
    // Takes the five style fonts ("regular" where a style is missing) and the line metrics;
    // "Font object is empty." for null.
    long setFontObject(const CFontObject* fontObject);
    // These compare within DoubleEpsilon; a size that is not finite is not taken.
    void setIsWrapped(bool wrapped);
    void setIsElided(bool elided);
    void setElisionRight(double right);
    void setTextAlignment(ETextAlignment alignment);
    void setTextAlignmentV(ETextAlignmentV alignment);
    void setWrapWidth(double width);
    void setAvailableHeight(double height);
    void setLineHeightModifier(double modifier);
    void setParagraphSpacing(double spacing);
    void requireFullUpdate() { isFullUpdateRequired = true; }

    // ---- Layout ----
    void update();
    void getTextSize(double& width, double& height);

    // ---- What is laid out ----
    // From the next update, paragraphs reaching into [top, bottom) of the text (pixels from its
    // top, as line tops count) are laid out and those laid out elsewhere lose their lines. A
    // text whose lines could run upwards (a negative paragraph spacing or line height modifier)
    // is laid out whole whatever the band.
    void setLayoutBand(double top, double bottom);
    // Every paragraph laid out again, as without a band.
    void clearLayoutBand();
    // The paragraph's lines, laid out now when they are not; runs update first.
    void ensureLaidOut(int index);
    // The lines at and just above y (the paragraph there and the one before it).
    void ensureLaidOutAt(double y);
    // Line k of the whole text, laid out; null out of range. Runs update first.
    CLine* getLineByIndex(int k);
    // The line's place in the whole text; -1 for null.
    int getLineIndex(const CLine* line) const;
    int getLineCount() const { return totalLineCount; }
    int getLaidOutParagraphCount() const { return laidOut.getCount(); }

    // The stored text as shown: password stars, after the active-paragraph prefix ("" for an
    // index out of range); and its length.
    CString getDisplayedText(int index) const;
    int getDisplayedLength(int index) const;

    // False for the separator line and for a disabled item; true otherwise (an empty item too).
    static bool getItemEnabled(const CString& item);
    // Whether a text given to a paragraph marks it disabled (never in literal text).
    bool isDisabledText(const CString& text) const;
    // A paragraph's length as maxParagraphLength counts it: the characters the user reads, so
    // that a name typed up to a name editor's limit is kept whole by the row that shows it. A
    // shown text's marks after "[" (shownname) take no place; in literal text every character does.
    int limitedLength(const CString& text) const;
    // The start of text that holds count characters as limitedLength counts them.
    CString firstCharacters(const CString& text, int count) const;

    double borderLeft = 0;
    double borderRight = 0;
    double borderTop = 0;
    double borderBottom = 0;
    CMap<double, CLine*> lineMap; // line top to line, rebuilt by every positions pass
    int maxParagraphLength = 0;   // 0: no limit
    CTextEditorOwner* owner;
    int activeParagraph = -1;
    CString activeParagraphPrefix; // whoever changes it queues the active paragraph
    double availableHeight = 0;
    CParagraph emptyParagraph;
    CFont* fonts[SlotCount] = {};
    bool isPositionUpdateRequired = false;
    bool allowNoParagraphs = false;
    bool isPassword = false;
    // Text someone types: its "[" and "[N/A]" are characters, not mark-up, so that it shows and
    // is kept as typed. The active-paragraph prefix keeps its mark-up.
    bool isLiteral = false;
    bool isWrapped = false;
    // An unwrapped line wider than the room ends in "..." where it reaches it, its start kept:
    // a row is never cut where no one can see it. The text's width stays the lines' whole width.
    bool isElided = false;
    // Where the owner's view stops showing the text, from the text's left edge (a scroll bar or
    // an ancestor may hide its right part); an elided line ends inside it too.
    double elisionRight = NoBand;
    double lineHeightModifier = 0;
    double ascent = 0;
    double descent = 0;
    double capHeight = 0;
    bool isFullUpdateRequired = false;
    double paragraphSpacing = 0;
    CStructArray<CParagraph> paragraphs;
    double uiScale;
    ETextAlignment textAlignment = AlignCenter;
    ETextAlignmentV textAlignmentV = AlignVTop;
    double textHeight = 0;
    double textWidth = 0;
    CArray<int> paragraphsToWrap; // in order of queuing, duplicates allowed
    double wrapWidth = 0;
    unsigned textRevision = 0; // rises with every change of the paragraphs' texts
    double layoutBandTop = -NoBand;
    double layoutBandBottom = NoBand;
    bool isLayoutBandChanged = false;
    CArray<int> laidOut;      // indexes of the paragraphs with lines, ascending
    int totalLineCount = 0;   // of the whole text, from the last positions pass
    double centringOffset = 0; // what vertical centring added to every top in that pass

protected:
    // Appends with room to spare: a text grown a key at a time is not copied at every key.
    static void appendText(CString& text, const CString& tail);
    void assignParagraphText(int index, const CString& text);
    void wrapParagraph(int index);
    void getFontParams(const CFont* font, double& fontAscent, double& fontDescent, double& fontCapHeight) const;

private:
    class CLineBuilder;
    void queueParagraph(int index);
    void renumberLinesFrom(int index);
    void updatePositions();
    // Enters every laid-out line under its top; later lines win equal tops.
    void updateLineMap();
    // Whether the band decides what is laid out (see setLayoutBand).
    bool isLayoutBounded() const;
    // Wraps a queued paragraph: laid out again when it has lines or nothing is bounded, else
    // measured only.
    void refreshParagraph(int index, bool bounded);
    // The lines of wrapParagraph without asking for a positions pass; keeps the extent.
    void layOutLines(int index);
    // The extent alone: plain text is measured glyph by glyph, anything else laid out and let go.
    void measureParagraph(int index);
    // Plain glyphs of the regular style on one line: its width; false for mark-up, a line
    // break, or a wrapped line it would overflow.
    bool measurePlain(const CString& shown, double available, double& width) const;
    void dropLines(int index);
    void markLaidOut(int index);
    // The band's paragraphs laid out, the others let go (when the band changed), every laid-out
    // line placed and linked.
    void followLayoutBand(bool bounded, bool trim);
    // Line tops of a laid-out paragraph from its start.
    void placeLines(int index);
    // prev and next across the laid-out paragraphs, and the line map.
    void relinkLines();
    // The last paragraph whose top is at or above y (0 when none is).
    int findParagraphAtY(double y) const;
    // x (and spaceExtra for a justified line broken at a space with spaceCount spaces left).
    void alignLine(CLine& line, double available, int spaceCount) const;
};

} // namespace lumo
