/*
 * Turns paragraphs of marked-up text into lines of positioned glyphs and images, and keeps those
 * lines findable by their tops. Setters and text edits mostly store the new value and raise a flag
 * or queue a paragraph; update() later does the work. It wraps or merely measures the paragraphs
 * concerned, stacks them, then lays out those inside the layout band and links their lines.
 * CLineBuilder does the reading and breaking for one paragraph. Measured and laid-out sizes must
 * agree, because positions are computed from sizes alone, before the lines need to exist.
 */
#include "CTextWrapper.h"

#include "CFont.h"
#include "CFontObject.h"
#include "CImageSetObject.h"
#include "CTextEditorOwner.h"
#include "CViewArea.h"
#include "DoubleEpsilon.h"
#include "ErrorCodes.h"
#include "ShownName.h"
#include "StaticInitOrder.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CTextWrapper")

namespace lumo {

// Outside literal mode, text beginning with this is stored without it and with isDisabled set. A
// prefix is stripped once: a second one directly after it stays as text.
LUMO_STATIC_ORDER(LUMO_ORDER_TEXT_WRAPPER) CString CTextWrapper::DisabledPrefix("[N/A]");
// A paragraph shown as exactly this starts its line at height zero instead of the font's height,
// so the image alone gives the line its height. findImageTag reads it as set "is.button", image
// "HR" and colour "Action", the pair that makes a rule.
LUMO_STATIC_ORDER(LUMO_ORDER_TEXT_WRAPPER) CString CTextWrapper::SeparatorLine("[IMG=is.button#HR:Action]");

namespace {

// The flags are independent and are not counted: after two [B] tags a single [/B] ends the bold.
// The struct is small and copied by value into each snapshot, so that a line break can go back to
// an earlier style.
struct CStyle {
    bool bold = false;
    bool italic = false;
    bool colour1 = false;
    bool colour2 = false;
    bool superscript = false;

    // Superscript wins over bold and italic: its slot has no bold or italic variant, so
    // "[B][SUP]2" is drawn in the plain superscript font.
    int fontSlot() const
    {
        if (superscript)
            return CTextWrapper::SlotSuperscript;
        if (bold)
            return italic ? CTextWrapper::SlotBoldItalic : CTextWrapper::SlotBold;
        return italic ? CTextWrapper::SlotItalic : CTextWrapper::SlotRegular;
    }
    // The second colour wins while both are on, so closing C2 inside C1 returns to slot 1. The
    // slots run from 0 to 2, and summariseItems uses them as bit positions.
    int colourSlot() const { return colour2 ? 2 : colour1 ? 1 : 0; }
};

// A style tag's name switches one flag on or off; false for any other name.
bool applyStyleTag(const CString& name, CStyle& style)
{
    // Each entry names a flag through a pointer to member, so a new style needs a flag in CStyle
    // and two rows here, one for opening and one for closing.
    static const struct {
        const char* name;
        bool CStyle::*flag;
        bool on;
    } Tags[] = {
        {"B", &CStyle::bold, true},           {"/B", &CStyle::bold, false},
        {"I", &CStyle::italic, true},         {"/I", &CStyle::italic, false},
        {"C1", &CStyle::colour1, true},       {"/C1", &CStyle::colour1, false},
        {"C2", &CStyle::colour2, true},       {"/C2", &CStyle::colour2, false},
        {"SUP", &CStyle::superscript, true},  {"/SUP", &CStyle::superscript, false},
    };
    for (const auto& tag : Tags)
        if (name == tag.name) {
            style.*tag.flag = tag.on;
            return true;
        }
    return false;
}

struct CImageTag {
    CImage* image = nullptr;
    CString colour;
    bool isRule = false;
};

// "IMG=set#image:colour" after the prefix; false when the set gives no image.
bool findImageTag(const CString& name, CImageTag& out)
{
    static const CString Prefix("IMG=");
    if (!name.isBeginningEqual("IMG="))
        return false;
    CStructArray<CString> pieces;
    // For "IMG=is.button#HR:Action" the text after the prefix splits at ':' into "is.button#HR"
    // and "Action", and the first piece splits at '#' into the set and the image name. Without a
    // '#' the image name is empty.
    name.substr(Prefix.getLength()).split(pieces, ':', true, true);
    if (pieces.isEmpty())
        return false;
    CStructArray<CString> reference;
    pieces[0].split(reference, '#', true, true);
    const CString setPath = reference.isEmpty() ? CString() : reference[0];
    const CString imageName = reference.getCount() > 1 ? reference[1] : CString();
    out.image = CImageSetObject::findImage(setPath, imageName, true);
    // On false the caller falls back to placing the "[" as an ordinary character, so a tag with an
    // unknown image shows up as its own text.
    if (out.image == nullptr)
        return false;
    out.colour = pieces.getCount() > 1 ? pieces[1] : CString();
    out.isRule = setPath == "is.button" && imageName == "HR";
    return true;
}

// Null means that there is nothing to draw, either because there is no image or because it has no
// layer. Characters for which this is null take no room and are left out of the line's items.
const CImageLayerData* firstLayerOf(const CImage* image)
{
    const CImageLayer* layer = image != nullptr ? image->getFirstLayer() : nullptr;
    return layer != nullptr ? &layer->primary : nullptr;
}

// The line's advances and colour bits for its items from `from` on, those before it kept; the
// spaces' extra must be final.
void summariseItems(CLine& line, int from)
{
    // advances holds one entry more than there are characters: widths 5 and 7 give 0, 5, 12. A
    // start at 0 rebuilds it. A later start relies on the entries up to `from` being there
    // already, as each new sum builds on the one before.
    if (from == 0) {
        line.advances.clear();
        line.advances.add(0.0);
        line.colourSlots = 0;
        line.namedColours = false;
    }
    for (int k = from; k < line.characters.getCount(); ++k) {
        const CCharacter& c = line.characters[k];
        line.advances.add(line.advances[k] + (c.width + (c.isSpace ? line.spaceExtra : 0)));
        if (c.image == nullptr)
            continue;
        // An item with its own colour name sets the flag; the others set the bit of their slot, so
        // a line using slots 0 and 2 ends with 1 | 4 = 5.
        if (c.colourNameIndex != -1)
            line.namedColours = true;
        else if (c.image->getLayerCount() > 0)
            line.colourSlots |= 1 << c.colourSlot;
    }
}

} // namespace

// Reads one paragraph's displayed text into lines (the wrapping steps of wrapParagraph).
class CTextWrapper::CLineBuilder {
public:
    // The wrapper, the paragraph and the text are held by reference and must outlive the builder.
    // `shown` is the displayed text for run(), prefix and masking included, but just the added
    // tail for appendInPlace.
    CLineBuilder(CTextWrapper& wrapper, CParagraph& paragraph, int index, const CString& shown, double available)
        : w(wrapper), p(paragraph), index(index), s(shown), available(available)
    {
    }

