#pragma once
// Entry points of the probed product bundle: the product itself (its descriptions and creator
// table) with read-only views into its open editor, so that a test driving the editor with
// injected input sees the editor-side parameter, its bridge and the engine's undo history behind
// each click. Paths are full names in the editor tree ("ui.main-window...."). Find them with
// dlsym. Main thread only.
#include "HostEffectGUI.h"

extern "C" {

struct DravelProductParamState {
    int found = 0;        // the UI param exists and is bound to its bridge
    int active = 0;       // the UI param is active
    double uiParam = -1;  // the UI param's normalised value of element 0 in group 0
    double bridge = -1;   // its bridge's copy of the engine's value, element 0 of group 0
    int undoEntries = -1; // the engine's undo history as the editor's client holds it, start included
    int undoPosition = -1;
    char lastUndo[64] = {};
};

struct DravelProductSettingsState {
    int found = 0;
    double dragPrecision = -1, mouseWheelPrecision = -1, shiftKeyPrecision = -1;
    int framesPerSecond = -1;
    int isMouseWheelOnLists = -1, isRadialKnobMode = -1, isShowKnobLabels = -1, isShowVirtualKeyboard = -1,
        isTabletMode = -1;
};

// The UI param at that path; false for null arguments.
typedef bool (*DravelProductParamProc)(lumo::HostEffectGUI* editor, const char* path, DravelProductParamState* state);
// The text of an attribute of the object at that path; false when the object or the attribute is
// missing.
typedef bool (*DravelProductAttrProc)(lumo::HostEffectGUI* editor, const char* path, const char* name, char* text,
                                      int size);
// Sets an attribute of the object at that path as a user's stored preference would reach it;
// false when the object is missing or the setter fails.
typedef bool (*DravelProductSetProc)(lumo::HostEffectGUI* editor, const char* path, const char* name,
                                     const char* value);
// Runs an event on the object at that path with parameters "name=value" separated by ";" (a test's
// stand-in for a button the product has elsewhere); false when the object is missing or the
// event fails.
typedef bool (*DravelProductRunEventProc)(lumo::HostEffectGUI* editor, const char* path, const char* event,
                                          const char* params);
// ---- Equalizer surface ----
// Writes the real value of element 0 of the UI param at that path, as another control of the
// editor would; false when the object is not a UI param or the write fails.
typedef bool (*DravelProductSetParamRealProc)(lumo::HostEffectGUI* editor, const char* path, double value);
// ---- end ----
// Every parameter bridge of the editor tree without its engine parameter and every editor-side
// parameter whose bridge or shared attribute is not found, one "kind full-name -> target" line
// each (empty when all resolve), cut to size; false without an editor.
typedef bool (*DravelProductUnresolvedProc)(lumo::HostEffectGUI* editor, char* text, int size);
// Creates a child of the tag and name under the object at that path, with the attributes
// "name=value" separated by ";" (a test's fixture view in the product's tree); false when the
// parent is missing or the creation fails.
typedef bool (*DravelProductCreateProc)(lumo::HostEffectGUI* editor, const char* path, const char* tag,
                                        const char* name, const char* attrs);
// The fields of "ui.global-settings" that controls read.
typedef bool (*DravelProductSettingsProc)(lumo::HostEffectGUI* editor, DravelProductSettingsState* state);
// The full name of the root view of the window the editor registered last (the newest open
// window); false when there is none.
typedef bool (*DravelProductLastWindowProc)(lumo::HostEffectGUI* editor, char* text, int size);
// The bytes the bundle's framework holds: every block of its allocator handed out and not freed.
typedef long long (*DravelProductBytesInUseProc)();
}

// Makes every later write of the application-data stores (global, group, local) fail at the step
// (a CFileReplacer::Step as an int; 0 writes again), as a full disk would.
typedef void (*DravelProductFailStoreWritesProc)(int step);
#define DRAVEL_PRODUCT_PARAM "DravelProductParam"
#define DRAVEL_PRODUCT_ATTR "DravelProductAttr"
#define DRAVEL_PRODUCT_SET "DravelProductSet"
#define DRAVEL_PRODUCT_SETTINGS "DravelProductSettings"
#define DRAVEL_PRODUCT_RUN_EVENT "DravelProductRunEvent"
#define DRAVEL_PRODUCT_SET_PARAM_REAL "DravelProductSetParamReal"
#define DRAVEL_PRODUCT_UNRESOLVED "DravelProductUnresolved"
#define DRAVEL_PRODUCT_CREATE "DravelProductCreate"
#define DRAVEL_PRODUCT_LAST_WINDOW "DravelProductLastWindow"
#define DRAVEL_PRODUCT_BYTES_IN_USE "DravelProductBytesInUse"
#define DRAVEL_PRODUCT_FAIL_STORE_WRITES "DravelProductFailStoreWrites"
