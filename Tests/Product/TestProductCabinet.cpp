// The product's cabinet as an instance's engine shows it: the product's description, creator
// table and embedded impulse set in-process, an instance core started as the host binding starts
// it, and the status text the convolver writes to "cab-status", which the editor's cabinet
// selector displays. The expected texts come from the impulse files' own headers.
#include "ProductCoreFixture.h"

#include "AllocationCounter.h"
#include "CAudioExtParam.h"
#include "CAudioExtParamList.h"
#include "CFileSet.h"
#include "CAudioProcess.h"
#include "CAudioProcessStack.h"
#include "CMemoryReader.h"
#include "CModBankedConvolver.h"

#include <algorithm>
#include <numbers>

#include <cstdint>
#include <cstdio>

namespace lumo {
namespace {

using producttest::ProductCore;
using producttest::ProductCoreTest;
using producttest::str;

constexpr int CabinetChannels = ProductCore::Channels;
constexpr int BlockLength = ProductCore::BlockLength;

// What a wave file's header announces: the "fmt " fields and the frames of "data".
struct WaveHeader {
    uint32_t rate = 0;
    int bits = 0;
    int64_t frames = -1;
};

uint32_t little(const unsigned char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Walks the RIFF chunks by hand; frames stay -1 when a chunk is missing or runs past the end.
WaveHeader headerOf(const unsigned char* bytes, int size)
{
    WaveHeader header;
    int blockAlign = 0;
    int64_t dataBytes = -1;
    if (size < 12 || std::string(reinterpret_cast<const char*>(bytes), 4) != "RIFF")
        return header;
    for (int at = 12; at + 8 <= size;) {
        const std::string id(reinterpret_cast<const char*>(bytes + at), 4);
        const int64_t length = little(bytes + at + 4, 4);
        if (at + 8 + length > size)
            return header;
        if (id == "fmt " && length >= 16) {
            header.rate = little(bytes + at + 12, 4);
            blockAlign = static_cast<int>(little(bytes + at + 20, 2));
            header.bits = static_cast<int>(little(bytes + at + 22, 2));
        } else if (id == "data") {
            dataBytes = length;
        }
        at += 8 + static_cast<int>(length) + static_cast<int>(length & 1);
    }
    if (blockAlign > 0 && dataBytes >= 0)
        header.frames = dataBytes / blockAlign;
    return header;
}

// The status the cabinet must show for a file of that header: the whole file's length in
// milliseconds, rounded half away from zero, written as seconds with three decimals.
std::string loadedText(const WaveHeader& header)
{
    const long long ms = std::llround(static_cast<double>(header.frames) / header.rate * 1000.0);
    char text[96];
    std::snprintf(text, sizeof text, "Loaded (%u, %d-bit, %lld.%03lld s)", header.rate, header.bits, ms / 1000,
                  ms % 1000);
    return text;
}

class ProductCabinet : public ProductCoreTest {
protected:
    void SetUp() override
    {
        ProductCoreTest::SetUp();
        CMemoryReader reader(ProductTest_Impulses, static_cast<int>(ProductTest_Impulses_size));
        ASSERT_EQ(str(getErrorChainText(impulses.loadSetFromStream(&reader))), "");
    }

    WaveHeader entryHeader(int id) const
    {
        const unsigned char* bytes = nullptr;
        int size = 0;
        EXPECT_TRUE(impulses.getFile(id, bytes, size)) << id;
        return bytes != nullptr ? headerOf(bytes, size) : WaveHeader();
    }

    CAudioExtParam* hostParam(const char* name) const
    {
        CAudioExtParamList* list = core->getExtParamList();
        for (int i = 0; i < list->getCount(); ++i)
            if ((*list)[i]->getExtName() == name)
                return (*list)[i];
        return nullptr;
    }

    // n host blocks of a 240 Hz sine at -12 dBFS on both channels, from sample t on; the output
    // of the first channel is appended to out.
    void playSine(int blocks, long& t, std::vector<float>& out)
    {
        const double amplitude = std::pow(10.0, -12.0 / 20.0);
        std::vector<float> in(BlockLength), left(BlockLength), right(BlockLength);
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < BlockLength; ++i)
                in[static_cast<size_t>(i)] =
                    static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 240.0 * (t + i) / 48000.0));
            void* inputs[CabinetChannels] = {in.data(), in.data()};
            void* outputs[CabinetChannels] = {left.data(), right.data()};
            {
                testsupport::AllocationCounter counter;
                core->performProcess(inputs, outputs, BlockLength);
                if (counter.allocations() != 0 || counter.frees() != 0)
                    systemMemoryCalls += "block at " + std::to_string(t) + ": " + counter.describe() + "; ";
            }
            out.insert(out.end(), left.begin(), left.end());
            t += BlockLength;
        }
    }

    // The cabinet nodes the graph runs now, in its processing order.
    std::vector<CModBankedConvolver*> cabinets() const
    {
        std::vector<CModBankedConvolver*> found;
        collectCabinets(core->getMainGraph(), found);
        return found;
    }

    static void collectCabinets(CAudioProcessBase* node, std::vector<CModBankedConvolver*>& found)
    {
        if (auto* cabinet = dynamic_cast<CModBankedConvolver*>(node))
            found.push_back(cabinet);
        else if (auto* container = dynamic_cast<CAudioProcess*>(node))
            for (int i = 0; i < container->sequenceCount; ++i)
                collectCabinets(container->sequence[i], found);
        else if (auto* stack = dynamic_cast<CAudioProcessStack*>(node))
            for (int i = 0; i < stack->processOrder.getCount() && stack->processOrder[i] != nullptr; ++i)
                collectCabinets(stack->processOrder[i], found);
    }

    CFileSet impulses;
    // The blocks playSine ran that allocated or freed system memory, described.
    std::string systemMemoryCalls;
};

