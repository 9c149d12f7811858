// What the shared-bank store costs the product's editor, on preference folders of their own
// holding
//   0: no store (the reference the other figures stand beside),
//   1: the largest store of real presets: 4 banks of 1024 copies of the factory bank's first
//      preset (77 items, about 9 KB),
//   2: the largest store the bounds accept in items: every item a store brings and the bytes its
//      cost in memory leaves them (StoreGestureRun.h's ItemsAndCost: 4 banks of 1024 presets of
//      128 items of 33 bytes).
// BM_EditorOpeningOnStore opens the editor; BM_ManagerOpeningOnStore then presses the preset
// manager's button; BM_QuickMenuOpeningOnStore then presses the quick preset menu, whose first
// opening reads the store's names.
// Each iteration runs two processes. A dravel-host process doing the same gives the whole
// process's counters: "peak MB" (its maximum resident set) and "cpu s" (its user and system time:
// start-up, bundle load, opening, render workers). A process of this benchmark (a run of
// BM_StoreOpeningStep) opens the product's editor through the host library and times the step
// itself on the UI thread, where the editor, the manager and the menu open: "ui s" is that
// thread's CPU time from the step's start to its last frame (the editor's opening: open() and two
// frames; the manager's and the menu's: the press and release and four frames), "ui wall s" the
// time that passed meanwhile, both of the run of least CPU time (the others' excess is the
// machine's load). Goal for store 2: at most 256 MB and 1 s on the UI thread.
#if defined(DRAVEL_BENCH_HOST_PROGRAM) && defined(DRAVEL_BENCH_FACTORY_BANK) &&                                 \
    defined(DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE) && defined(DRAVEL_BENCH_PRODUCT_BUNDLE)
#include "CAudioPresetBank.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "MainWindowBoxes.h"
#include "ProductBenchEditor.h"
#include "StoreGestureRun.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lumo;
namespace fs = std::filesystem;

enum StoreKind { NoStore, RealStore, BoundsStore };

constexpr int StoreBanks = CAudioPresetBank::MaxListPresetCount / CAudioPresetBank::MaxPresetCount;

using dravelhost::test::storedform::putI32;
using dravelhost::test::storedform::putText;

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

// The store's block as the preset manager writes it; empty when the kind has none.
std::string storeBlock(StoreKind kind)
{
    if (kind == NoStore)
        return std::string();
    std::string list;
    if (kind == BoundsStore) {
        long long items = 0;
        list = dravelhost::test::storegestures::listForm(dravelhost::test::storegestures::ItemsAndCost, items);
    } else {
        putI32(list, StoreBanks);
        const std::string real = realPreset();
        for (int b = 0; b < StoreBanks; ++b) {
            putText(list, "Bank " + std::to_string(b + 1));
            putI32(list, CAudioPresetBank::MaxPresetCount);
            for (int p = 0; p < CAudioPresetBank::MaxPresetCount; ++p)
                list += real;
        }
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

// What is opened after the editor.
enum Step { EditorOnly, Manager, QuickMenu };

const char* const StepVariable = "DRAVEL_BENCH_STORE_STEP";
const char* const StoreFileVariable = "DRAVEL_BENCH_STORE_FILE";
const char* const ResultFdVariable = "DRAVEL_BENCH_STORE_RESULT_FD";

// The pointer lines of a press where the box is drawn, then frames.
std::vector<std::string> pressLines(const dravelhost::test::Box& box, int frames)
{
    const std::string at = std::to_string(box.centreX()) + " " + std::to_string(box.centreY());
    return {"move " + at, "press L " + at, "release L " + at, "frames " + std::to_string(frames)};
}

std::vector<std::string> stepLines(Step step)
{
    if (step == Manager)
        return pressLines(dravelhost::test::mainwindow::ManagerButton, 4);
    if (step == QuickMenu)
        return pressLines(dravelhost::test::mainwindow::QuickPresets, 4);
    return {};
}

// The program with the arguments and extra environment, output dropped; its counters.
ChildRun runProgram(const std::vector<std::string>& arguments, const std::vector<std::pair<std::string, std::string>>& env,
                    int keepFd = -1)
{
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    ChildRun run;
    // The child's maximum resident set begins at this process's high mark (the kernel keeps it
    // across exec): it is restarted at what this process holds now.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        setenv("LUMO_URL_OPENER", "off", 1);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        if (keepFd >= 0)
            fcntl(keepFd, F_SETFD, 0);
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
    return run;
}

const fs::path StoreFolder = "Quenlor/Audio Plug-Ins/Dravel";

// dravel-host opening the editor, then the step, on fresh preference folders below `root` holding
// the store.
ChildRun runHost(const fs::path& root, const std::string& block, Step step)
{
    fs::remove_all(root);
    const fs::path user = root / "user";
    fs::create_directories(user / StoreFolder);
    fs::create_directories(root / "local");
    if (!block.empty())
        std::ofstream(user / StoreFolder / "shared-banks", std::ios::binary) << block;
    std::vector<std::string> arguments{DRAVEL_BENCH_HOST_PROGRAM, "--editor", "--frames", "2"};
    for (const std::string& line : stepLines(step)) {
        arguments.push_back("--event");
        arguments.push_back(line);
    }
    const ChildRun run =
        runProgram(arguments, {{"LUMO_PREFS_USER", user.string()}, {"LUMO_PREFS_LOCAL", (root / "local").string()}});
    fs::remove_all(root);
    return run;
}

// The UI thread's CPU time and the time passed of one step.
struct StepTimes {
    bool ok = false;
    double cpuSeconds = 0;
    double wallSeconds = 0;
};

// This benchmark program running BM_StoreOpeningStep on the store file (empty: no store).
StepTimes runStepChild(const fs::path& storeFile, Step step)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    const ChildRun run = length > 0 ? runProgram({std::string(self, static_cast<size_t>(length)),
                                                  "--benchmark_filter=^BM_StoreOpeningStep/"},
                                                 {{StepVariable, std::to_string(step)},
                                                  {StoreFileVariable, storeFile.string()},
                                                  {ResultFdVariable, std::to_string(fds[1])}},
                                                 fds[1])
                                    : ChildRun{};
    close(fds[1]);
    char text[256] = {};
    const ssize_t got = read(fds[0], text, sizeof text - 1);
    close(fds[0]);
    StepTimes times;
    times.ok = run.ok && got > 0 && std::sscanf(text, "%lf %lf", &times.cpuSeconds, &times.wallSeconds) == 2;
    return times;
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

void runOpening(benchmark::State& state, Step step)
{
    const auto kind = static_cast<StoreKind>(state.range(0));
    const std::string& block = cachedBlock(kind);
    if (kind != NoStore && block.empty()) {
        state.SkipWithError("the store could not be made");
        return;
    }
    const fs::path root = fs::temp_directory_path() / ("dravel-bench-store-" + std::to_string(getpid()));
    const fs::path storeFile = fs::temp_directory_path() / ("dravel-bench-store-" + std::to_string(getpid()) + ".alst");
    fs::remove(storeFile);
    if (!block.empty())
        std::ofstream(storeFile, std::ios::binary) << block;
    ChildRun last;
    StepTimes times;
    for (auto _ : state) {
        last = runHost(root, block, step);
        const StepTimes run = runStepChild(block.empty() ? fs::path() : storeFile, step);
        if (!last.ok || !run.ok) {
            state.SkipWithError(!last.ok ? "dravel-host failed" : "the timed step failed");
            break;
        }
        // The least of the runs: what other load on the machine adds is noise here.
        if (!times.ok || run.cpuSeconds < times.cpuSeconds)
            times = run;
        state.SetIterationTime(last.wallSeconds);
    }
    fs::remove(storeFile);
    state.counters["peak MB"] = last.peakMB;
    state.counters["cpu s"] = last.cpuSeconds;
    state.counters["ui s"] = times.cpuSeconds;
    state.counters["ui wall s"] = times.wallSeconds;
    state.counters["store MB"] = static_cast<double>(block.size()) / (1 << 20);
}

void BM_EditorOpeningOnStore(benchmark::State& state)
{
    runOpening(state, EditorOnly);
}
BENCHMARK(BM_EditorOpeningOnStore)->ArgName("store")->DenseRange(0, 2)->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);

void BM_ManagerOpeningOnStore(benchmark::State& state)
{
    runOpening(state, Manager);
}
BENCHMARK(BM_ManagerOpeningOnStore)->ArgName("store")->DenseRange(0, 2)->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);