    void run()
    {
        const int length = s.getLength();
        resetLine(0, !w.isLiteral && s == SeparatorLine);
        // The loop runs once more at i == length to close the last line. Text ending in a line
        // break therefore gets an empty line after it: "a\n" gives two lines.
        while (i <= length) {
            if (i == length) {
                endLine();
                break;
            }
            const int code = s[i];
            // Where the line stands before this character: a word wider than the line breaks here
            // when nothing better is found.
            beforeItem = takeSnapshot(i);
            // The snapshot is taken before the space itself, so a break here gives the line the
            // width it had without the space.
            if (code == ' ') {
                ++spaceCount;
                snapshot = beforeItem;
            }
            CCharacter item;
            item.textIndex = i;
            item.colourSlot = style.colourSlot();
            int next = i + 1;
            bool isImage = false;
            // In literal text a "[" is mark-up only within the active-paragraph prefix. Elsewhere,
            // a "[" with no "]" after it, or with an unknown name between them, falls through and
            // is placed as a glyph.
            if (code == '[' && (!w.isLiteral || i < prefixLength)) {
                const int close = s.findChar(']', i + 1);
                if (close > i) {
                    const CString name = s.substr(i + 1, close - i - 1);
                    CImageTag tag;
                    if (name == "BR") {
                        endLine();
                        resetLine(close + 1, false);
                        i = close + 1;
                        continue;
                    }
                    if (applyStyleTag(name, style)) {
                        runWidth = pen;
                        i = close + 1;
                        continue;
                    }
                    if (findImageTag(name, tag)) {
                        placeImage(item, tag);
                        isImage = true;
                        next = close + 1;
                    }
                }
            }
            if (!isImage) {
                if (code == '\n') {
                    endLine();
                    resetLine(i + 1, false);
                    i = i + 1;
                    continue;
                }
                placeGlyph(item, code);
            }
            // A character without a layer is skipped without becoming an item, so an item's
            // position in the line can differ from its offset in the text. textIndex keeps the
            // true offset.
            const CImageLayerData* layer = firstLayerOf(item.image);
            if (layer == nullptr) {
                runWidth = pen;
                i = next;
                continue;
            }
            pen += item.width;
            runWidth = pen + 1;
            // With a width of 50 and characters 10 wide, "abcd efg" overflows at "e" (60).
            // breakAtSpace cuts the line to "abcd" and reading resumes at "e". Both break methods
            // set i themselves, hence the bare continue. When both refuse, the item is added
            // although it overflows, which guarantees progress.
            if (w.isWrapped && pen > available && (breakAtSpace(item.isSpace) || breakInWord()))
                continue;
            items.add(item);
            if (code == '/' && !isImage && items.getCount() >= 2) {
                // After a slash: where a path breaks best when it has no space.
                afterSlash = takeSnapshot(i);
                afterSlash.itemCount = items.getCount();
            }
            i = next;
        }
    }

    // Lays plain characters added at the end of a one-line paragraph onto that line, in place, as
    // reading the whole longer text would, so that typing at the end costs the same however long
    // the line is: nothing here reads the text already there. False, with nothing changed,
    // wherever that reading could differ: lines not read yet, more than one line, a prefix or
    // masking, mark-up anywhere (a new character could close a tag), a line break, a character
    // that would overflow a wrapped line, or metrics changed since the line was read.
    static bool appendInPlace(CTextWrapper& w, int index, const CString& tail)
    {
        CParagraph& p = w.paragraphs[index];
        const int from = p.text.getLength();
        const int count = tail.getLength();
        // An elided line is refused because more text may change where its dots go, and an empty
        // paragraph because its line was made without reading. A queued paragraph is refused
        // because its lines may not match its text yet.
        if (w.isFullUpdateRequired || w.isPassword || w.isElided || index == w.activeParagraph || p.isDisabled ||
            from == 0 || count == 0 || p.holdsBracket || p.lines.getCount() != 1 ||
            w.paragraphsToWrap.find(index) >= 0)
            return false;
        CLine& line = p.lines[0];
        // The line must have been built with the present font metrics, and advances must have its
        // extra entry, because summariseItems continues from the last sum instead of starting
        // again.
        if (line.height != w.ascent + w.descent + w.lineHeightModifier || line.contentShift != 0 ||
            (!line.characters.isEmpty() && line.characters[0].baseline != w.ascent) ||
            line.advances.getCount() != line.characters.getCount() + 1)
            return false;
        const double available = w.wrapWidth - w.borderLeft - w.borderRight;
        // Without mark-up the line holds plain glyphs in the regular style, and its width is the
        // pen where the reading stopped.
        CLineBuilder builder(w, p, index, tail, available);
        double pen = line.width;
        CArray<CCharacter> added;
        for (int i = 0; i < count; ++i) {
            const int code = tail[i];
            if (code == '\n' || code == '[')
                return false;
            CCharacter item;
            item.textIndex = from + i;
            item.colourSlot = builder.style.colourSlot();
            builder.placeGlyph(item, code);
            if (firstLayerOf(item.image) == nullptr)
                continue;
            pen += item.width;
            if (w.isWrapped && pen > available)
                return false;
            // New items are gathered apart and joined to the line once the whole tail has passed,
            // so a refusal halfway leaves the paragraph untouched.
            added.add(item);
        }
        const int first = line.characters.getCount();
        for (const CCharacter& item : added)
            line.characters.add(item);
        // Summed from the first new item on. The extra for spaces cannot change here: alignLine is
        // called below with no spaces to stretch.
        summariseItems(line, first);
        line.width = pen;
        line.wholeWidth = pen;
        p.width = pen;
        w.alignLine(line, available, 0);
        appendText(p.text, tail);
        ++w.textRevision;
        // The text's width follows the line's.
        w.isPositionUpdateRequired = true;
        return true;
    }

private:
    // The state of the line at a possible break. pos is the text index it was taken at, with -1
    // for no such place yet; an itemCount of -1 means that no item is to be cut.
    struct CSnapshot {
        int pos = -1;
        double lineHeight = 0;
        double contentShift = 0;
        double runWidth = 0;
        double pen = 0;
        // Re-reading from the space must see the styles and colour names as they were there.
        CStyle style;
        // A count is enough, since names are added at the end: restore() cuts the list back to it,
        // and images read again on the next line add their names anew.
        int colourNames = 0;
        // The line's items up to the break (a break inside a word keeps them all).
        int itemCount = -1;
    };

