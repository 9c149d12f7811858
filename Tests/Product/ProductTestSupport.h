#pragma once
// What the product tests share: whether a module's node is built yet. A type whose node is
// still to be written loads its definition but makes no node, and the tests measure the rest of
// the chain without it.
#include "CApplication.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessDefBase.h"

#include <cstring>
#include <memory>

namespace producttest {

inline bool nodeBuilt(const char* tag)
{
    for (const lumo::CApplication::CCreatorInfo* row = lumo::CApplication::Creators; row->create != nullptr; ++row) {
        if (std::strcmp(row->tag, tag) != 0)
            continue;
        std::unique_ptr<lumo::CObject> object(row->create());
        const auto* definition = dynamic_cast<const lumo::CAudioProcessDefBase*>(object.get());
        std::unique_ptr<lumo::CAudioProcessBase> node(definition != nullptr ? definition->createProcessObject() : nullptr);
        return node != nullptr;
    }
    return false;
}

inline bool cabinetBuilt() { return nodeBuilt("audio:modBankedConvolver"); }
inline bool reverbBuilt() { return nodeBuilt("audio:modOSReverb"); }

} // namespace producttest
