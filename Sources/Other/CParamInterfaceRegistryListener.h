#pragma once
// An editor object that follows one engine parameter registry through the interface client.
#include "CCheckedObject.h"
#include "CString.h"
#include "CStructArray.h"

namespace lumo {

class CAudioPreset;
class CAudioPresetBank;

class CParamInterfaceRegistryListener : public CCheckedObject {
public:
    virtual ~CParamInterfaceRegistryListener() = default;

    // Right after the engine has run "listen-registry"; the listener already holds its id.
    virtual void onRegistryAttach() = 0;
    // factory: the factory bank's names, else the programs; current is -1 for the factory list
    // and for a registry without programs.
    virtual void onRegistryChange(bool, const CString&, const CStructArray<CString, 32>&, int) { }
    // The answers to the client's requestPreset and requestBank, with their tags.
    virtual long onRegistryPresetData(int, const CAudioPreset&) { return 0; }
    virtual long onRegistryBankData(int, const CAudioPresetBank&) { return 0; }
};

} // namespace lumo
