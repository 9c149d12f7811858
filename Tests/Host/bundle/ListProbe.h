#pragma once
// Entry points of the probed product bundle for the editor's list sources: a watcher inside the
// editor tree that counts the events other objects send (and notes the main loop and thread it
// heard them on), the items of a list source, and writes into the bundle's local application
// data from a thread of its own, as another instance of the product would write. Paths are full
// names in the editor tree. Find them with dlsym. Main thread only, unless said otherwise.
#include "HostEffectGUI.h"

extern "C" {

struct DravelListHeard {
    int count = 0;               // how often the event was heard since the watch began
    const void* loop = nullptr;  // MainLoop::current() inside the last handler call
    int onCallingThread = 0;     // the last call ran on the thread that reads this record
};

// From now on counts "event" of the object at "sender" (one watcher per editor); false when the
// watcher cannot be made.
typedef bool (*DravelListWatchProc)(lumo::HostEffectGUI* editor, const char* sender, const char* event);
// What the watcher heard of "event" from "sender"; false when nothing is watched there.
typedef bool (*DravelListHeardProc)(lumo::HostEffectGUI* editor, const char* sender, const char* event,
                                    DravelListHeard* heard);
// The items of list "listId" of the object at that path, one a line: a dynamic list's items
// (compact form), or a value list's display values (listId ignored); false when the object is
// neither.
typedef bool (*DravelListItemsProc)(lumo::HostEffectGUI* editor, const char* path, int listId, char* text, int size);
// Creates a child of the tag and name under the object at that path as the description's loader
// makes an element written out in full (no run-time template of the tag's name is used), with the
// attributes "name=value" separated by ";" (an empty value allowed), and initialises it; false
// when the parent is missing or a step fails (its error is logged).
typedef bool (*DravelListCreateProc)(lumo::HostEffectGUI* editor, const char* path, const char* tag,
                                     const char* name, const char* attrs);
// Writes the bytes as the block "key" with the four-character tag into the bundle's local
// application data on a thread of its own, joined before returning, as another instance's preset
// manager writes it; any thread of the caller's.
typedef bool (*DravelListStoreProc)(const char* key, const char* tag, const unsigned char* bytes, int size);
// How much of the text view at that path is laid out: its paragraphs, those with lines, and the
// lines laid out; false when the object is no text view.
typedef bool (*DravelListLayoutProc)(lumo::HostEffectGUI* editor, const char* path, int* paragraphs, int* laidOut,
                                     int* lines);
// Hands the preset manager at that path a factory bank of count names, as its interface client
// delivers the registry's factory names: each name is the format (one "%d") with its number
// counted from 1, after the registry's id. A list longer than any bank the product reads; the
// manager shows it in its "Factory ROM" row. False when no preset manager is there.
typedef bool (*DravelListFactoryNamesProc)(lumo::HostEffectGUI* editor, const char* path, int count,
                                           const char* format);
}

#define DRAVEL_LIST_LAYOUT "DravelListLayout"
#define DRAVEL_LIST_FACTORY_NAMES "DravelListFactoryNames"
#define DRAVEL_LIST_WATCH "DravelListWatch"
#define DRAVEL_LIST_HEARD "DravelListHeard"
#define DRAVEL_LIST_ITEMS "DravelListItems"
#define DRAVEL_LIST_STORE "DravelListStore"
#define DRAVEL_LIST_CREATE "DravelListCreate"
