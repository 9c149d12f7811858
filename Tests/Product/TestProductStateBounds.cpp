// State chunks from outside through the product: every stored number the instance may meet,
// and a chunk of a million items that name no parameter.
#include "CAudioPreset.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "PresetItemNumbers.h"
#include "ProductBundleFixture.h"

#include <cstring>
#include "SanitizedBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <csignal>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace dravelhost {
namespace {

using namespace lumo;
using BoundedChunk = std::vector<unsigned char>;

constexpr int PresetTag = 0x73727061; // "aprs"

// The sanitizers' shadow memory and quarantine make resident sizes meaningless.
using lumo::testsupport::SanitizedBuild;

BoundedChunk compressed(const CBuffer<unsigned char, 48>& plain)
{
    CWriteSeqBuffer writer(16384);
    EXPECT_EQ(writer.writeCompressedData(plain, PresetTag), 0);
    CBuffer<unsigned char, 48> block;
    writer.moveToBuffer(block);
    return BoundedChunk(block.getPtr(), block.getPtr() + block.getCapacity());
}

BoundedChunk boundedChunkOf(const CAudioPreset& preset)
{
    CWriteSeqBuffer writer(16384);
    EXPECT_EQ(preset.exportData(writer), 0);
    CBuffer<unsigned char, 48> plain;
    writer.moveToBuffer(plain);
    return compressed(plain);
}

bool boundedPresetOf(const BoundedChunk& chunk, CAudioPreset& preset)
{
    CMemoryReader reader(chunk.data(), static_cast<int>(chunk.size()));
    CBuffer<unsigned char, 48> plain;
    if (reader.readCompressedData(plain, PresetTag) != 0)
        return false;
    CMemoryReader items(plain);
    return preset.importData(items) == 0;
}

class ProductStateBounds : public ProductBundleTest {
protected:
    void SetUp() override
    {
        ProductBundleTest::SetUp();
        if (HasFatalFailure())
            return;
        instance = makeInstance(2);
        ASSERT_FALSE(HasFailure());
    }

    void TearDown() override
    {
        instance.reset();
        ProductBundleTest::TearDown();
    }

    // A stereo render of a 220 Hz tone: finite, and (unless the item routes) its level above
    // silence.
    void expectSounds(const std::string& what, bool audible)
    {
        constexpr int Block = 512;
        std::vector<float> in(Block), outL(Block), outR(Block);
        float* inputs[] = { in.data(), in.data() };
        float* outputs[] = { outL.data(), outR.data() };
        double sum = 0.0;
        bool finite = true;
        for (int b = 0; b < 8; ++b) {
            for (int i = 0; i < Block; ++i)
                in[static_cast<size_t>(i)] = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * (b * Block + i) / 48000.0));
            ASSERT_TRUE(instance->process(inputs, outputs, Block)) << what;
            for (int i = 0; i < Block; ++i) {
                finite = finite && std::isfinite(outL[static_cast<size_t>(i)]) && std::isfinite(outR[static_cast<size_t>(i)]);
                sum += static_cast<double>(outL[static_cast<size_t>(i)]) * outL[static_cast<size_t>(i)];
            }
        }
        EXPECT_TRUE(finite) << what;
        if (audible) {
            EXPECT_GT(sum, 1e-12) << what;
        }
    }

    std::unique_ptr<HostedInstance> instance;
};

TEST_F(ProductStateBounds, EveryStoredNumberLeavesTheOutputFiniteAndAudible)
{
    BoundedChunk state;
    ASSERT_TRUE(instance->saveState(state)) << instance->error();
    CAudioPreset defaults;
    ASSERT_TRUE(boundedPresetOf(state, defaults));
    const double values[] = { std::numeric_limits<double>::quiet_NaN(), INFINITY, -INFINITY, 1e300, -1e300, 0.0 };
    int tried = 0;
    for (auto it = defaults.items.begin(); it != defaults.items.end(); ++it)
        for (double value : values) {
            CAudioPreset changed = defaults;
            if (!withEveryNumber(it.value(), value, changed.items[it.key()]))
                break;
            const std::string what = std::string(it.key().getASCIIPtr()) + " = " + std::to_string(value);
            ASSERT_TRUE(instance->loadState(state)) << instance->error();
            ASSERT_TRUE(instance->loadState(boundedChunkOf(changed))) << what << ": " << instance->error();
            // A routing clamped to its first or last value may lead nowhere: the user's choice.
            expectSounds(what, std::strncmp(it.key().getASCIIPtr(), "io-params.", 10) != 0);
            ++tried;
        }
    EXPECT_GT(tried, 6 * 20) << "the product stores numbers in most of its items";
}