void BM_QuickMenuOpeningOnStore(benchmark::State& state)
{
    runOpening(state, QuickMenu);
}
BENCHMARK(BM_QuickMenuOpeningOnStore)->ArgName("store")->DenseRange(0, 2)->UseManualTime()->Iterations(3)->Unit(
    benchmark::kMillisecond);

// ---- The timed step, in a process of its own ----

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Opens the editor on the product (preference folders of its own, holding a copy of the store
// file when one is named), then the step; writes the UI thread's CPU time and the time passed of
// the step (of the editor's opening when the step is the editor alone) to the result pipe.
bool timeStep(Step step, const char* storeFile, int resultFd)
{
    // ProductBenchBundle's preference folders, made before it so that the store is there.
    const fs::path prefs = fs::temp_directory_path() / ("dravel-store-bench-" + std::to_string(getpid()));
    if (storeFile != nullptr && *storeFile != 0) {
        fs::create_directories(prefs / "user" / StoreFolder);
        fs::copy_file(storeFile, prefs / "user" / StoreFolder / "shared-banks");
    }
    dravelhost::bench::ProductBenchBundle product("store", DRAVEL_BENCH_PRODUCT_BUNDLE);
    if (!product.loaded)
        return false;
    dravelhost::EditorSession session(product.log, product.effect(), product.loop, &product.clock, nullptr);
    double cpu = threadSeconds();
    double wall = wallSeconds();
    if (!session.open())
        return false;
    session.advanceFrames(2);
    if (step != EditorOnly) {
        dravelhost::EditorScript script;
        const std::vector<std::string> lines = stepLines(step);
        for (size_t i = 0; i < lines.size(); ++i)
            if (!script.addLine(lines[i], static_cast<int>(i) + 1))
                return false;
        cpu = threadSeconds();
        wall = wallSeconds();
        for (const dravelhost::EditorCommand& command : script.commands())
            if (!session.run(command))
                return false;
    }
    cpu = threadSeconds() - cpu;
    wall = wallSeconds() - wall;
    const std::string result = std::to_string(cpu) + " " + std::to_string(wall) + "\n";
    const bool written = write(resultFd, result.data(), result.size()) == static_cast<ssize_t>(result.size());
    session.close();
    return written;
}

void BM_StoreOpeningStep(benchmark::State& state)
{
    const char* step = std::getenv(StepVariable);
    const char* fd = std::getenv(ResultFdVariable);
    for (auto _ : state) {
        if (step == nullptr || fd == nullptr ||
            !timeStep(static_cast<Step>(std::atoi(step)), std::getenv(StoreFileVariable), std::atoi(fd)))
            state.SkipWithError("the step failed");
    }
}
// Only in the process runStepChild starts.
const bool StepRegistered = std::getenv(StepVariable) != nullptr &&
                            benchmark::RegisterBenchmark("BM_StoreOpeningStep", BM_StoreOpeningStep)->Iterations(1) != nullptr;

} // namespace
#endif
