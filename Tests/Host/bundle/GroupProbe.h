#pragma once
// Entry points of the probed product bundle into the channel groups of its open editor: a
// parameter bridge's value in any group, and a write of one element of a UI param as another
// control of the editor would write it (the routing page a test stands in for). Find them with
// dlsym. Main thread only.
#include "HostEffectGUI.h"

extern "C" {

// The normalised value the bridge at that path holds for element in group (both 0-based; the
// default where the engine never wrote the group); false when the object is not a bridge or has
// no engine parameter yet.
typedef bool (*DravelGroupValueProc)(lumo::HostEffectGUI* editor, const char* bridgePath, int group, int element,
                                     double* value);
// Writes the real value of element of the UI param at that path (its current group); false when
// the object is not a UI param or the write fails.
typedef bool (*DravelGroupSetElementProc)(lumo::HostEffectGUI* editor, const char* paramPath, int element,
                                          double value);
}

#define DRAVEL_GROUP_VALUE "DravelGroupValue"
#define DRAVEL_GROUP_SET_ELEMENT "DravelGroupSetElement"
