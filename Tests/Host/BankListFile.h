// The file of the shared banks' store holding a bank list, as the preset manager writes it: one
// compressed block tagged "alst" over the list form.
#pragma once

#include "CAudioPresetBank.h"
#include "CWriteSeqBuffer.h"
#include "TestAppDataFolders.h"

#include <string>

namespace dravelhost::test {

// The same over a list form written byte by byte (StoredFormBytes.h), names the product would
// never write included.
inline std::string bankListFile(const std::string& listForm)
{
    return lumo::apptest::compressedBlock(listForm, lumo::CAudioPresetBank::ListTag);
}

// The banks' list form, as the store's block holds it.
inline std::string listForm(const lumo::CAudioPresetBank::CBankList& banks)
{
    lumo::CWriteSeqBuffer out(1 << 20);
    EXPECT_EQ(lumo::CAudioPresetBank::exportList(out, banks), 0);
    lumo::CAppData::CByteBuffer form;
    out.moveToBuffer(form);
    return std::string(reinterpret_cast<const char*>(form.getPtr()), static_cast<size_t>(form.getCapacity()));
}

inline std::string bankListFile(const lumo::CAudioPresetBank::CBankList& banks)
{
    return bankListFile(listForm(banks));
}

} // namespace dravelhost::test
