// The shared-bank stores at the bounds and the gestures of the product's editor on them, run as
// dravel-host processes whose peak resident size is read when they end: shared by the test that
// holds every gesture to its memory bound and the benchmark that reports each one's peak.
//
// The stores, each as large as the bounds let it be (within 1 % of the cost a store may have):
//   ItemsAndCost: every item a store brings (4 banks of 1024 presets of 128 items of 37 bytes)
//     and the bytes its cost leaves them;
//   BytesAndCost: every byte a store brings (4 banks of 4 presets of one item of 4.1 MB, the most
//     a bank file takes) and the items its cost leaves them (a bank of 90 presets of 1000);
//   HeldItems: the most memory items cost in all (4 banks of 1024 presets of 118 items of 49
//     bytes, each just too long to be held in its map node);
//   TwoByteKeys, ThreeByteKeys, FourByteKeys: keys of 61,440 bytes of Cyrillic, CJK and emoji
//     characters (held at 4 bytes a character: twice, 4/3 and once their bytes), as many as the
//     cost leaves (the emoji, which the bytes bound first, with a bank of 93 presets of 1000 empty
//     items);
//   WideAsciiKeys: keys of one Cyrillic letter and 61,432 ASCII letters, which cost four times
//     their bytes once read, the costliest texts;
// and the largest bank file: 1024 presets of 128 items of 113 bytes (the most items and bytes a
// bank file brings).
//
// The stores whose size lies in the presets' names, each preset named "P<n> " and the body and
// holding one item of settings, as many as the cost leaves (within 1 % of it) or, where the bytes
// bound them first, the bytes:
//   WideAsciiNames: 61,000 "x" and one CJK letter (held 32-bit: four times their bytes), 2 banks;
//   TwoByteNames, ThreeByteNames: 30,000 Cyrillic and 20,000 CJK letters (60,000 bytes), 4 banks;
//   FourByteNames, AsciiNames: 15,000 emoji and 61,000 "x", 4 banks, at the bytes bound.
#pragma once