struct HostRun {
    int status = -1;
    bool traced = false;      // false where the system refuses tracing: no peak then
    long peakResidentKB = -1; // -1: not read
};

// The peak resident size of a live process, from /proc.
long residentPeakKB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Runs the program to its end. Its resident peak is read at its exit stop, while its memory
// still exists: the rusage of a child carries the peak of the process that forked it across
// exec, so it would measure this test process as much as the child.
HostRun runHost(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    HostRun run;
    const pid_t child = fork();
    if (child < 0)
        return run;
    if (child == 0) {
        // The leak checker of a sanitized host cannot run under a tracer: no peak there.
        if (!SanitizedBuild)
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    bool execStopSeen = false;
    int status = 0;
    while (waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status)) {
            run.status = WEXITSTATUS(status);
            break;
        }
        if (WIFSIGNALED(status) || !WIFSTOPPED(status))
            break;
        int forward = 0;
        if (!execStopSeen && WSTOPSIG(status) == SIGTRAP) {
            execStopSeen = true;
            run.traced = true;
            ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
        } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            run.peakResidentKB = residentPeakKB(child);
        } else {
            forward = WSTOPSIG(status);
        }
        ptrace(PTRACE_CONT, child, nullptr, forward);
    }
    return run;
}

BoundedChunk readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return BoundedChunk(std::istreambuf_iterator<char>(in), {});
}

// A million empty items whose keys name no parameter: far more items, and far more bytes, than a
// preset of the product can hold, so the chunk is refused whole; the host never holds more than
// the bound on the way.
TEST(ProductHostState, AMillionUnknownItemsAreRefusedWithinTheBound)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
        ("dravel-state-bounds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string defaultState = (dir / "default.state").string(), unknown = (dir / "unknown.state").string(),
                      saved = (dir / "saved.state").string(), wave = (dir / "out.wav").string();
    const std::string host = DRAVEL_TEST_HOST, bundle = std::string("--bundle=") + DRAVEL_TEST_BUNDLE;
    ASSERT_EQ(runHost({ host, bundle, "--process", DRAVEL_TEST_GUITAR_DI, wave, "--save-state=" + defaultState }).status, 0);
    CAudioPreset defaults;
    const BoundedChunk defaultChunk = readAll(defaultState);
    ASSERT_TRUE(boundedPresetOf(defaultChunk, defaults));

    CWriteSeqBuffer writer(1 << 20);
    writer.writeString(defaults.name);
    constexpr int Items = 1000000;
    writer.writeInt32(Items);
    char key[16];
    for (int i = 0; i < Items; ++i) {
        std::snprintf(key, sizeof key, "zz%07d", i);
        writer.writeString(CString(key));
        writer.writeInt32(0);
    }
    CBuffer<unsigned char, 48> plain;
    writer.moveToBuffer(plain);
    const BoundedChunk chunk = compressed(plain);
    std::ofstream(unknown, std::ios::binary).write(reinterpret_cast<const char*>(chunk.data()),
                                                   static_cast<std::streamsize>(chunk.size()));

    const HostRun run = runHost({ host, bundle, "--process", DRAVEL_TEST_GUITAR_DI, wave, "--load-state=" + unknown,
                              "--save-state=" + saved });
    EXPECT_NE(run.status, 0) << "the state is refused";
    EXPECT_FALSE(std::filesystem::exists(saved));
    // The chunk unpacks to 17 MB: read whole, or kept item by item, it would pass the bound.
    if (run.traced) {
        ASSERT_GE(run.peakResidentKB, 0) << "the host's resident peak could not be read";
        EXPECT_LT(run.peakResidentKB, 64 * 1024);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace dravelhost
