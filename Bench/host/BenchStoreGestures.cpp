// What each gesture of the product's editor costs in memory on the largest shared-bank stores the
// bounds accept (Tests/Host/StoreGestureRun.h), and on two more:
//   0 items and cost, 1 bytes and cost, 2 held items: as there;
//   3 real: 4 banks of 1024 copies of the factory bank's first preset (77 items, about 9 KB),
//     the largest store of the product's own presets;
//   4 past the cost: 4 banks of 1024 presets of 128 items of 113 bytes, within the items and the
//     bytes a store brings but not the memory they cost together (accepted before the cost was
//     bounded); it is refused as it inflates and set aside when it is first read;
//   5 to 8: the stores of keys of 2-, 3- and 4-byte characters and of ASCII widened by one letter;
//   9 to 13: the stores of names of ASCII widened by one CJK letter, of 2-, 3- and 4-byte
//     characters and of ASCII (StoreGestureRun.h).
// Each run of BM_StoreGesture/<store>/<gesture> is one dravel-host process on preference folders
// of its own: it opens the editor and, for a gesture of the preset manager, the manager, then
// makes the gesture ("editor": the opening alone; "menu": the title bar's preset menu opened;
// "menu pick": a shared preset picked in it; "manager": the manager opened; "activate": a double
// click on a preset in it; "save": its bank saved to a file; "add": a bank added; "load": the
// largest bank file loaded, which a store at its bounds refuses after reading it; "preset add":
// the engine's state added as a preset of the first shared bank, which a full bank refuses;
// "list": the first shared bank's presets listed; "delete", "rename", "preset save": its first
// preset deleted, renamed, saved to a file; "export load": the first shared bank saved to a file
// and loaded again). Two editors, B measured: "second add" (B's manager lists the first bank, A
// adds a bank, then B adds one), "second pick" (B's menu shows the first bank, A adds a bank,
// then B picks a preset there); "other peak MB" is A's. "peak MB" is the process's maximum
// resident set, "cpu s" its user and system time. Goal: every peak at most 256 MB.
#if defined(DRAVEL_BENCH_HOST_PROGRAM) && defined(DRAVEL_BENCH_FACTORY_BANK) &&                                 \
    defined(DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE)
#include "StoreGestureRun.h"

#include "ErrorCodes.h"
#include "ManagerScript.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lumo;
namespace fs = std::filesystem;
namespace sg = dravelhost::test::storegestures;

const sg::StoreKind PastCost{"past the cost", {{4, 1024, 128, 113}}};

// The list form of 4 banks of 1024 copies of the factory bank's first preset; empty when the
// factory bank does not load.
std::string realList()
{
    CAudioPresetBank factory;
    if (isError(factory.load(CString(DRAVEL_BENCH_FACTORY_BANK))) || factory.getItemCount() == 0)
        return std::string();
    CWriteSeqBuffer out(1 << 14);
    if (isError(factory[0].exportData(out)))
        return std::string();
    CBuffer<unsigned char, 48> bytes;
    out.moveToBuffer(bytes);
    const std::string preset(reinterpret_cast<const char*>(bytes.getPtr()), static_cast<size_t>(bytes.getCapacity()));
    constexpr int Banks = CAudioPresetBank::MaxListPresetCount / CAudioPresetBank::MaxPresetCount;
    std::string list;
    sg::putI32(list, Banks);
    for (int b = 0; b < Banks; ++b) {
        sg::putText(list, "Bank " + std::to_string(b + 1));
        sg::putI32(list, CAudioPresetBank::MaxPresetCount);
        for (int p = 0; p < CAudioPresetBank::MaxPresetCount; ++p)
            list += preset;
    }
    return list;
}

// The store file of each kind, made once.
const std::string& storeOf(int store)
{
    static const sg::StoreKind* const kinds[] = { &sg::ItemsAndCost,   &sg::BytesAndCost,  &sg::HeldItems,
                                                  nullptr,             &PastCost,          &sg::TwoByteKeys,
                                                  &sg::ThreeByteKeys,  &sg::FourByteKeys,  &sg::WideAsciiKeys,
                                                  &sg::WideAsciiNames, &sg::TwoByteNames,  &sg::ThreeByteNames,
                                                  &sg::FourByteNames,  &sg::AsciiNames };
    static std::string files[std::size(kinds)];
    static bool made[std::size(kinds)] = {};
    if (!made[store]) {
        long long items = 0;
        const std::string list = kinds[store] == nullptr ? realList() : sg::listForm(*kinds[store], items);
        files[store] = list.empty() ? std::string() : sg::compressed(list, CAudioPresetBank::ListTag);
        made[store] = true;
    }
    return files[store];
}

constexpr const char* StoreNames[] = {"items and cost",   "bytes and cost", "held items",   "real",
                                      "past the cost",    "2-byte keys",    "3-byte keys",  "4-byte keys",
                                      "wide ASCII keys",  "wide ASCII names", "2-byte names", "3-byte names",
                                      "4-byte names",     "ASCII names"};
constexpr int StoreCount = 14;
const char* const GestureNames[] = {"editor", "menu",   "menu pick", "manager",     "activate",    "save",
                                    "add",    "load",   "preset add", "list",       "delete",      "rename",
                                    "preset save", "export load", "second add", "second pick"};
constexpr int GestureCount = 16;
// The gestures from "list" on, made on the first shared bank's first preset; the two editors' last.
constexpr int FirstBankGesture = 9;
constexpr int FirstTwoEditorGesture = 14;

