#pragma once
// What the user is told of a shared-bank store that could not be read, in the message window
// (five lines of about 42 characters): the folder of the copy the store was set aside as, and the
// copy's name on a line of its own. A folder too long for the lines it is given loses its middle,
// never its end nor the name after it.
#include "CString.h"

namespace lumo::damagedstore {

// The message window's title.
constexpr const char* Title = "Preset banks";
constexpr const char* ColourSchemesTitle = "Colour schemes";

// Which list the store holds: the user hears of each in its own words.
enum class EList { Banks, ColourSchemes };

// The list a store's key (or the name of its set-aside copy) holds.
EList listOf(const CString& keyOrFile);
// The message window's title for that list.
const char* titleOf(EList list);
// Characters a line of the message window holds.
constexpr int LineLength = 42;
// Lines the folder of the copy may take beside the sentence before it and the name after it.
constexpr int FolderLines = 2;

// What became of the store the banks could not be read from.
enum class EStoreState {
    // The reader wrote nothing (the quick preset menu never changes a bank).
    Untouched,
    // A new store holds the banks shown now.
    Started,
    // A new store could not be written; advice says why no edit can be kept.
    NotWritten,
};

// path, shown as the text it is (shownname::inMessage), cut into lines of at most lineLength
// characters, after a "/" where it can be. A path that
// needs more than maxLines lines keeps its start on the first and its last folders on the last,
// "..." standing for what lies between.
CString breakPath(const CString& path, int lineLength, int maxLines);

// The message. kept: the full name of the copy, empty when the store could not be set aside.
// reason: why the store was refused for its size (CAudioPresetBank::refusalText), empty when it
// could not be read; the sentence saying so then stands in place of what became of the store.
// list: whose words the message is in.
CString messageText(const CString& kept, EStoreState state, const CString& advice, const CString& reason = CString(),
                    EList list = EList::Banks);

} // namespace lumo::damagedstore