    CSnapshot takeSnapshot(int pos) const
    {
        return {pos, lineHeight, contentShift, runWidth, pen, style, p.colourNames.getCount(), -1};
    }

    // The line's measures, style and colour names back to where the snapshot was taken.
    void restore(const CSnapshot& at)
    {
        lineHeight = at.lineHeight;
        contentShift = at.contentShift;
        runWidth = at.runWidth;
        pen = at.pen;
        style = at.style;
        p.colourNames.setItemCount(at.colourNames);
    }

    // Clears what belongs to one line. The style is left alone, so bold that is open at a break
    // goes on in the next line. The reading position is not moved either; callers set i
    // themselves.
    void resetLine(int startAt, bool separator)
    {
        pen = 0;
        runWidth = 0;
        lineHeight = separator ? 0 : w.ascent + w.descent;
        contentShift = 0;
        spaceCount = 0;
        rule = false;
        start = startAt;
        snapshot = CSnapshot();
        afterSlash = CSnapshot();
        items.clear();
    }

    void placeImage(CCharacter& item, const CImageTag& tag)
    {
        item.image = tag.image;
        item.isGlyph = false;
        const CImageLayerData* layer = firstLayerOf(tag.image);
        const double height = layer != nullptr ? layer->getDrawHeight(w.uiScale) : 0;
        // Centres the image on the middle of the capital letters. With ascent 12, capHeight 8 and
        // an image 20 high, baseline is 12 - 14 = -2. If the image is also taller than the line so
        // far, the line grows to 20 and contentShift becomes 2.
        item.baseline = w.ascent - (w.capHeight + height) / 2;
        if (height > lineHeight) {
            lineHeight = height;
            contentShift = (w.capHeight + height) / 2 - w.ascent;
        }
        if (!tag.colour.isEmpty()) {
            // The index is read before the name is added, so it points at the new entry. The list
            // belongs to the paragraph, not the line, and indexes go on counting across line
            // breaks.
            item.colourNameIndex = p.colourNames.getCount();
            p.colourNames.add(tag.colour);
            item.usesTextColour = false;
        }
        // Once a rule is placed, the items after it on the same line are marked as rule items too,
        // and images among them get no width. resetLine ends this.
        if (tag.isRule)
            rule = true;
        item.isRule = rule;
        item.width = layer == nullptr || rule ? 0 : layer->getDrawWidth(w.uiScale);
    }

    void placeGlyph(CCharacter& item, int code)
    {
        const CFont* font = w.fonts[style.fontSlot()];
        if (font != nullptr)
            item.image = font->shownGlyph(code);
        item.isSpace = code == ' ';
        item.isRule = rule;
        item.baseline = style.superscript ? w.ascent - w.capHeight / 2 : w.ascent;
        const CImageLayerData* layer = firstLayerOf(item.image);
        // Widths are rounded to whole pixels per glyph: an advance of 15 at layer scale 2 and
        // uiScale 1 is 7.5 and becomes 8. measurePlain must use the same formula, or measured
        // widths would differ from laid-out ones.
        if (layer != nullptr && layer->scale > 0)
            item.width = std::round(layer->advance * w.uiScale / layer->scale);
    }

    // An overflowing line goes back to its last space (the current item when it is one, never
    // the line's first item); false for an overlong word, which stays.
    bool breakAtSpace(bool currentIsSpace)
    {
        // An index into items. A current space is not in items yet, so everything gathered stays
        // on the line. Otherwise the search runs backwards and stops before item 0, since a break
        // there would leave an empty line.
        int breakAt = -1;
        if (currentIsSpace)
            breakAt = items.getCount();
        else
            for (int k = items.getCount() - 1; k >= 1 && breakAt < 0; --k)
                if (items[k].isSpace)
                    breakAt = k;
        if (breakAt < 0 || snapshot.pos < 0)
            return false;
        items.setItemCount(breakAt);
        restore(snapshot);
        // The space broken at is on neither line: it is cut from the items, uncounted here so that
        // justifying does not share room out to it, and skipped by resuming one past it.
        --spaceCount;
        const int resume = snapshot.pos + 1;
        endLine(EEnd::AtSpace);
        resetLine(resume, false);
        i = resume;
        return true;
    }

    // An overflowing line without a space to break at (a path, a long number) breaks inside its
    // word rather than run out of its view: after its last slash that is not its first item, else
    // before the character that overflowed. False when that character is the line's first: a
    // line holds at least one.
    bool breakInWord()
    {
        // Without this an overflowing first character would be read again forever. The caller adds
        // it to the line instead.
        if (items.isEmpty())
            return false;
        // With a width of 50 and characters 10 wide, "ab/cdef" overflows at "e"; the snapshot
        // after the slash holds 3 items, so the line is "ab/" and reading resumes at "c". "abcdef"
        // has no slash: it keeps five letters and resumes at "f".
        const CSnapshot& at = afterSlash.pos >= 0 ? afterSlash : beforeItem;
        if (at.itemCount >= 0)
            items.setItemCount(at.itemCount);
        restore(at);
        // The slash stays on this line; the character that overflowed is read again on the next.
        const int resume = at.itemCount >= 0 ? at.pos + 1 : at.pos;
        endLine(EEnd::InWord);
        resetLine(resume, false);
        i = resume;
        return true;
    }

    // Says why a line ended. Lines broken at a space are the ones stretched when justifying; the
    // last line of a paragraph and lines broken inside a word keep their natural spacing.
    enum class EEnd { AtLineBreak, AtSpace, InWord };

    void endLine(EEnd end = EEnd::AtLineBreak)
    {
        const bool brokenAtSpace = end == EEnd::AtSpace;
        // A line break is an item without an image: the running width drops to the pen.
        if (end == EEnd::AtLineBreak)
            runWidth = pen;
        CLine& line = p.lines.add();
        line.characters = items;
        line.height = lineHeight + w.lineHeightModifier;
        line.startIndex = start;
        line.paragraph = index;
        line.contentShift = contentShift;
        // After a drawn item runWidth is one more than the pen, so a line broken by wrapping is a
        // unit wider than its glyphs: "abcd" at 10 each gives 41. A line ended by a line break
        // gives exactly 40.
        line.width = std::fmax(runWidth, pen);
        // Kept before any elision, so the paragraph's width still reports the whole text when the
        // line itself is cut down to dots.
        line.wholeWidth = line.width;
        bool holdsRule = false;
        for (const CCharacter& c : items)
            holdsRule = holdsRule || c.isRule;
        const double room = std::fmin(available, w.elisionRight - w.borderLeft);
        if (w.isElided && !w.isWrapped && !holdsRule && room > 0 && line.width > room)
            elide(line, room);
        if (!holdsRule)
            w.alignLine(line, available, brokenAtSpace ? spaceCount : 0);
        // Comes after alignLine, because justifying sets spaceExtra and the advances include it.
        summariseItems(line, 0);
    }