double rmsOf(const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return x.size() > from ? std::sqrt(sum / static_cast<double>(x.size() - from)) : 0.0;
}

TEST_F(ProductCabinet, TheDefaultImpulseReportsItsRateDepthAndLength)
{
    const WaveHeader first = entryHeader(1);
    ASSERT_EQ(first.rate, 44100u);
    ASSERT_EQ(first.bits, 24);
    ASSERT_GE(first.frames, 10048);
    ASSERT_LE(first.frames, 30208);

    makeCore(48000.0);
    ASSERT_TRUE(core->processBlock());
    // The default "cab-index" is 1: the first entry of the set, at the host's 48 kHz.
    const std::string status = core->cabinetStatus();
    EXPECT_EQ(status, loadedText(first));
    EXPECT_EQ(status.rfind("Loaded (44100, 24-bit, 0.", 0), 0u) << status;
}

TEST_F(ProductCabinet, EachIndexReportsItsOwnEntry)
{
    makeCore(48000.0);
    ASSERT_TRUE(core->processBlock());
    CAudioParam* index = core->param("plugin.modMain.modDravel.cab-index");
    // Entries of different lengths, so that a neighbour's status would not pass.
    ASSERT_NE(loadedText(entryHeader(1)), loadedText(entryHeader(2)));
    ASSERT_NE(loadedText(entryHeader(2)), loadedText(entryHeader(61)));
    for (const int id : {2, 61, 1}) {
        SCOPED_TRACE(id);
        index->setSingleElement(id, nullptr, nullptr);
        ASSERT_TRUE(core->processBlock());
        EXPECT_EQ(core->cabinetStatus(), loadedText(entryHeader(id)));
    }
}

TEST_F(ProductCabinet, EveryHostStepOfCabIndxPlaysItsOwnImpulseOfTheSet)
{
    makeCore(48000.0);
    CAudioExtParam* cabIndx = hostParam("CabIndx");
    ASSERT_NE(cabIndx, nullptr);
    long t = 0;
    std::vector<float> out;
    playSine(20, t, out);
    const double reference = rmsOf(out, out.size() - 4 * BlockLength);
    ASSERT_GT(reference, 1e-3);
    // What each of the host's 55 steps plays, as the engine stores it and the status shows it.
    std::vector<int> played;
    std::string listed;
    for (int step = 0; step <= 54; ++step) {
        SCOPED_TRACE(step);
        cabIndx->setAutomationValueFromHost(step / 54.0);
        const int index = static_cast<int>(core->value("plugin.modMain.modDravel.cab-index"));
        played.push_back(index);
        listed += (step == 0 ? "" : " ") + std::to_string(index);
        // The host shows the step as the impulse it plays.
        EXPECT_EQ(str(cabIndx->getParameterReadoutVal(step / 54.0)), std::to_string(index));
        out.clear();
        playSine(6, t, out);
        if (step == 0) {
            // The user's file, of which there is none: the impulse that played stays.
            EXPECT_EQ(index, 0);
            EXPECT_EQ(core->cabinetStatus(), "[B]Load error[/B]");
            continue;
        }
        ASSERT_GE(index, 1);
        ASSERT_LE(index, 61);
        EXPECT_EQ(core->cabinetStatus(), loadedText(entryHeader(index)));
        // Levelled by the auto-gain, every impulse plays within 20 dB of the default one.
        EXPECT_GT(rmsOf(out, 2 * BlockLength), reference * 0.1);
    }
    std::printf("CabIndx steps 0 to 54 play: %s\n", listed.c_str());
    // The knob walks the set upwards, and no impulse is on two steps.
    EXPECT_TRUE(std::is_sorted(played.begin(), played.end())) << listed;
    EXPECT_EQ(std::adjacent_find(played.begin(), played.end()), played.end()) << listed;
    EXPECT_EQ(played.front(), 0);
    EXPECT_EQ(played[1], 1) << "the default impulse is the first step after the user's file";
    EXPECT_EQ(played.back(), 61);
}

