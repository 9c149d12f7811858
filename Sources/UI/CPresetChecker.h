#pragma once
// A judge of preset files before they reach the engine: an object that knows what a sound value
// of some parameter looks like (the palette, of a colour theme) says whether a loaded preset may
// be applied. A refused preset is never activated, so nothing of it is stored.
namespace lumo {

class CAudioPreset;

class CPresetChecker {
public:
    virtual ~CPresetChecker() = default;
    virtual bool acceptPreset(const CAudioPreset& preset) const = 0;
};

} // namespace lumo
