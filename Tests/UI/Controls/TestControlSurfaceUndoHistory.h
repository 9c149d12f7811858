#pragma once
// The undo history as the surface's interface client hears it from the engine, start entry left
// out: the equalizer's parameters live in the filter fixture's own engine, so the client is the
// one place that sees their steps.
#include "CAudioInterfaceClient.h"
#include "CAudioParamInfo.h"
#include "CObject.h"

#include <string>
#include <vector>

namespace lumo::cstest {

// The engine keeps undo data of stored parameters only, and names a step after the parameters it
// changed: the fixture's equalizer descriptions are made so, as the product's are.
inline void surfaceUndoStorable(const std::vector<std::pair<CAudioParamInfo*, const char*>>& infos)
{
    for (const auto& [info, name] : infos) {
        info->isStorable = true;
        info->visualName = CString(name);
    }
}

inline std::vector<std::string> surfaceUndoHistory(CObject* from)
{
    std::vector<std::string> out;
    auto* client = dynamic_cast<CAudioInterfaceClient*>(from->findObject(CString("ui.interface-client")));
    if (client == nullptr)
        return {"(no interface client)"};
    const auto& names = client->getUndoHistory();
    for (int i = 1; i < names.getCount(); ++i)
        out.emplace_back(names[i].getASCIIPtr(), static_cast<size_t>(names[i].getLength()));
    return out;
}

} // namespace lumo::cstest
