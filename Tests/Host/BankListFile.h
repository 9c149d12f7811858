// The file of the shared banks' store holding a bank list, as the preset manager writes it: one
// compressed block tagged "alst" over the list form.
#pragma once

#include "CAudioPresetBank.h"
#include "CWriteSeqBuffer.h"
#include "TestAppDataFolders.h"

#include <string>

namespace dravelhost::test {

inline std::string bankListFile(const lumo::CAudioPresetBank::CBankList& banks)
{
    lumo::CWriteSeqBuffer out(1 << 20);
    EXPECT_EQ(lumo::CAudioPresetBank::exportList(out, banks), 0);
    lumo::CAppData::CByteBuffer form;
    out.moveToBuffer(form);
    return lumo::apptest::compressedBlock(
        std::string(reinterpret_cast<const char*>(form.getPtr()), static_cast<size_t>(form.getCapacity())),
        lumo::CAudioPresetBank::ListTag);
}

} // namespace dravelhost::test
