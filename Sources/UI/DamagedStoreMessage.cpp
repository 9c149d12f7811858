#include "DamagedStoreMessage.h"

#include "CStructArray.h"
#include "ShownName.h"

#include <algorithm>

namespace lumo::damagedstore {

namespace {

using Strings = CStructArray<CString, 32>;

const char* const Elision = "...";
constexpr int ElisionLength = 3;

// The lines of path, each of at most lineLength characters and ending after a "/" where one
// lies within it; a name longer than a line is cut where the line ends.
Strings pathLines(const CString& path, int lineLength)
{
    Strings lines;
    CString line;
    int from = 0;
    const int length = path.getLength();
    while (from < length) {
        int end = path.findChar('/', from);
        end = end < 0 ? length : end + 1;
        if (line.getLength() > 0 && line.getLength() + (end - from) > lineLength) {
            lines.add(line);
            line = CString();
        }
        const int take = std::min(end - from, lineLength - line.getLength());
        line += path.substr(from, take);
        from += take;
        if (line.getLength() == lineLength && from < length) {
            lines.add(line);
            line = CString();
        }
    }
    if (line.getLength() > 0)
        lines.add(line);
    return lines;
}

CString joinLines(const Strings& lines)
{
    CString text;
    for (int i = 0; i < lines.getCount(); ++i) {
        if (i > 0)
            text += "\n";
        text += lines[i];
    }
    return text;
}

} // namespace

CString breakPath(const CString& data, int lineLength, int maxLines)
{
    const CString path = shownname::inMessage(data);
    const Strings whole = pathLines(path, lineLength);
    if (whole.getCount() <= maxLines || maxLines < 1 || lineLength <= ElisionLength)
        return joinLines(whole);
    // The end on the last line: from the first folder that starts within its last lineLength
    // characters (or those characters, when no "/" lies there).
    const int length = path.getLength();
    int tailFrom = length - lineLength;
    const int slash = path.findChar('/', tailFrom);
    if (slash >= 0 && slash + 1 < length)
        tailFrom = slash + 1;
    // The start on the lines before it, the last of them ending in the elision.
    const int headLength = (maxLines - 1) * lineLength - ElisionLength;
    Strings lines = pathLines(path.substr(0, std::min(headLength, tailFrom)), lineLength);
    while (lines.getCount() > maxLines - 1)
        lines.erase(lines.getCount() - 1);
    if (lines.getCount() == 0)
        lines.add(CString());
    CString& last = lines[lines.getCount() - 1];
    if (last.getLength() + ElisionLength > lineLength)
        last = last.substr(0, lineLength - ElisionLength);
    last += Elision;
    // Fewer lines before it than maxLines - 1 leave the end on a line of its own all the same.
    lines.add(path.substr(tailFrom, length - tailFrom));
    return joinLines(lines);
}

EList listOf(const CString& keyOrFile)
{
    const int slash = keyOrFile.rfindChar('/');
    return keyOrFile.substr(slash + 1).find("uicolor-presets") == 0 ? EList::ColourSchemes : EList::Banks;
}

const char* titleOf(EList list)
{
    return list == EList::ColourSchemes ? ColourSchemesTitle : Title;
}

CString messageText(const CString& kept, EStoreState state, const CString& advice, const CString& reason, EList list)
{
    const int slash = kept.rfindChar('/');
    const CString file = shownname::inMessage(kept.substr(slash + 1));
    const CString folder = breakPath(kept.substr(0, slash + 1), LineLength, FolderLines);
    const bool isSchemes = list == EList::ColourSchemes;
    const CString subject = isSchemes ? CString("Your colour schemes") : CString("The preset banks");
    // A refusal that says why takes the lines the store's fate otherwise has (the manager shows
    // the banks that are left).
    if (!reason.isEmpty() && !kept.isEmpty() && state != EStoreState::NotWritten)
        return subject + " are too large: " + reason + ". They are kept in\n" + folder + "\nas " + file + ".";
    // What was met, then what became of the store: joined by "and" to a read that failed, as a
    // sentence of its own after a refusal that says why.
    const CString met = reason.isEmpty() ? subject + " could not be read" : subject + " are too large: " + reason;
    const CString also = reason.isEmpty() ? CString(" and ") : CString(". They ");
    switch (state) {
    case EStoreState::Untouched:
        return kept.isEmpty() ? met + also + "are left as they are."
                              : met + ". They are kept in\n" + folder + "\nas " + file + ".";
    case EStoreState::Started:
        return kept.isEmpty() ? met + (isSchemes ? ". A new store was started." : ". A new bank store was started.")
                              : met + ". A new store was started; the old one is kept in\n" + folder + "\nas " + file + ".";
    case EStoreState::NotWritten:
        break;
    }
    return kept.isEmpty() ? met + also + "are left as they are. " + advice
                          : met + also + "are kept as " + file + " in\n" + folder +
                                "\nNo edit can be kept until it can be written.";
}

} // namespace lumo::damagedstore
