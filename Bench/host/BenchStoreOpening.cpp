// What the shared-bank store costs the product's editor: peak resident memory and CPU time of a
// dravel-host process that opens the editor (BM_EditorOpeningOnStore), and that then opens the
// preset manager (BM_ManagerOpeningOnStore), on preference folders of its own holding
//   0: no store (the reference the other figures stand beside),
//   1: the largest store of real presets: 4 banks of 1024 copies of the factory bank's first
//      preset (77 items, about 9 KB),
//   2: the largest store the bounds accept: 4 banks of 1024 presets of 128 items, 127 of 48 bytes
//      (the most an item holds without a block of its own) and one of 8 KB: every item and all
//      but about 2 MB of the bytes a store may bring.
// The editor and the manager open on the host's main thread, the UI thread, with no audio
// running: the CPU time is the UI thread's. Counters: "peak MB" (the child's maximum resident
// set), "cpu s" (its user and system time). Goal for store 2: at most 256 MB and 1 s.
#if defined(DRAVEL_BENCH_HOST_PROGRAM) && defined(DRAVEL_BENCH_FACTORY_BANK) &&                                 \
    defined(DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE)
#include "CAudioPresetBank.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "MainWindowBoxes.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lumo;
namespace fs = std::filesystem;

enum StoreKind { NoStore, RealStore, BoundsStore };

constexpr int StoreBanks = CAudioPresetBank::MaxListPresetCount / CAudioPresetBank::MaxPresetCount;

void putI32(std::string& out, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(static_cast<uint32_t>(value) >> (8 * i)));
}

void putText(std::string& out, const std::string& text)
{
    putI32(out, static_cast<int32_t>(text.size()));
    out += text;
}

// The preset form of the factory bank's first preset.
std::string realPreset()
{
    CAudioPresetBank bank;
    if (isError(bank.load(CString(DRAVEL_BENCH_FACTORY_BANK))) || bank.getItemCount() == 0)
        return std::string();
    CWriteSeqBuffer out(1 << 14);
    if (isError(bank[0].exportData(out)))
        return std::string();
    CBuffer<unsigned char, 48> bytes;
    out.moveToBuffer(bytes);
    return std::string(reinterpret_cast<const char*>(bytes.getPtr()), static_cast<size_t>(bytes.getCapacity()));
}

// A preset at the bounds: 128 items under ascending keys, the last one of 8 KB.
std::string boundsPreset(int index)
{
    constexpr int Items = CAudioPresetBank::MaxBankItemCount / CAudioPresetBank::MaxPresetCount;
    std::string out;
    putText(out, "DRVL:Bound " + std::to_string(index));
    putI32(out, Items);
    for (int i = 0; i < Items; ++i) {
        const std::string key = "p" + std::to_string(1000 + i);
        const int length = i + 1 < Items ? 48 : 8 * 1024;
        putText(out, key);
        putI32(out, length);
        out.append(static_cast<size_t>(length), static_cast<char>('a' + i % 26));
    }
    return out;
}

// The store's block as the preset manager writes it; empty when the kind has none.
std::string storeBlock(StoreKind kind)
{
    if (kind == NoStore)
        return std::string();
    std::string list;
    putI32(list, StoreBanks);
    const std::string real = kind == RealStore ? realPreset() : std::string();
    for (int b = 0; b < StoreBanks; ++b) {
        putText(list, "Bank " + std::to_string(b + 1));
        putI32(list, CAudioPresetBank::MaxPresetCount);
        for (int p = 0; p < CAudioPresetBank::MaxPresetCount; ++p)
            list += kind == RealStore ? real : boundsPreset(p);
    }
    CBuffer<unsigned char, 48> payload;
    payload.allocinit(static_cast<int>(list.size()));
    std::copy(list.begin(), list.end(), payload.getPtr());
    CWriteSeqBuffer out(1 << 16);
    if (isError(out.writeCompressedData(payload, CAudioPresetBank::ListTag)))
        return std::string();
    CBuffer<unsigned char, 48> block;
    out.moveToBuffer(block);
    return std::string(reinterpret_cast<const char*>(block.getPtr()), static_cast<size_t>(block.getCapacity()));
}

struct ChildRun {
    bool ok = false;
    double peakMB = 0;
    double cpuSeconds = 0;
    double wallSeconds = 0;
};

// dravel-host with the arguments, on fresh preference folders below `root` holding the store.
ChildRun runHost(const fs::path& root, const std::string& block, const std::vector<std::string>& arguments)
{
    fs::remove_all(root);
    const fs::path user = root / "user";
    fs::create_directories(user / "Quenlor/Audio Plug-Ins/Dravel");
    fs::create_directories(root / "local");
    if (!block.empty())
        std::ofstream(user / "Quenlor/Audio Plug-Ins/Dravel/shared-banks", std::ios::binary) << block;
    std::vector<std::string> words{DRAVEL_BENCH_HOST_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setenv("LUMO_PREFS_USER", user.c_str(), 1);
        setenv("LUMO_PREFS_LOCAL", (root / "local").c_str(), 1);
        setenv("LUMO_URL_OPENER", "off", 1);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return run;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    fs::remove_all(root);
    return run;
}

const std::string& cachedBlock(StoreKind kind)
{
    static std::string blocks[3];
    static bool made[3] = {};
    if (!made[kind]) {
        blocks[kind] = storeBlock(kind);
        made[kind] = true;
    }
    return blocks[kind];
}

void runOpening(benchmark::State& state, bool withManager)
{
    const auto kind = static_cast<StoreKind>(state.range(0));
    const std::string& block = cachedBlock(kind);
    if (kind != NoStore && block.empty()) {
        state.SkipWithError("the store could not be made");
        return;
    }
    std::vector<std::string> arguments{"--editor", "--frames", "2"};
    if (withManager) {
        const auto& box = dravelhost::test::mainwindow::ManagerButton;
        const std::string at = std::to_string(box.centreX()) + " " + std::to_string(box.centreY());
        for (const std::string& line : {"move " + at, "press L " + at, "release L " + at, std::string("frames 4")}) {
            arguments.push_back("--event");
            arguments.push_back(line);
        }
    }
    const fs::path root = fs::temp_directory_path() / ("dravel-bench-store-" + std::to_string(getpid()));
    ChildRun last;
    for (auto _ : state) {
        last = runHost(root, block, arguments);
        if (!last.ok) {
            state.SkipWithError("dravel-host failed");
            break;
        }
        state.SetIterationTime(last.wallSeconds);
    }
    state.counters["peak MB"] = last.peakMB;
    state.counters["cpu s"] = last.cpuSeconds;
    state.counters["store MB"] = static_cast<double>(block.size()) / (1 << 20);
}

void BM_EditorOpeningOnStore(benchmark::State& state)
{
    runOpening(state, false);
}
BENCHMARK(BM_EditorOpeningOnStore)->ArgName("store")->DenseRange(0, 2)->UseManualTime()->Iterations(2)->Unit(
    benchmark::kMillisecond);

void BM_ManagerOpeningOnStore(benchmark::State& state)
{
    runOpening(state, true);
}
BENCHMARK(BM_ManagerOpeningOnStore)->ArgName("store")->DenseRange(0, 2)->UseManualTime()->Iterations(2)->Unit(
    benchmark::kMillisecond);

} // namespace
#endif
