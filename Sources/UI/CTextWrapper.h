#pragma once
// Lays out paragraphs of marked-up text as positioned lines of drawable items: glyphs of the five
// style fonts of a font object and inline images of image sets. It computes layout only.
//
// Mark-up: "[B]", "[I]", "[C1]", "[C2]", "[SUP]" switch a style on and "[/B]" ... "[/SUP]" off
// (switches, not pairs; the state starts off in every paragraph); "[BR]" breaks the line;
// "[IMG=set#image:colour]" places an image. Names are case-sensitive. An unknown name, an image
// whose set is not found and a "[" without "]" are shown as typed.
//
// Layout is lazy: changing a paragraph queues it for wrapping, a setting that affects every line
// asks for a full wrap, spacing only for a positions pass; update() does the pending work and
// every query runs it first. Lines (and pointers to them) live until the next wrap or positions
// pass: hold a line's top, never the line, across an update.
//
// Positions count characters of the displayed text: the active-paragraph prefix and password
// stars included, the disabled prefix not.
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

    // The stored text as shown: password stars, after the active-paragraph prefix ("" for an
    // index out of range); and its length.
    CString getDisplayedText(int index) const;
    int getDisplayedLength(int index) const;

    // False for the separator line and for a disabled item; true otherwise (an empty item too).
    static bool getItemEnabled(const CString& item);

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
    bool isWrapped = false;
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
    // Enters every line under its top; later lines win equal tops.
    void updateLineMap();
    // x (and spaceExtra for a justified line broken at a space with spaceCount spaces left).
    void alignLine(CLine& line, double available, int spaceCount) const;
};

} // namespace lumo