    // The line's items up to where they and "..." (in the regular style) fit the room, then the
    // dots, standing at the first item dropped. Blanks before the dots go: the dots follow the
    // last letter kept.
    void elide(CLine& line, double room)
    {
        const CFont* font = w.fonts[SlotRegular];
        CCharacter dot;
        if (font != nullptr && '.' < font->getImageCount())
            dot.image = font->getImage('.');
        const CImageLayerData* layer = firstLayerOf(dot.image);
        // Without a drawable dot the line stays whole and runs past its room.
        if (layer == nullptr || layer->scale <= 0)
            return;
        dot.width = std::round(layer->advance * w.uiScale / layer->scale);
        dot.baseline = w.ascent;
        // With room 50, dots 3 wide and letters 10 wide, 9 is set aside and four letters fit (40 +
        // 9 = 49). In a very narrow room no letter is kept, but the three dots are still placed.
        const double dots = 3 * dot.width;
        int kept = 0;
        double pen = 0;
        while (kept < line.characters.getCount() && pen + line.characters[kept].width + dots <= room)
            pen += line.characters[kept++].width;
        while (kept > 0 && line.characters[kept - 1].isSpace)
            pen -= line.characters[--kept].width;
        dot.textIndex = kept < line.characters.getCount() ? line.characters[kept].textIndex : s.getLength();
        line.characters.setItemCount(kept);
        for (int k = 0; k < 3; ++k)
            line.characters.add(dot);
        line.width = pen + dots;
    }

    CTextWrapper& w;
    CParagraph& p;
    const int index;
    const CString& s;
    const double available;