// The edit of the other list: the engine's state stored as a new preset of the first shared bank
// (77 items, about 9 KB), named "P".
sg::Gesture presetAdd()
{
    constexpr dravelhost::test::Box PresetAddButton{260, 478, 28, 24};
    std::vector<std::string> events = sg::press(sg::ManagerBankX, sg::managerRowY(2));
    for (const std::string& line : sg::pressBox(PresetAddButton))
        events.push_back(line);
    for (const char* line : {"key P", "key return", "frames 8"})
        events.push_back(line);
    return {"preset add", true, events};
}

namespace ms = dravelhost::test::managerscript;

// The gestures on the first shared bank, from "list" on, in the preset manager opened.
std::vector<std::string> firstBankGesture(int gesture, const fs::path& file)
{
    using ms::operator+;
    const ms::Script list = ms::openManager() + ms::pickBank(0);
    const ms::Script chosen{"choose " + file.string()};
    switch (gesture) {
    case FirstBankGesture:
        return list;
    case FirstBankGesture + 1:
        return list + ms::pickPreset(0) + ms::confirmed(ms::PresetDelete);
    case FirstBankGesture + 2:
        return list + ms::pickPreset(0) + ms::pressAt(ms::rowPoint(ms::PresetRowX, 0)) + ms::Script{"wait 550"} +
               ms::typed("Renamed");
    case FirstBankGesture + 3:
        return list + ms::pickPreset(0) + chosen + ms::pressAt("453 487");
    default:
        return list + chosen + ms::pressAt("137 487") + chosen + ms::pressAt("90 487") + ms::Script{"frames 4"};
    }
}

// B's gesture after A's, two editors on one store; A's peak goes into other.
sg::HostPeak runTwoEditors(const fs::path& root, const std::string& file, int gesture, sg::HostPeak& other)
{
    using ms::operator+;
    const fs::path go = root / "go";
    sg::makeFolders(root / "prefs", file);
    const bool isPick = gesture == FirstTwoEditorGesture + 1;
    const ms::Script menu = sg::press(dravelhost::test::mainwindow::QuickPresets.centreX(),
                                      dravelhost::test::mainwindow::QuickPresets.centreY(), "wait 300") +
                            sg::press(sg::MenuRowX, sg::MenuFirstBankY, "wait 300");
    const ms::Script before = isPick ? menu : ms::openManager() + ms::pickBank(0);
    const ms::Script after = isPick ? sg::press(sg::MenuPresetX, sg::MenuFirstBankY + ms::RowStep)
                                    : ms::pressAt(ms::BankAdd) + ms::typed("Mine");
    sg::AwaitingHost editor;
    if (!editor.start(DRAVEL_BENCH_HOST_PROGRAM, root / "prefs", before + ms::Script{"await " + go.string()} + after) ||
        !editor.untilAwaiting(go))
        return editor.finish();
    other = sg::waitHost(sg::spawnHost(DRAVEL_BENCH_HOST_PROGRAM, root / "prefs",
                                       ms::openManager() + ms::pressAt(ms::BankAdd) + ms::typed("Other")));
    std::ofstream(go.string()) << "";
    return editor.finish();
}

void runGesture(benchmark::State& state, int store, int gesture)
{
    const std::string& file = storeOf(store);
    if (file.empty()) {
        state.SkipWithError("the store could not be made");
        return;
    }
    const fs::path root = fs::temp_directory_path() / ("dravel-bench-gestures-" + std::to_string(getpid()));
    const fs::path bankFile = fs::temp_directory_path() / ("dravel-bench-gestures-" + std::to_string(getpid()) + ".cbf");
    const fs::path saved = fs::temp_directory_path() / ("dravel-bench-saved-" + std::to_string(getpid()) + ".cbf");
    std::ofstream(bankFile, std::ios::binary) << sg::bankFile(sg::LargestBankFile);
    std::vector<std::string> events;
    if (gesture >= FirstBankGesture && gesture < FirstTwoEditorGesture) {
        events = firstBankGesture(gesture, saved);
    } else if (gesture > 0 && gesture < FirstBankGesture) {
        std::vector<sg::Gesture> all = sg::gestures(bankFile.string(), saved.string());
        all.push_back(presetAdd());
        const sg::Gesture& made = all[static_cast<size_t>(gesture - 1)];
        if (made.inManager)
            events = sg::managerOpening();
        events.insert(events.end(), made.events.begin(), made.events.end());
    }
    sg::HostPeak last;
    sg::HostPeak other;
    for (auto _ : state) {
        last = gesture >= FirstTwoEditorGesture ? runTwoEditors(root, file, gesture, other)
                                                : sg::runHost(DRAVEL_BENCH_HOST_PROGRAM, root, file, events);
        if (!last.ok) {
            state.SkipWithError("dravel-host failed");
            break;
        }
    }
    fs::remove_all(root);
    fs::remove(bankFile);
    fs::remove(saved);
    state.counters["peak MB"] = last.peakMB;
    if (gesture >= FirstTwoEditorGesture)
        state.counters["other peak MB"] = other.peakMB;
    state.counters["cpu s"] = last.cpuSeconds;
    state.counters["store MB"] = static_cast<double>(file.size()) / (1 << 20);
}

const bool GesturesRegistered = [] {
    for (int store = 0; store < StoreCount; ++store)
        for (int gesture = 0; gesture < GestureCount; ++gesture) {
            std::string name = std::string("BM_StoreGesture/") + StoreNames[store] + "/" + GestureNames[gesture];
            for (char& c : name)
                c = c == ' ' ? '_' : c;
            benchmark::RegisterBenchmark(name.c_str(), runGesture, store, gesture)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    return true;
}();

} // namespace
#endif