#include "CAppData.h"
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "ErrorCodes.h"
#include "CWriteSeqBuffer.h"
#include "MainWindowBoxes.h"
#include "StoredFormBytes.h"

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace dravelhost::test::storegestures {

// The banks of a store: count banks of `presets` presets of `items` items of `itemBytes` bytes,
// keyed "p10000", "p10001", ... or, with a key body, "10000" and the body (UTF-8), ...; the
// presets are named "Preset" or, with a name body, "P<n> " and the body (n from 1 in each bank).
struct BankRun {
    int count;
    int presets;
    int items;
    int itemBytes;
    std::string keyBody = std::string();
    std::string nameBody = std::string();
};

inline std::string repeated(const std::string& unit, int times)
{
    std::string out;
    out.reserve(unit.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

struct StoreKind {
    const char* name;
    std::vector<BankRun> banks;
};

inline const StoreKind ItemsAndCost{"items and cost", {{4, 1024, 128, 37}}};
inline const StoreKind BytesAndCost{"bytes and cost", {{4, 4, 1, 4115000}, {1, 90, 1000, 0}}};
inline const StoreKind HeldItems{"held items", {{4, 1024, 118, 49}}};
inline const StoreKind TwoByteKeys{"2-byte keys", {{4, 204, 1, 0, repeated("\xD0\x96", 30717)}}};
inline const StoreKind ThreeByteKeys{"3-byte keys", {{4, 262, 1, 0, repeated("\xE4\xB8\xAD", 20478)}}};
inline const StoreKind FourByteKeys{"4-byte keys",
                                    {{4, 266, 1, 0, repeated("\xF0\x9F\x98\x80", 15358)}, {1, 93, 1000, 0}}};
inline const StoreKind WideAsciiKeys{"wide ASCII keys", {{4, 122, 1, 0, "\xD0\x96" + repeated("a", 61432)}}};
inline const BankRun LargestBankFile{1, 1024, 128, 113};
inline const StoreKind WideAsciiNames{"wide ASCII names", {{2, 247, 1, 8, "", repeated("x", 61000) + "\xE4\xB8\xAD"}}};
inline const StoreKind TwoByteNames{"2-byte names", {{4, 209, 1, 8, "", repeated("\xD0\x96", 30000)}}};
inline const StoreKind ThreeByteNames{"3-byte names", {{4, 269, 1, 8, "", repeated("\xE9\x9F\xB3", 20000)}}};
inline const StoreKind FourByteNames{"4-byte names", {{4, 279, 1, 8, "", repeated("\xF0\x9F\x8E\xB8", 15000)}}};
inline const StoreKind AsciiNames{"ASCII names", {{4, 274, 1, 8, "", repeated("x", 61000)}}};

using storedform::putI32;
using storedform::putText;

// A preset of the product's registry: items under ascending keys, each of itemBytes bytes.
inline std::string presetForm(const std::string& name, int items, int itemBytes, const std::string& keyBody = "")
{
    std::string out;
    putText(out, "Drvl:" + name);
    putI32(out, items);
    for (int i = 0; i < items; ++i) {
        putText(out, keyBody.empty() ? "p" + std::to_string(10000 + i) : std::to_string(10000 + i) + keyBody);
        putI32(out, itemBytes);
        out.append(static_cast<size_t>(itemBytes), static_cast<char>('a' + i % 26));
    }
    return out;
}

// The name part of preset p (from 0) of a bank of the run.
inline std::string presetName(const BankRun& run, int p)
{
    return run.nameBody.empty() ? std::string("Preset") : "P" + std::to_string(p + 1) + " " + run.nameBody;
}

inline std::string bankForm(const std::string& name, const BankRun& run)
{
    std::string out;
    putText(out, name);
    putI32(out, run.presets);
    const std::string preset = presetForm("Preset", run.items, run.itemBytes, run.keyBody);
    for (int p = 0; p < run.presets; ++p)
        out += run.nameBody.empty() ? preset : presetForm(presetName(run, p), run.items, run.itemBytes, run.keyBody);
    return out;
}

// One compressed block of the tag, as the product writes it.
inline std::string compressed(const std::string& payload, int tag)
{
    lumo::CBuffer<unsigned char, 48> bytes;
    bytes.allocinit(static_cast<int>(payload.size()));
    std::copy(payload.begin(), payload.end(), bytes.getPtr());
    lumo::CWriteSeqBuffer out(1 << 16);
    if (out.writeCompressedData(bytes, tag) != 0)
        return std::string();
    lumo::CBuffer<unsigned char, 48> block;
    out.moveToBuffer(block);
    return std::string(reinterpret_cast<const char*>(block.getPtr()), static_cast<size_t>(block.getCapacity()));
}

// The list form of the store, and the items it holds.
inline std::string listForm(const StoreKind& kind, long long& items)
{
    int banks = 0;
    for (const BankRun& run : kind.banks)
        banks += run.count;
    std::string list;
    putI32(list, banks);
    items = 0;
    int k = 0;
    for (const BankRun& run : kind.banks)
        for (int b = 0; b < run.count; ++b) {
            list += bankForm("Bank " + std::to_string(++k), run);
            items += static_cast<long long>(run.presets) * run.items;
        }
    return list;
}

// What the list costs in memory once read (its block and its records), as its readers count it;
// -1 when they refuse it.
inline long long listCost(const std::string& list)
{
    lumo::CMemoryReader reader(list.data(), static_cast<int>(list.size()));
    lumo::CAudioPreset::CHeldCost cost{ static_cast<long long>(list.size()), lumo::CAudioPresetBank::MaxListCost };
    return lumo::isError(lumo::CAudioPresetBank::checkList(reader, cost)) ? -1 : cost.held;
}

inline std::string storeFile(const StoreKind& kind)
{
    long long items = 0;
    return compressed(listForm(kind, items), lumo::CAudioPresetBank::ListTag);
}

inline std::string bankFile(const BankRun& run)
{
    return compressed(bankForm("Loaded", run), lumo::CAudioPresetBank::FileTag);
}

// The preset manager's parts while it stands where it opens, in points from the editor's
// top-left; its lists' rows.
constexpr Box ManagerBankAdd{4, 478, 28, 24};
constexpr Box ManagerBankLoad{68, 478, 44, 24};
constexpr Box ManagerBankSave{116, 478, 44, 24};
constexpr double ManagerRowTop = 189, ManagerRowHeight = 17;
constexpr double ManagerBankX = 100, ManagerPresetX = 300;
// The title bar's preset menu: its rows, and a bank's presets opening level with its row.
constexpr double MenuRowX = 40, MenuFirstBankY = 71, MenuPresetX = 200;

inline std::string point(double x, double y)
{
    return std::to_string(x) + " " + std::to_string(y);
}

inline std::vector<std::string> press(double x, double y, const std::string& settle = "frames 4")
{
    const std::string at = point(x, y);
    return {"move " + at, "press L " + at, "release L " + at, settle};
}

inline std::vector<std::string> pressBox(const Box& box)
{
    return press(box.centreX(), box.centreY());
}

inline double managerRowY(int row)
{
    return ManagerRowTop + (row + 0.5) * ManagerRowHeight;
}

// What a gesture is, in dravel-host's editor events, after the editor's opening.
struct Gesture {
    const char* name;
    bool inManager; // the manager opened first
    std::vector<std::string> events;
};

// Every gesture: the quick menu's first opening and a pick in it of the first shared bank's first
// preset; in the preset manager, its opening, a double click on that preset, the bank saved to
// savedFile, a bank added, and bankFile loaded. Each in its own process for the benchmark; in
// one process, in this order, for the test (the Load last: it may be refused with a message).
inline std::vector<Gesture> gestures(const std::string& bankFile, const std::string& savedFile)
{
    const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const double bankY = managerRowY(2);
    const std::string preset = point(ManagerPresetX, managerRowY(0));
    return {
        {"menu", false, pressBox(mainwindow::QuickPresets)},
        {"menu pick", false,
         join({press(mainwindow::QuickPresets.centreX(), mainwindow::QuickPresets.centreY(), "wait 300"),
               press(MenuRowX, MenuFirstBankY, "wait 300"), press(MenuPresetX, MenuFirstBankY)})},
        {"manager", true, {"frames 4"}},
        {"activate", true,
         join({press(ManagerBankX, bankY),
               {"move " + preset, "press L " + preset, "release L " + preset, "press L " + preset + " 2",
                "release L " + preset, "frames 4"}})},
        {"save", true, join({press(ManagerBankX, bankY), {"choose " + savedFile}, pressBox(ManagerBankSave)})},
        {"add", true, join({pressBox(ManagerBankAdd), {"key R", "key return", "frames 8"}})},
        {"load", true, join({{"choose " + bankFile}, pressBox(ManagerBankLoad), {"frames 8"}})},
    };
}

inline std::vector<std::string> managerOpening()
{
    std::vector<std::string> events = pressBox(mainwindow::ManagerButton);
    events.push_back("frames 8");
    return events;
}

// The banks' names and preset counts the store file holds, one "name count" a line, read as the
// manager reads a store at the bounds; "<unreadable>" when it does not read.
inline std::string storedBankCounts(const std::filesystem::path& file)
{
    using namespace lumo;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    CMemoryReader reader(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    CAppData::CByteBuffer block;
    if (bytes.empty() ||
        reader.readCompressedData(block, CAudioPresetBank::ListTag, CAudioPresetBank::MaxListFormBytes) != 0)
        return "<unreadable>";
    CMemoryReader list(block);
    CAudioPresetBank::CBankList banks, spare;
    if (CAudioPresetBank::importList(list, banks, spare, CAudioPreset::ItemFilter()) != 0)
        return "<unreadable>";
    std::string text;
    for (int k = 0; k < banks.getCount(); ++k)
        text += std::string(banks[k].name.convertToASCII().getASCIIPtr()) + " " +
                std::to_string(banks[k].getItemCount()) + "\n";
    return text;
}

struct HostPeak {
    bool ok = false;
    double peakMB = 0;
    double cpuSeconds = 0;
};

// Preference folders below root, made afresh, whose user folder holds the store file (none when
// empty); the user folder is returned.
inline std::filesystem::path makeFolders(const std::filesystem::path& root, const std::string& store)
{
    namespace fs = std::filesystem;
    fs::remove_all(root);
    const fs::path folder = root / "user" / "Quenlor/Audio Plug-Ins/Dravel";
    fs::create_directories(folder);
    fs::create_directories(root / "local");
    if (!store.empty())
        std::ofstream(folder / "shared-banks", std::ios::binary) << store;
    return folder;
}

// dravel-host opening the editor, then the events, then the further arguments, on the preference
// folders below root (makeFolders), as a child of this process whose standard output goes to
// output (a descriptor, or /dev/null when -1) and standard error with it. A started program's
// maximum resident set begins at its starter's high mark (the kernel keeps it across exec): the
// caller holds no large buffer now, and its high mark is restarted at what it holds. 0 when it
// did not start.
inline pid_t spawnHost(const char* program, const std::filesystem::path& root, const std::vector<std::string>& events,
                       const std::vector<std::string>& more = {}, int output = -1)
{
    std::vector<std::string> words{program, "--editor", "--frames", "2"};
    for (const std::string& line : events) {
        words.push_back("--event");
        words.push_back(line);
    }
    words.insert(words.end(), more.begin(), more.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables{"LUMO_PREFS_USER=" + (root / "user").string(),
                                       "LUMO_PREFS_LOCAL=" + (root / "local").string(), "LUMO_URL_OPENER=off"};
    std::vector<char*> env;
    for (std::string& variable : variables)
        env.push_back(variable.data());
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (entry.rfind("LUMO_PREFS_", 0) != 0 && entry.rfind("LUMO_URL_OPENER=", 0) != 0)
            env.push_back(*e);
    }
    env.push_back(nullptr);
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : 0;
}

// The child's end: whether it exited with 0, its peak resident size and its processor time.
inline HostPeak waitHost(pid_t child)
{
    HostPeak peak;
    int status = 0;
    rusage usage{};
    if (child == 0 || wait4(child, &status, 0, &usage) != child)
        return peak;
    peak.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    peak.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    peak.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return peak;
}

// dravel-host opening the editor, then the events, on preference folders below root (made
// afresh) whose user folder holds the store file (none when empty); output dropped. The store
// folder is left as the run leaves it, for the caller to look at.
inline HostPeak runHost(const char* program, const std::filesystem::path& root, const std::string& store,
                        const std::vector<std::string>& events, const std::vector<std::string>& more = {})
{
    makeFolders(root, store);
    return waitHost(spawnHost(program, root, events, more));
}

// A dravel-host process on folders another one shares, run until its script awaits a file (the
// "await PATH" line, which it tells on its standard output), so that the other can act then, and
// let go on by making that file.
class AwaitingHost {
public:
    AwaitingHost() = default;
    AwaitingHost(const AwaitingHost&) = delete;
    AwaitingHost& operator=(const AwaitingHost&) = delete;
    ~AwaitingHost()
    {
        if (child != 0)
            finish();
    }

    // Starts it and reads what it prints until it awaits `go`; false when it ended first.
    bool start(const char* program, const std::filesystem::path& root, const std::vector<std::string>& events,
               const std::vector<std::string>& more = {})
    {
        int ends[2];
        if (pipe(ends) != 0)
            return false;
        child = spawnHost(program, root, events, more, ends[1]);
        close(ends[1]);
        output = fdopen(ends[0], "r");
        return child != 0 && output != nullptr;
    }

    bool untilAwaiting(const std::filesystem::path& go)
    {
        const std::string awaiting = "Awaiting " + go.string() + ".";
        char line[4096];
        while (output != nullptr && std::fgets(line, sizeof line, output) != nullptr)
            if (std::string(line).rfind(awaiting, 0) == 0)
                return true;
        return false;
    }

    // Reads the rest of what it prints and waits for its end (the caller has made the files it
    // awaits).
    HostPeak finish()
    {
        char line[4096];
        while (output != nullptr && std::fgets(line, sizeof line, output) != nullptr) {
        }
        if (output != nullptr)
            std::fclose(std::exchange(output, nullptr));
        return waitHost(std::exchange(child, 0));
    }

private:
    pid_t child = 0;
    std::FILE* output = nullptr;
};

} // namespace dravelhost::test::storegestures
