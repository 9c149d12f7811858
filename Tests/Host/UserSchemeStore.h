#pragma once
// The user's colour schemes written straight into the global application data, as a
// preferences folder copied from elsewhere would hold them, while no editor is open.
#include "CAppDataGlobal.h"
#include "CAudioPresetBank.h"
#include "CWriteSeqBuffer.h"

namespace dravelhost::test {

// False when the list does not export or the store does not take it.
inline bool storeUserSchemes(const lumo::CAudioPresetBank::CBankList& banks)
{
    using namespace lumo;
    CWriteSeqBuffer list(4096);
    if (CAudioPresetBank::exportList(list, banks) != 0)
        return false;
    CAppData::CByteBuffer block;
    list.moveToBuffer(block);
    AppDataGlobal.reset();
    return AppDataGlobal.setData(CString("uicolor-presets-user"), block, nullptr, CAudioPresetBank::ListTag);
}

} // namespace dravelhost::test
