#pragma once
// A judge of presets before they reach the engine: an object that knows what a sound value of
// some parameter looks like (the palette, of a colour theme) says whether a preset may be applied.
// A refused preset is never activated, so nothing of it is stored.
#include "CString.h"

namespace lumo {

class CAudioPreset;
class CObject;

class CPresetChecker {
public:
    virtual ~CPresetChecker() = default;
    // 0 when the preset may be applied, else an error chain whose message says why not.
    virtual long checkPreset(const CAudioPreset& preset) const = 0;
    // What the user calls the presets it judges, for the messages about them.
    virtual CString presetKind() const { return CString("preset"); }

    // The judgement of the checker that owner's attribute "preset-checker" names: 0 when the
    // attribute is empty; a checker named and not found refuses (it cannot judge).
    static long checkWith(const CObject& owner, const CAudioPreset& preset);
    // What that checker calls its presets; "preset" without one.
    static CString kindWith(const CObject& owner);
};

} // namespace lumo