    CStyle style;
    double pen = 0;
    // The line's width for a break at this point: the pen plus one after a drawn item, and the pen
    // itself after a style tag or a character with no layer.
    double runWidth = 0;
    double lineHeight = 0;
    double contentShift = 0;
    int spaceCount = 0;
    bool rule = false;
    int start = 0;
    // State just before the latest space of this line, used by breakAtSpace.
    CSnapshot snapshot;
    // State before the character being read, the last resort of breakInWord. It is taken anew for
    // each character, so resetLine does not need to clear it.
    CSnapshot beforeItem;
    CSnapshot afterSlash;
    CArray<CCharacter> items;
    int i = 0; // reading position
    // The active-paragraph prefix's part of s: product mark-up even in literal text.
    const int prefixLength = index == w.activeParagraph ? w.activeParagraphPrefix.getLength() : 0;
};

CTextWrapper::CTextWrapper(CTextEditorOwner* owner, double uiScale) : owner(owner), uiScale(uiScale) {}

CTextWrapper::~CTextWrapper() = default;

// A string grown one key at a time would otherwise be copied into a block only a little larger
// at every few keys: its room doubles instead.
void CTextWrapper::appendText(CString& text, const CString& tail)
{
    const int length = text.getLength();
    const int needed = length + tail.getLength();
    // The capacity is compared in bytes. If either string is wide, four bytes per character are
    // assumed for the joined text. With 100 characters and one more to add, a block that is too
    // small is grown for 202, and the length is then set back to 100.
    const int bytesPerChar = text.isWideChar() || tail.isWideChar() ? 4 : 1;
    if ((needed + 1) * bytesPerChar > text.getCapacity()) {
        text.setLength(2 * needed, true);
        text.setLength(length, true);
    }
    text += tail;
}

bool CTextWrapper::isDisabledText(const CString& text) const
{
    return !isLiteral && text.find(DisabledPrefix) == 0;
}

// Judges the raw text of an item, before any paragraph is made from it, and unlike isDisabledText
// takes no account of literal mode.
bool CTextWrapper::getItemEnabled(const CString& item)
{
    if (item == SeparatorLine)
        return false;
    return item.find(DisabledPrefix) != 0;
}

// ---- Paragraphs ----

int CTextWrapper::addParagraph(const CString& text)
{
    paragraphs.add();
    const int index = paragraphs.getCount() - 1;
    assignParagraphText(index, text);
    return index;
}

void CTextWrapper::insertParagraph(int index, const CString& text)
{
    const int count = paragraphs.getCount();
    // Indexes outside the list are clamped: with 3 paragraphs, 9 inserts at the end and -2 at the
    // front. The queue and the laid-out list are shifted next, before the new paragraph queues
    // itself, so that its own entry is not moved.
    index = index < 0 ? 0 : index > count ? count : index;
    // Queued paragraphs after the gap keep their place in the queue.
    for (int& queued : paragraphsToWrap)
        if (queued >= index)
            ++queued;
    for (int& laid : laidOut)
        if (laid >= index)
            ++laid;
    paragraphs.insert(index);
    assignParagraphText(index, text);
    // The active index stays: the paragraphs it moves between show the prefix differently now.
    if (index <= activeParagraph) {
        queueParagraph(activeParagraph);
        queueParagraph(activeParagraph + 1);
    }
    renumberLinesFrom(index + 1);
    isPositionUpdateRequired = true;
}

// Length as maxParagraphLength counts it. It must count in the same way as firstCharacters cuts,
// or text could be found too long and still be too long after the cut.
int CTextWrapper::limitedLength(const CString& text) const
{
    return isLiteral ? text.getLength() : shownname::typedLength(text);
}

CString CTextWrapper::firstCharacters(const CString& text, int count) const
{
    return isLiteral ? text.substr(0, count) : shownname::firstTyped(text, count);
}

bool CTextWrapper::changeParagraph(int index, const CString& text)
{
    if (index < 0 || index >= paragraphs.getCount())
        return false;
    // Compared as it would be stored, so that dropping the disabled prefix is a change.
    const CParagraph& paragraph = paragraphs[index];
    const bool disabled = isDisabledText(text);
    CString stored = disabled ? text.substr(DisabledPrefix.getLength()) : text;
    if (maxParagraphLength > 0 && limitedLength(stored) > maxParagraphLength)
        stored = firstCharacters(stored, maxParagraphLength);
    if (stored == paragraph.text && disabled == paragraph.isDisabled)
        return false;
    const int length = paragraph.text.getLength();
    // Typing at the end takes this path: "ab" changed to "abc" passes only "c" on. A paragraph
    // that was disabled until now also gets here, but appendInPlace refuses it and it is assigned
    // in full below.
    if (!disabled && stored.getLength() > length && stored.substr(0, length) == paragraph.text &&
        CLineBuilder::appendInPlace(*this, index, stored.substr(length)))
        return true;
    // The text is passed as it came in, since assignParagraphText strips the prefix and applies
    // the length limit itself.
    assignParagraphText(index, text);
    return true;
}

bool CTextWrapper::appendToParagraph(int index, const CString& tail)
{
    if (index < 0 || index >= paragraphs.getCount() || tail.isEmpty())
        return false;
    const CParagraph& paragraph = paragraphs[index];
    // Without a limit the room is simply the tail's length, which is not zero here. With limit 10,
    // 8 characters present and "abcd" added in literal mode, the part kept is "ab".
    const int room = maxParagraphLength > 0 ? maxParagraphLength - limitedLength(paragraph.text) : tail.getLength();
    if (room <= 0)
        return false;
    // Cut as the whole is, so that a mark the tail begins with stays with the "[" before it.
    const CString part = maxParagraphLength > 0
                             ? firstCharacters(paragraph.text + tail, maxParagraphLength).substr(paragraph.text.getLength())
                             : tail;
    if (part.isEmpty())
        return false;
    if (CLineBuilder::appendInPlace(*this, index, part))
        return true;
    // The stored text lacks the disabled prefix, so it is put back first; without it the append
    // would enable the paragraph.
    return changeParagraph(index, (paragraph.isDisabled ? DisabledPrefix + paragraph.text : paragraph.text) + part);
}

void CTextWrapper::deleteParagraph(int index)
{
    if (index < 0 || index >= paragraphs.getCount())
        return;
    paragraphs.erase(index);
    ++textRevision;
    // Walked from the end, so that erasing an entry does not make the loop skip the next one.
    // Indexes above the deleted paragraph move down by one, here and in laidOut.
    for (int k = paragraphsToWrap.getCount() - 1; k >= 0; --k) {
        if (paragraphsToWrap[k] == index)
            paragraphsToWrap.erase(k);
        else if (paragraphsToWrap[k] > index)
            --paragraphsToWrap[k];
    }
    for (int k = laidOut.getCount() - 1; k >= 0; --k) {
        if (laidOut[k] == index)
            laidOut.erase(k);
        else if (laidOut[k] > index)
            --laidOut[k];
    }
    // The active index stays while the paragraphs move under it. With 2 active and 0 deleted, the
    // old paragraph 2 is now 1 and loses the prefix, while the one now at 2 gains it.
    if (index <= activeParagraph) {
        queueParagraph(activeParagraph - 1);
        queueParagraph(activeParagraph);
    }
    renumberLinesFrom(index);
    isPositionUpdateRequired = true;
}

void CTextWrapper::clearParagraphs()
{
    paragraphs.clear();
    ++textRevision;
    paragraphsToWrap.clear();
    laidOut.clear();
    lineMap.clear();
    isFullUpdateRequired = true;
    isPositionUpdateRequired = true;
}

// Returns a shared empty paragraph instead of null for an index out of range. update() comes first
// because it may add the one empty paragraph that makes index 0 valid.
CParagraph* CTextWrapper::getParagraph(int index)
{
    update();
    if (index < 0 || index >= paragraphs.getCount())
        return &emptyParagraph;
    ensureLaidOut(index);
    return &paragraphs[index];
}

void CTextWrapper::setActiveParagraph(int index)
{
    if (index == activeParagraph)
        return;
    // Both the old and the new active paragraph change their displayed text. An index of -1 or
    // past the end may be queued here; refreshParagraph ignores it.
    queueParagraph(activeParagraph);
    queueParagraph(index);
    activeParagraph = index;
    CViewArea* area = owner != nullptr ? owner->getTextLayoutArea() : nullptr;
    // Re-applying the clipping rule marks the area to be reported once more and queues it.
    if (area != nullptr)
        area->setUnclipLevel(area->getUnclipLevel());
}

void CTextWrapper::queueParagraph(int index)
{
    if (paragraphsToWrap.find(index) < 0)
        paragraphsToWrap.add(index);
}

void CTextWrapper::renumberLinesFrom(int index)
{
    for (int i = index; i < paragraphs.getCount(); ++i)
        for (int k = 0; k < paragraphs[i].lines.getCount(); ++k)
            paragraphs[i].lines[k].paragraph = i;
}

// Stores the text without touching the old lines, which stay until the next update() works through
// the queue. Here the index is queued without looking for it first; a duplicate only means the
// paragraph is refreshed twice.
void CTextWrapper::assignParagraphText(int index, const CString& text)
{
    CParagraph& paragraph = paragraphs[index];
    paragraph.isDisabled = false;
    paragraph.text = text;
    if (isDisabledText(text)) {
        paragraph.isDisabled = true;
        paragraph.text = text.substr(DisabledPrefix.getLength());
    }
    if (maxParagraphLength > 0 && limitedLength(paragraph.text) > maxParagraphLength)
        paragraph.text = firstCharacters(paragraph.text, maxParagraphLength);
    ++textRevision;
    paragraphsToWrap.add(index);
}

// ---- Settings ----

long CTextWrapper::setFontObject(const CFontObject* fontObject)
{
    if (fontObject == nullptr)
        return LUMO_ERROR(0, CString::EmptyString, "@lumostr_CTextWrapper_setFontObject_NoFontObject Font object is empty.");
    ascent = 0;
    descent = 0;
    capHeight = 0;
    // A slot without its own font uses the regular one. The metrics are the largest over the
    // slots, so lines of mixed styles share one height. A full update is asked for only when a
    // font pointer changes.
    for (int slot = 0; slot < SlotCount; ++slot) {
        CFont* font = fontObject->getFont(slot);
        if (font == nullptr)
            font = fontObject->getFont(CFontObject::Regular);
        if (font != fonts[slot]) {
            fonts[slot] = font;
            isFullUpdateRequired = true;
        }
        if (font == nullptr)
            continue;
        double fontAscent, fontDescent, fontCapHeight;
        getFontParams(font, fontAscent, fontDescent, fontCapHeight);
        ascent = std::fmax(ascent, fontAscent);
        descent = std::fmax(descent, fontDescent);
        capHeight = std::fmax(capHeight, fontCapHeight);
    }
    return 0;
}

void CTextWrapper::getFontParams(const CFont* font, double& fontAscent, double& fontDescent, double& fontCapHeight) const
{
    fontAscent = std::round(font->ascent * uiScale);
    fontDescent = std::round(font->descent * uiScale);
    // Height of the capitals: the ascent less the gap above them, each rounded first. An ascent of
    // 11.6 and a gap of 3.4 at scale 1 give 12 - 3 = 9.
    fontCapHeight = fontAscent - std::round(font->topGap * uiScale);
}

namespace {

// Stores a setting; true when it changed beyond the epsilon. A value that is not finite is not
// taken: line tops key the line map, which cannot order NaN.
bool storeSetting(double& field, double value)
{
    if (!std::isfinite(value) || std::fabs(field - value) <= DoubleEpsilon)
        return false;
    field = value;
    return true;
}

// For flags and enumerations. With a double field and a double value, overload resolution prefers
// the plain function above, so those settings keep their epsilon and finiteness checks.
template <class T>
bool storeSetting(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

void CTextWrapper::setIsWrapped(bool wrapped)
{
    // storeSetting stands first on purpose: with the flag first, || would skip the call whenever
    // an update was already pending, and the new value would be lost. The other setters follow the
    // same order.
    isFullUpdateRequired = storeSetting(isWrapped, wrapped) || isFullUpdateRequired;
}

void CTextWrapper::setIsElided(bool elided)
{
    isFullUpdateRequired = storeSetting(isElided, elided) || isFullUpdateRequired;
}

void CTextWrapper::setElisionRight(double right)
{
    if (std::isfinite(right) && std::fabs(right - elisionRight) > DoubleEpsilon) {
        elisionRight = right;
        // While elision is off the value is merely stored. Switching elision on asks for a full
        // update, which then reads it.
        if (isElided)
            isFullUpdateRequired = true;
    }
}

void CTextWrapper::setTextAlignment(ETextAlignment alignment)
{
    isFullUpdateRequired = storeSetting(textAlignment, alignment) || isFullUpdateRequired;
}

void CTextWrapper::setTextAlignmentV(ETextAlignmentV alignment)
{
    isFullUpdateRequired = storeSetting(textAlignmentV, alignment) || isFullUpdateRequired;
}

void CTextWrapper::setWrapWidth(double width)
{
    isFullUpdateRequired = storeSetting(wrapWidth, width) || isFullUpdateRequired;
}

void CTextWrapper::setAvailableHeight(double height)
{
    isFullUpdateRequired = storeSetting(availableHeight, height) || isFullUpdateRequired;
}

void CTextWrapper::setLineHeightModifier(double modifier)
{
    isFullUpdateRequired = storeSetting(lineHeightModifier, modifier) || isFullUpdateRequired;
}

void CTextWrapper::setParagraphSpacing(double spacing)
{
    // Spacing moves paragraphs without changing their lines, so positions are enough here.
    isPositionUpdateRequired = storeSetting(paragraphSpacing, spacing) || isPositionUpdateRequired;
}

// ---- Layout ----

void CTextWrapper::alignLine(CLine& line, double available, int spaceCount) const
{
    switch (textAlignment) {
    case AlignLeft:
        line.x = borderLeft;
        break;
    case AlignRight:
        // Keeps 2 pixels clear at the right, besides the border.
        line.x = wrapWidth - 2 - borderRight - line.width;
        break;
    case AlignJustify:
        line.x = borderLeft;
        // Shares the free room among the spaces: 100 available, a width of 91 and 3 spaces give 3
        // more for each. Without a space to stretch, the line stays as at left alignment.
        if (spaceCount > 0)
            line.spaceExtra = (available - line.width) / spaceCount;
        break;
    default:
        // Centred over the full wrap width, borders not counted: 200 wide with a line of 60 puts
        // it at 70.
        line.x = (wrapWidth - line.width) * 0.5;
        break;
    }
}

CString CTextWrapper::getDisplayedText(int index) const
{
    CString shown;
    if (index < 0 || index >= paragraphs.getCount())
        return shown;
    const CString& text = paragraphs[index].text;
    if (index == activeParagraph)
        shown = activeParagraphPrefix;
    if (!isPassword) {
        shown += text;
        return shown;
    }
    // One star per stored character, so offsets in the shown text match those in the real one, and
    // getDisplayedLength need not ask about masking. The prefix is added before this and is not
    // masked.
    for (int k = 0; k < text.getLength(); ++k)
        shown += '*';
    return shown;
}

int CTextWrapper::getDisplayedLength(int index) const
{
    if (index < 0 || index >= paragraphs.getCount())
        return 0;
    return paragraphs[index].text.getLength() + (index == activeParagraph ? activeParagraphPrefix.getLength() : 0);
}

void CTextWrapper::wrapParagraph(int index)
{
    if (index < 0 || index >= paragraphs.getCount())
        return;
    isPositionUpdateRequired = true;
    layOutLines(index);
}

// Rebuilds the lines and sizes of one paragraph but leaves their tops unset; placeLines must
// follow. It does not ask for a position update, so it can run after positions were computed, as
// followLayoutBand and ensureLaidOut do.
void CTextWrapper::layOutLines(int index)
{
    CParagraph& paragraph = paragraphs[index];
    paragraph.colourNames.clear();
    paragraph.lines.clear();
    markLaidOut(index);
    const double available = wrapWidth - borderLeft - borderRight;
    const CString shown = getDisplayedText(index);
    paragraph.holdsBracket = shown.findChar('[') >= 0;
    if (isWrapped && available < 1) {
        // Nothing fits: no lines.
    } else if (shown.isEmpty()) {
        // An empty paragraph still gets one line, so it keeps a line's height in the stack.
        CLine& line = paragraph.lines.add();
        line.height = ascent + descent + lineHeightModifier;
        line.paragraph = index;
        alignLine(line, available, 0);
        summariseItems(line, 0);
    } else
        CLineBuilder(*this, paragraph, index, shown, available).run();
    paragraph.height = 0;
    paragraph.width = 0;
    for (int k = 0; k < paragraph.lines.getCount(); ++k) {
        paragraph.height += paragraph.lines[k].height;
        paragraph.width = std::fmax(paragraph.width, paragraph.lines[k].wholeWidth);
    }
    paragraph.lineCount = paragraph.lines.getCount();
}

// Computes the width that layOutLines would give for text that is one plain line, without creating
// any items. False means the text has mark-up, a line break or an overflow, and needs the real
// layout. A "[" counts even in literal mode, which costs time but gives the same result.
bool CTextWrapper::measurePlain(const CString& shown, double available, double& width) const
{
    const CFont* font = fonts[SlotRegular];
    double pen = 0;
    for (int i = 0; i < shown.getLength(); ++i) {
        const int code = shown[i];
        if (code == '[' || code == '\n')
            return false;
        if (font == nullptr)
            continue;
        const CImageLayerData* layer = firstLayerOf(font->shownGlyph(code));
        if (layer == nullptr)
            continue;
        if (layer->scale > 0)
            pen += std::round(layer->advance * uiScale / layer->scale);
        if (isWrapped && pen > available)
            return false;
    }
    width = pen;
    return true;
}

void CTextWrapper::measureParagraph(int index)
{
    CParagraph& paragraph = paragraphs[index];
    isPositionUpdateRequired = true;
    const double available = wrapWidth - borderLeft - borderRight;
    double width = 0;
    // Ordinary text is measured straight from the paragraph; only the active paragraph and masked
    // text need a displayed copy built.
    const bool plain = !(isWrapped && available < 1) &&
                       (index != activeParagraph && !isPassword ? measurePlain(paragraph.text, available, width)
                                                                : measurePlain(getDisplayedText(index), available, width));
    if (!plain) {
        // Text that is not plain is laid out in full for its height, width and line count, and the
        // lines are then dropped. The sizes survive dropLines and are what updatePositions works
        // from.
        layOutLines(index);
        dropLines(index);
        return;
    }
    dropLines(index);
    paragraph.holdsBracket = false;
    paragraph.height = ascent + descent + lineHeightModifier;
    paragraph.width = width;
    paragraph.lineCount = 1;
}

void CTextWrapper::dropLines(int index)
{
    CParagraph& paragraph = paragraphs[index];
    paragraph.colourNames.clear();
    paragraph.lines.clear();
    if (!paragraph.isLaidOut)
        return;
    paragraph.isLaidOut = false;
    const int at = laidOut.find(index);
    if (at >= 0)
        laidOut.erase(at);
}

void CTextWrapper::markLaidOut(int index)
{
    CParagraph& paragraph = paragraphs[index];
    if (paragraph.isLaidOut)
        return;
    paragraph.isLaidOut = true;
    // Inserted so that laidOut stays in rising order: 7 goes between 5 and 9 in {2, 5, 9}.
    // relinkLines and updateLineMap walk this list as text order.
    int at = laidOut.getCount();
    while (at > 0 && laidOut[at - 1] > index)
        --at;
    laidOut.insert(at) = index;
}

bool CTextWrapper::isLayoutBounded() const
{
    // Negative spacing or a negative line height modifier could make tops run backwards, and the
    // binary search in findParagraphAtY needs them rising. In that case every paragraph is laid
    // out, band or not.
    return layoutBandTop > -NoBand && paragraphSpacing >= 0 && lineHeightModifier >= 0;
}

void CTextWrapper::refreshParagraph(int index, bool bounded)
{
    if (index < 0 || index >= paragraphs.getCount())
        return;
    // A paragraph that already has lines is laid out again rather than measured, so that an edit
    // inside the band does not lose them. Leaving the band is handled by followLayoutBand.
    if (!bounded || paragraphs[index].isLaidOut)
        wrapParagraph(index);
    else
        measureParagraph(index);
}

void CTextWrapper::setLayoutBand(double top, double bottom)
{
    // Written as a negated test so that NaN is turned away along with infinite or unbounded
    // values.
    if (!(top > -NoBand && bottom < NoBand) || (top == layoutBandTop && bottom == layoutBandBottom))
        return;
    layoutBandTop = top;
    layoutBandBottom = bottom;
    isLayoutBandChanged = true;
}

void CTextWrapper::clearLayoutBand()
{
    if (layoutBandTop == -NoBand)
        return;
    layoutBandTop = -NoBand;
    layoutBandBottom = NoBand;
    isLayoutBandChanged = true;
}

// Brings everything up to date and costs little when nothing is pending, so readers may call it
// first every time. The order is fixed: sizes, then positions from the sizes, then the band, which
// is compared with those positions.
void CTextWrapper::update()
{
    if (paragraphs.isEmpty() && !allowNoParagraphs)
        addParagraph(CString());
    const bool bounded = isLayoutBounded();
    if (isFullUpdateRequired) {
        isFullUpdateRequired = false;
        // Without paragraphs the height still follows the metrics.
        isPositionUpdateRequired = true;
        for (int i = 0; i < paragraphs.getCount(); ++i)
            refreshParagraph(i, bounded);
    } else {
        // Wrapping never queues, so the queue stays as it is while it is walked.
        for (int k = 0; k < paragraphsToWrap.getCount(); ++k)
            refreshParagraph(paragraphsToWrap[k], bounded);
    }
    paragraphsToWrap.clear();
    // Read before the flag is cleared. A moved band alone skips updatePositions but still has to
    // drop and add lines.
    const bool trim = isLayoutBandChanged;
    isLayoutBandChanged = false;
    if (!isPositionUpdateRequired && !trim)
        return;
    if (isPositionUpdateRequired) {
        isPositionUpdateRequired = false;
        updatePositions();
    }
    followLayoutBand(bounded, trim);
}

void CTextWrapper::updatePositions()
{
    textWidth = 0;
    totalLineCount = 0;
    double y = 0;
    for (int i = 0; i < paragraphs.getCount(); ++i) {
        CParagraph& paragraph = paragraphs[i];
        // top is taken before the spacing is added and startY after it, so the gap above a
        // paragraph belongs to that paragraph. Two paragraphs 20 high with spacing 5 have tops 0
        // and 20, startY 0 and 25, and a text height of 45.
        paragraph.top = std::round(y);
        if (i > 0)
            y += paragraphSpacing;
        paragraph.startY = y;
        y += paragraph.height;
        textWidth = std::fmax(textWidth, paragraph.width);
        totalLineCount += paragraph.lineCount;
    }
    textHeight = totalLineCount > 0 ? y : ascent + descent;
    centringOffset = 0;
    if (textAlignmentV == AlignVCenter) {
        // Half the free height, negative when the text is taller than the view. With 100 available
        // and 45 of text it is 27.5, so a top of 20 becomes 48.
        centringOffset = (availableHeight - textHeight) * 0.5;
        for (int i = 0; i < paragraphs.getCount(); ++i)
            paragraphs[i].top = std::round(paragraphs[i].top + centringOffset);
    }
}

int CTextWrapper::findParagraphAtY(double y) const
{
    int lo = 0;
    int hi = paragraphs.getCount() - 1;
    while (lo < hi) {
        // Rounded up so that lo = mid moves forward each time; rounded down, lo 0 and hi 1 would
        // loop forever. Tops 0, 20, 40 and y 25 give paragraph 1. A y above everything gives 0,
        // and so does an empty list, so callers check for that first.
        const int mid = lo + (hi - lo + 1) / 2;
        if (paragraphs[mid].top <= y)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void CTextWrapper::followLayoutBand(bool bounded, bool trim)
{
    if (!bounded) {
        for (int i = 0; i < paragraphs.getCount(); ++i)
            if (!paragraphs[i].isLaidOut)
                layOutLines(i);
    } else if (!paragraphs.isEmpty()) {
        const int first = findParagraphAtY(layoutBandTop);
        // Lines outside the band are released only when the band has changed. The walk goes
        // backwards because dropLines erases the entry from laidOut.
        if (trim)
            for (int k = laidOut.getCount() - 1; k >= 0; --k) {
                const CParagraph& p = paragraphs[laidOut[k]];
                if (laidOut[k] < first || p.top >= layoutBandBottom)
                    dropLines(laidOut[k]);
            }
        for (int i = first; i < paragraphs.getCount() && paragraphs[i].top < layoutBandBottom; ++i)
            if (!paragraphs[i].isLaidOut)
                layOutLines(i);
    }
    // Tops are set for all paragraphs that have lines, not only the new ones, since an edit
    // further up may have moved them.
    for (int index : laidOut)
        placeLines(index);
    relinkLines();
}

void CTextWrapper::placeLines(int index)
{
    CParagraph& paragraph = paragraphs[index];
    double y = paragraph.startY;
    for (int k = 0; k < paragraph.lines.getCount(); ++k) {
        CLine& line = paragraph.lines[k];
        line.top = std::round(y);
        if (textAlignmentV == AlignVCenter)
            line.top = std::round(line.top + centringOffset);
        y += line.height;
    }
}

// Chains the lines of laid-out paragraphs in text order. Where paragraphs between them have no
// lines, the links step straight across the gap. It must run whenever lines were rebuilt or
// dropped, as both the links and the map hold pointers to them.
void CTextWrapper::relinkLines()
{
    CLine* previous = nullptr;
    for (int index : laidOut)
        for (int k = 0; k < paragraphs[index].lines.getCount(); ++k) {
            CLine& line = paragraphs[index].lines[k];
            line.prev = previous;
            line.next = nullptr;
            if (previous != nullptr)
                previous->next = &line;
            previous = &line;
        }
    updateLineMap();
}

void CTextWrapper::ensureLaidOut(int index)
{
    update();
    if (index < 0 || index >= paragraphs.getCount() || paragraphs[index].isLaidOut)
        return;
    CParagraph& paragraph = paragraphs[index];
    // The sizes the present positions were computed from, kept to compare with the result of the
    // layout.
    const double height = paragraph.height;
    const double width = paragraph.width;
    const int count = paragraph.lineCount;
    layOutLines(index);
    // Measured and laid out alike by construction; should they ever differ, the next update
    // places everything again from the lines.
    if (paragraph.height != height || paragraph.width != width || paragraph.lineCount != count)
        isPositionUpdateRequired = true;
    placeLines(index);
    relinkLines();
}

void CTextWrapper::ensureLaidOutAt(double y)
{
    update();
    if (paragraphs.isEmpty() || !isLayoutBounded())
        return;
    const int at = findParagraphAtY(y);
    ensureLaidOut(at);
    // The paragraph before is laid out as well. For the first paragraph this is index -1, which
    // ensureLaidOut ignores.
    ensureLaidOut(at - 1);
}

CLine* CTextWrapper::getLineByIndex(int k)
{
    update();
    if (k < 0)
        return nullptr;
    for (int i = 0; i < paragraphs.getCount(); ++i) {
        if (k < paragraphs[i].lineCount) {
            ensureLaidOut(i);
            return k < paragraphs[i].lines.getCount() ? &paragraphs[i].lines[k] : nullptr;
        }
        k -= paragraphs[i].lineCount;
    }
    return nullptr;
}

// Counts the lines of the paragraphs before it, then finds the line by its address. It depends on
// line->paragraph being current, which renumberLinesFrom sees to after an insertion or deletion.
int CTextWrapper::getLineIndex(const CLine* line) const
{
    if (line == nullptr || line->paragraph < 0 || line->paragraph >= paragraphs.getCount())
        return -1;
    int index = 0;
    for (int i = 0; i < line->paragraph; ++i)
        index += paragraphs[i].lineCount;
    const CParagraph& paragraph = paragraphs[line->paragraph];
    for (int k = 0; k < paragraph.lines.getCount(); ++k)
        if (&paragraph.lines[k] == line)
            return index + k;
    return -1;
}

void CTextWrapper::updateLineMap()
{
    int count = 0;
    bool ascending = true;
    double previousTop = 0;
    for (int index : laidOut)
        for (int k = 0; k < paragraphs[index].lines.getCount(); ++k) {
            const CLine& line = paragraphs[index].lines[k];
            // Strictly rising: two lines with the same top would share one key, and the map would
            // then hold fewer entries than there are lines.
            ascending = ascending && (count == 0 || line.top > previousTop);
            previousTop = line.top;
            ++count;
        }
    if (ascending && count == lineMap.getCount()) {
        // Same number of lines, tops rising in text order as the entries do: every entry takes
        // its line's new top in place, which keeps the tree's order, and nothing is allocated.
        auto entry = lineMap.begin();
        for (int index : laidOut)
            for (int k = 0; k < paragraphs[index].lines.getCount(); ++k, ++entry) {
                entry->key = paragraphs[index].lines[k].top;
                entry->value = &paragraphs[index].lines[k];
            }
        return;
    }
    // The slower path, for a changed line count or tops that do not rise. Of lines with equal
    // tops, the last in text order stays in the map.
    lineMap.clear();
    for (int index : laidOut)
        for (int k = 0; k < paragraphs[index].lines.getCount(); ++k)
            lineMap[paragraphs[index].lines[k].top] = &paragraphs[index].lines[k];
}

// The width comes from unelided line widths, so it can exceed what is drawn. Both values cover the
// whole text, including paragraphs outside the band that were only measured.
void CTextWrapper::getTextSize(double& width, double& height)
{
    update();
    width = textWidth;
    height = textHeight;
}

} // namespace lumo