// An impulse that is no step (a stored state, the editor's list) shows the host the nearest
// step, and the impulse itself is left playing until the host moves.
TEST_F(ProductCabinet, AnImpulseBetweenStepsShowsTheNearestStep)
{
    makeCore(48000.0);
    CAudioExtParam* cabIndx = hostParam("CabIndx");
    ASSERT_NE(cabIndx, nullptr);
    const CStructArray<double, 32>& steps = cabIndx->getStepValues();
    ASSERT_EQ(steps.getCount(), 55);
    CAudioParam* index = core->param("plugin.modMain.modDravel.cab-index");
    for (int id = 1; id <= 61; ++id) {
        SCOPED_TRACE(id);
        index->setSingleElement(id, nullptr, nullptr);
        EXPECT_EQ(core->value("plugin.modMain.modDravel.cab-index"), id);
        const int step = static_cast<int>(std::lround(cabIndx->getAutomationValue() * 54.0));
        double nearest = 1e9;
        for (int k = 0; k < steps.getCount(); ++k)
            nearest = std::min(nearest, std::fabs(steps[k] - id));
        EXPECT_EQ(std::fabs(steps[step] - id), nearest);
    }
}

TEST_F(ProductCabinet, ChangingTheImpulseDoesNotClick)
{
    makeCore(48000.0);
    CAudioExtParam* cabIndx = hostParam("CabIndx");
    ASSERT_NE(cabIndx, nullptr);
    long t = 0;
    std::vector<float> out;
    playSine(40, t, out);
    std::vector<long> switches;
    for (const int step : {3, 8, 1, 12, 5}) {
        cabIndx->setAutomationValueFromHost(step / 54.0);
        switches.push_back(t);
        playSine(30, t, out);
    }
    // The largest step from one sample to the next within 50 ms of a switch against the largest
    // anywhere else once the chain has settled.
    const long window = 48000 / 20;
    double nearSwitch = 0.0, elsewhere = 0.0;
    for (long n = 20 * BlockLength; n < static_cast<long>(out.size()); ++n) {
        const double jump = std::fabs(static_cast<double>(out[static_cast<size_t>(n)]) - out[static_cast<size_t>(n - 1)]);
        const bool near = std::any_of(switches.begin(), switches.end(), [&](long s) { return n >= s && n < s + window; });
        (near ? nearSwitch : elsewhere) = std::max(near ? nearSwitch : elsewhere, jump);
    }
    ASSERT_GT(elsewhere, 0.0);
    EXPECT_LE(20.0 * std::log10(nearSwitch / elsewhere), 6.0) << nearSwitch << " against " << elsewhere;
}

// "cab-enable" off and on while a sine plays: the graph unlinks the cabinet node and makes it
// again, and the new node plays the loader and the kernels the old one left, so that nothing is
// loaded again; no block across the switches allocates or frees system memory (the nodes made
// and dropped take parameter locks to subscribe and unsubscribe). A different impulse chosen
// while the cabinet is off is loaded once, when it comes back on.
TEST_F(ProductCabinet, SwitchingTheCabinetOffAndOnKeepsItsKernels)
{
    makeCore(48000.0);
    long t = 0;
    std::vector<float> out;
    out.reserve(48000 * 4);
    playSine(20, t, out);
    const std::vector<CModBankedConvolver*> first = cabinets();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_TRUE(first[0]->hasImpulse());
    CCabinetImpulseLoader* loader = &first[0]->getLoader();
    const uint32_t posted = loader->getPostedCount();
    EXPECT_EQ(loader->getFinishedCount(), posted);
    // Every load writes the status: a text of our own shows that none happened.
    core->param("plugin.modMain.modDravel.cab-status")
        ->setStringElement(0, 0, CString("kept"), nullptr, nullptr, CAudioParamDist(nullptr, nullptr, false));
    systemMemoryCalls.clear();

    // Each switch, then two fades and a relink's worth of blocks.
    const auto toggle = [&](double enable) {
        core->setValues("plugin.modMain.modDravel.cab-enable", {enable});
        playSine(8, t, out);
        const std::vector<CModBankedConvolver*> now = cabinets();
        if (enable == 0.0) {
            EXPECT_TRUE(now.empty());
            return;
        }
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(&now[0]->getLoader(), loader);
        EXPECT_TRUE(now[0]->hasImpulse());
        EXPECT_FALSE(now[0]->isCrossfading());
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        toggle(0.0);
        toggle(1.0);
    }
    EXPECT_EQ(core->cabinetStatus(), "kept");
    EXPECT_EQ(loader->getPostedCount(), posted);
    EXPECT_EQ(loader->getFinishedCount(), posted);
    if (testsupport::AllocationCounter::isActive()) {
        EXPECT_EQ(systemMemoryCalls, "");
    }

    ASSERT_NE(loadedText(entryHeader(1)), loadedText(entryHeader(61)));
    toggle(0.0);
    core->param("plugin.modMain.modDravel.cab-index")->setSingleElement(61, nullptr, nullptr);
    playSine(2, t, out);
    EXPECT_EQ(loader->getPostedCount(), posted);
    toggle(1.0);
    EXPECT_EQ(loader->getPostedCount(), posted + 1);
    EXPECT_EQ(loader->getFinishedCount(), posted + 1);
    EXPECT_EQ(core->cabinetStatus(), loadedText(entryHeader(61)));
}

} // namespace
} // namespace lumo
