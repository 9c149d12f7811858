#pragma once
// Banks shaped like the product's for the preset benchmarks: bankCount banks of presetCount
// presets named "DRVL:Preset b-p", each with 24 stored values (a parameter name and one double).
#include "CAppDataLocal.h"
#include "CAudioPresetBank.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace lumo::bench {

constexpr int PresetBankItemsPerPreset = 24;

// The preference folders of a benchmark process: a fresh temporary one (prefix ends in "XXXXXX"),
// never the machine's, so that stored banks neither read nor touch the user's. inMemory puts it
// on the memory file system when there is one: the store's writes then cost what they cost the
// program, without the wait for a device to take the data (a flush there returns at once).
inline void useFreshPreferenceFolders(const char* prefix, bool inMemory = false)
{
    char folder[128];
    struct stat shm;
    const bool memoryFolder = inMemory && stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode);
    const char* name = std::strrchr(prefix, '/');
    if (memoryFolder && name != nullptr)
        std::snprintf(folder, sizeof folder, "/dev/shm%s", name);
    else
        std::snprintf(folder, sizeof folder, "%s", prefix);
    if (mkdtemp(folder) == nullptr)
        std::abort();
    setenv("LUMO_PREFS_USER", folder, 1);
    setenv("LUMO_PREFS_LOCAL", folder, 1);
    AppDataLocal.reset();
}

inline void fillPresetBanks(CAudioPresetBank::CBankList& banks, int bankCount, int presetCount)
{
    char text[64];
    for (int b = 0; b < bankCount; ++b) {
        CAudioPresetBank& bank = banks.add();
        std::snprintf(text, sizeof text, "Bank %d", b);
        bank.setName(CString(text));
        for (int p = 0; p < presetCount; ++p) {
            CAudioPreset& preset = bank.presets.add();
            std::snprintf(text, sizeof text, "DRVL:Preset %d-%d", b, p);
            preset.name = CString(text);
            for (int i = 0; i < PresetBankItemsPerPreset; ++i) {
                std::snprintf(text, sizeof text, "param-%02d", i);
                CWriteSeqBuffer out(64);
                if (isError(out.writeString(CString("plugin.modMain.") + text)) || isError(out.writeInt32(1)) ||
                    isError(out.writeDouble(0.5)))
                    std::abort();
                out.moveToBuffer(preset.items[CString(text)].data);
            }
        }
    }
}

// Such banks as one "alst" payload, stored under key in the local application data.
inline void storePresetBanks(const CString& key, int bankCount, int presetCount, CAppData::CByteBuffer& payload)
{
    CAudioPresetBank::CBankList banks;
    fillPresetBanks(banks, bankCount, presetCount);
    CWriteSeqBuffer out(1 << 20);
    if (isError(CAudioPresetBank::exportList(out, banks)))
        std::abort();
    out.moveToBuffer(payload);
    AppDataLocal.setData(key, payload, nullptr, CAudioPresetBank::ListTag);
}

} // namespace lumo::bench
