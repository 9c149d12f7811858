// The cabinet convolver node: one table of loads (file set entries, the user's file, channel
// layouts, resampling, the 15-second cut, rounding of the index, refused files) checked by the
// status text and by the impulse response against the test's own gain and kernel; rate and
// channel changes that reload from silence while a new impulse alone keeps the history; the
// graph against a long double convolution in sub-blocks of 1, 37 and 512; a 48 kHz impulse on
// a 44.1 kHz host against its analytic 44.1 kHz form; and quiet sub-blocks after warm-up.
#include "AllocationCounter.h"
#include "CabinetTestSupport.h"
#include "ModuleHarness.h"
#include "TestFileHelpers.h"

#include "CAudioParamSync.h"
#include "CCabinetImpulseLoader.h"
#include "CDSPConvolverEven.h"
#include "CFileSetObject.h"
#include "CModBankedConvolver.h"
#include "CModBankedConvolverDef.h"
#include "CWriteSeqBuffer.h"

#include <atomic>
#include <climits>
#include <fcntl.h>
#include <tuple>
#include <utility>
#include <unistd.h>
#include <cmath>
#include <map>
#include <string>

extern "C" const unsigned char lumo_test_description_cabdefs[];
extern "C" const size_t lumo_test_description_cabdefs_size;

namespace lumo {
namespace {

using namespace moduletest;
using namespace cabtest;

constexpr double Rate44 = 44100.0;
const char* const LoadError = "[B]Load error[/B]";
const char* const StatusName = "plugin.cab-status";
const char* const SetResource = "cabtest-impulses.fs";

// Entry k of the test's file set: mono, 24-bit, 44.1 kHz; 40 + k frames (so ids up to 40 fit
// the convolver's direct head), except entry 7 of 16128 frames. Id 40 is left out.
constexpr int MissingId = 40;
constexpr int LongId = 7;

std::vector<double> entryImpulse(int k)
{
    const int frames = k == LongId ? 16128 : 40 + k;
    std::vector<double> h(static_cast<size_t>(frames));
    for (int n = 0; n < frames; ++n)
        h[n] = on24(0.6 * std::exp(-n / (8.0 + k)) * std::cos(0.3 * k * n + 0.1 * k));
    return h;
}

// Every impulse the tests load, by name: its file bytes and its channels at 44.1 kHz (empty
// where the file is not meant to load or is checked otherwise).
struct Impulse {
    std::string bytes;
    Channels channels;
};

const std::map<std::string, Impulse>& impulses()
{
    static const std::map<std::string, Impulse> all = [] {
        std::map<std::string, Impulse> m;
        for (int k = 1; k <= 61; ++k)
            if (k != MissingId) {
                Channels c{ entryImpulse(k) };
                m["entry" + std::to_string(k)] = { wave24(44100, c), c };
            }
        {
            Channels c{ {}, {} };
            for (int n = 0; n < 300; ++n) {
                c[0].push_back(on24(0.5 * std::exp(-n / 30.0) * std::sin(0.21 * n + 0.3)));
                c[1].push_back(on24(0.2 * std::exp(-n / 60.0) * std::cos(0.13 * n)));
            }
            m["stereo"] = { wave24(44100, c), c };
        }
        {
            Channels c{ {} };
            for (int n = 0; n < 300; ++n)
                c[0].push_back(on24(0.7 * std::exp(-n / 25.0) * std::cos(0.4 * n)));
            m["user"] = { wave24(44100, c), c };
            // As a writer streaming the file leaves it: the RIFF size left open, or larger than
            // what it wrote; the chunks are whole.
            for (const auto& [name, size] : { std::pair<const char*, uint32_t>{ "openSize", 0xFFFFFFFFu },
                                              std::pair<const char*, uint32_t>{ "sizePastEnd", 1u << 20 } }) {
                std::string bytes = wave24(44100, c);
                for (int i = 0; i < 4; ++i)
                    bytes[4 + i] = static_cast<char>(size >> (8 * i));
                m[name] = { bytes, c };
            }
        }
        m["two"] = { waveFloat(44100, 32, { { 2.0 } }), { { 2.0 } } };
        {
            // Beyond the convolver's 87376 taps nothing may count, not even in the gain.
            std::vector<double> h(882000, 0.0);
            h[0] = 0.5;
            h[300000] = 0.25;
            h[700000] = 0.9;
            std::vector<double> played(h.begin(), h.begin() + CDSPConvolverEven::MaxKernelLen);
            m["twenty"] = { wave24(44100, { h }), { played } };
        }
        {
            std::vector<double> h(48000);
            for (int n = 0; n < 48000; ++n)
                h[n] = on24(0.5 * std::exp(-n / 4800.0) * std::sin(0.05 * n));
            m["rate48"] = { wave24(48000, { h }), {} };
        }
        m["rate0"] = { wave24(0, { { 0.5, 0.25 } }), {} };
        m["tooShort"] = { wave24(192000, { { 0.5 } }), {} };
        m["tooFar"] = { wave24(100, { std::vector<double>(64, 0.1) }), {} };
        m["noFrames"] = { wave24(44100, { {} }), {} };
        m["nan"] = { waveFloat(44100, 32, { { 0.5, std::nan(""), 0.1 } }), {} };
        m["infinite"] = { waveFloat(44100, 64, { { 0.5, 0.2, HUGE_VAL } }), {} };
        m["huge"] = { waveFloat(8000, 64, { { 1e300 } }), {} };
        m["loud"] = { waveFloat(44100, 64, { { 0x1p32, -0x1p32 } }), { { 0x1p32, -0x1p32 } } };
        m["shortStream"] = { wave24(44100, { std::vector<double>(10, 0.1) }, 100000000), {} };
        m["beyondInt"] = { wave8Announcing(44100, 0x80000010LL, 16), {} };
        m["garbage"] = { std::string("RIFX not a wave file"), {} };
        return m;
    }();
    return all;
}

std::string impulseName(int k)
{
    return "entry" + std::to_string(k);
}

// What the allocation hook was asked for, and whether it refuses.
std::atomic<long long> requestedBytes{ 0 };
std::atomic<bool> refuseMemory{ false };

bool countingHook(long long bytes)
{
    requestedBytes += bytes;
    return !refuseMemory.load();
}

class CabinetTest : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        CFileSetObject::registerHandlers(fileSetHandlers());
        CObject::Creators[CString("audio:modBankedConvolver")] =
            CObject::CObjectCreator{ &CModBankedConvolver_create, &CObject::DefHandlers };
        CObject::Creators[CString("fileset")] = CObject::CObjectCreator{ &CFileSetObject::create, &fileSetHandlers() };
        moduleTags.push_back("audio:modBankedConvolver");
        moduleTags.push_back("fileset");
        CResourceReader::addMemoryResource(CString("cabdefs.xml"), lumo_test_description_cabdefs,
                                           static_cast<int>(lumo_test_description_cabdefs_size));
        ASSERT_EQ(firstLine(CObject::SharedObject->loadXMLData(CString("cabdefs.xml"), true)), "");

        const std::string& set = fileSetBytes();
        CResourceReader::addMemoryResource(CString(SetResource), set.data(), static_cast<int>(set.size()));
        CObject* folder = addInitialised(CObject::SharedObject, "test:folder", "fs", {});
        addInitialised(folder, "fileset", "impulses", { { "file", SetResource } });

        describe(statusInfo, 1, 1, 0.0, 0.0, "Not loaded yet");
        defined(StatusName, statusInfo);

        ASSERT_TRUE(files.ok());
        for (const auto& [name, impulse] : impulses())
            if (name.rfind("entry", 0) != 0)
                testfiles::writeWholeFile(files / (name + ".wav"), impulse.bytes);
        requestedBytes = 0;
        refuseMemory = false;
        CCabinetImpulseLoader::AllocationHook = &countingHook;
        CModBankedConvolver::WaitForLoads = true;
    }

    void TearDown() override
    {
        CModBankedConvolver::WaitForLoads = false;
        CCabinetImpulseLoader::AllocationHook = nullptr;
        graphs.clear();
        modules.clear();
        CResourceReader::MemoryResList.erase(CString("cabdefs.xml"));
        CResourceReader::MemoryResList.erase(CString(SetResource));
        ModuleTest::TearDown();
    }

    static CObjectHandlers& fileSetHandlers()
    {
        static CObjectHandlers handlers;
        return handlers;
    }

    static const std::string& fileSetBytes()
    {
        static const std::string bytes = [] {
            CFileSet set;
            for (int k = 1; k <= 61; ++k)
                if (k != MissingId) {
                    const std::string& b = impulses().at(impulseName(k)).bytes;
                    set.setFile(k, CString(impulseName(k).c_str()), reinterpret_cast<const unsigned char*>(b.data()),
                                static_cast<int>(b.size()));
                }
            CWriteSeqBuffer writer(4096);
            EXPECT_EQ(firstLine(set.storeSetToStream(&writer)), "");
            CBuffer<unsigned char, 48> out;
            writer.moveToBuffer(out);
            return std::string(reinterpret_cast<const char*>(out.getPtr()), static_cast<size_t>(out.getCapacity()));
        }();
        return bytes;
    }

    // A node of definition def under cmods with `inputs` input channels at rate, fed from the
    // signals; slots are named prefix + ".index" and prefix + ".filename".
    CModuleGraph& build(const char* def, int inputs, double rate)
    {
        prefix = "plugin.c" + std::to_string(graphs.size());
        node = static_cast<CModBankedConvolver*>(makeModuleOf(
            prefix.c_str(),
            dynamic_cast<const CAudioProcessDefBase*>(CObject::SharedObject->findObject(CString("cmods.") + def))));
        descriptors.clear();
        for (int c = 0; c < inputs; ++c)
            descriptors.push_back(descriptor(c, 0, 0));
        return graphOf(node, descriptors, {}, 4, rate);
    }

    void setIndex(double value) { setParam((prefix + ".index").c_str(), value); }
    void setName(const std::string& name)
    {
        collector->getParam(CString((prefix + ".filename").c_str()))
            ->setStringElement(0, 0, CString(name.c_str()), nullptr, nullptr, CAudioParamDist(nullptr, nullptr, true));
    }
    std::string path(const std::string& impulse) { return files / (impulse + ".wav"); }

    std::string status()
    {
        CAudioParam* param = collector->getParam(CString(StatusName));
        CAudioParamSync sync(param, nullptr);
        return testsupport::str(param->getStringElement(0, 0, sync));
    }

    // The gain the node should apply to an impulse at the host rate, measured once per impulse.
    static double gainOf(const std::string& name, const Channels& channels, double rate)
    {
        static std::map<std::pair<std::string, double>, double> cache;
        auto found = cache.find({ name, rate });
        if (found == cache.end())
            found = cache.emplace(std::make_pair(name, rate), referenceGain(channels, rate)).first;
        return found->second;
    }

    testfiles::TempFolder files;
    CAudioParamInfo statusInfo;
    std::string prefix;
    CModBankedConvolver* node = nullptr;
    std::vector<CAudioBlock> descriptors;
};

CSignals unitImpulses(int channels, int length)
{
    CSignals out(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(length), 0.0));
    for (auto& s : out)
        s[0] = 1.0;
    return out;
}

// ---- The table of loads ----

struct Step {
    enum Kind { Index, Name, FileName } kind;
    double index = 0.0;
    std::string name; // a file of the test (FileName) or a name used as it is (Name)
};

Step index(double v)
{
    return { Step::Index, v, {} };
}
Step file(const char* impulse)
{
    return { Step::FileName, 0.0, impulse };
}
Step name(const char* text)
{
    return { Step::Name, 0.0, text };
}

struct LoadCase {
    const char* title;
    int inputs;
    std::vector<Step> steps;
    std::string status;
    // The impulse expected in the output (channel j plays impulse channel j, or 0); null for
    // silence. A failed load leaves the impulse that played (the default index 1 before the
    // first step's change).
    const char* impulse;
    const char* def = "cab";
    bool refuse = false;
    // Nothing may be allocated for the impulse (a header refused before its frames are read).
    bool noAllocation = false;
};

TEST_F(CabinetTest, LoadsFromTheSetOrTheUsersFileAndRefusesWhatCannotPlay)
{
    const LoadCase cases[] = {
        { "index 1 loads entry 1", 1, { index(1) }, "Loaded (44100, 24-bit, 0.001 s)", "entry1" },
        { "16128 frames last 0.366 s", 1, { index(LongId) }, "Loaded (44100, 24-bit, 0.366 s)", "entry7" },
        { "index 61 loads the last entry", 1, { index(61) }, "Loaded (44100, 24-bit, 0.002 s)", "entry61" },
        { "index 2.5 rounds away from zero", 1, { index(2.5) }, "Loaded (44100, 24-bit, 0.001 s)", "entry3" },
        // An index the set has no id for plays the entry at (index - 1) modulo the set's 60
        // entries, in id order.
        { "an id the set lacks plays the 40th entry, id 41", 1, { index(MissingId) }, "Loaded (44100, 24-bit, 0.002 s)",
          "entry41" },
        { "index 62 plays the second entry", 1, { index(62) }, "Loaded (44100, 24-bit, 0.001 s)", "entry2" },
        { "index 256 plays the 16th entry", 1, { index(256) }, "Loaded (44100, 24-bit, 0.001 s)", "entry16" },
        { "a missing file set", 1, { index(1) }, LoadError, nullptr, "cabNoSet" },
        { "index 0 with a path loads that file", 1, { file("user"), index(0) }, "Loaded (44100, 24-bit, 0.007 s)", "user" },
        { "index 0 with the default name", 1, { index(0) }, LoadError, nullptr },
        { "index 0 with an empty name", 1, { index(0), name("") }, LoadError, nullptr },
        { "a name set while the index is 5 waits", 1, { index(5), file("user") }, "Loaded (44100, 24-bit, 0.001 s)",
          "entry5" },
        { "index 0 then loads that name", 1, { index(5), file("user"), index(0) }, "Loaded (44100, 24-bit, 0.007 s)",
          "user" },
        { "a mono impulse on a stereo input", 2, { index(3) }, "Loaded (44100, 24-bit, 0.001 s)", "entry3" },
        { "a stereo impulse on a mono input", 1, { file("stereo"), index(0) }, "Loaded (44100, 24-bit, 0.007 s)",
          "stereo" },
        { "a stereo impulse on a stereo input", 2, { file("stereo"), index(0) }, "Loaded (44100, 24-bit, 0.007 s)",
          "stereo" },
        { "a stereo impulse on three inputs", 3, { file("stereo"), index(0) }, "Loaded (44100, 24-bit, 0.007 s)",
          "stereo" },
        { "a float impulse of 2.0 plays at gain 0.5", 1, { file("two"), index(0) }, "Loaded (44100, 32-bit, 0.000 s)",
          "two" },
        { "a 20 s file plays and measures the taps the convolver has", 1, { file("twenty"), index(0) },
          "Loaded (44100, 24-bit, 20.000 s; uses 1.981 s)", "twenty" },
        { "a RIFF size left open", 1, { file("openSize"), index(0) }, "Loaded (44100, 24-bit, 0.007 s)", "openSize" },
        { "a RIFF size past the file's end", 1, { file("sizePastEnd"), index(0) }, "Loaded (44100, 24-bit, 0.007 s)",
          "sizePastEnd" },
        { "a file that is no wave file", 1, { file("garbage"), index(0) }, LoadError, "entry1" },
        { "a file without frames", 1, { file("noFrames"), index(0) }, LoadError, "entry1" },
        { "a rate of 0", 1, { file("rate0"), index(0) }, LoadError, "entry1" },
        { "one frame at 192 kHz resamples to none", 1, { file("tooShort"), index(0) }, LoadError, "entry1" },
        { "100 Hz needs more stages than the resampler has", 1, { file("tooFar"), index(0) }, LoadError, "entry1" },
        { "more frames announced than the file holds", 1, { file("shortStream"), index(0) }, LoadError, "entry1", "cab",
          false, true },
        { "frames announced beyond INT_MAX", 1, { file("beyondInt"), index(0) }, LoadError, "entry1", "cab", false,
          true },
        { "a NaN sample", 1, { file("nan"), index(0) }, LoadError, "entry1" },
        { "an infinite sample", 1, { file("infinite"), index(0) }, LoadError, "entry1" },
        { "a sample beyond 2^32", 1, { file("huge"), index(0) }, LoadError, "entry1" },
        { "samples of 2^32 still play", 1, { file("loud"), index(0) }, "Loaded (44100, 64-bit, 0.000 s)", "loud" },
        { "memory refused for the impulse", 1, { index(3) }, LoadError, nullptr, "cab", true },
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.title);
        CModuleGraph& g = build(c.def, c.inputs, Rate44);
        const CSignals silence(static_cast<size_t>(c.inputs), std::vector<double>(64, 0.0));
        refuseMemory = c.refuse;
        for (const Step& step : c.steps) {
            // What the last step's load asks for is what counts.
            requestedBytes = 0;
            if (step.kind == Step::Index)
                setIndex(step.index);
            else
                setName(step.kind == Step::Name ? step.name : path(step.name));
            g.run(silence, 64, 0, 64, false);
        }
        refuseMemory = false;
        EXPECT_EQ(status(), c.status);
        // A new impulse after the default one fades in over 15 ms; the check starts after it.
        for (int i = 0; i < 16; ++i)
            g.run(silence, 64, 0, 64, false);
        EXPECT_FALSE(node->isCrossfading());
        if (c.noAllocation) {
            EXPECT_EQ(requestedBytes.load(), 0);
        }

        const Impulse* expected = c.impulse != nullptr ? &impulses().at(c.impulse) : nullptr;
        const size_t shortest = expected != nullptr ? std::min<size_t>(expected->channels[0].size(), 20000) : 0;
        const int length = static_cast<int>(shortest) + 64;
        const CSignals input = unitImpulses(c.inputs, length);
        g.run(input, 512, 0, length);
        const double gain = expected != nullptr ? gainOf(c.impulse, expected->channels, Rate44) : 0.0;
        for (int j = 0; j < c.inputs; ++j) {
            SCOPED_TRACE("output " + std::to_string(j));
            const std::vector<double> response = g.captured().signal(j);
            ASSERT_EQ(response.size(), static_cast<size_t>(length));
            if (expected == nullptr) {
                EXPECT_EQ(response, std::vector<double>(static_cast<size_t>(length), 0.0));
                continue;
            }
            const std::vector<double>& h =
                expected->channels[static_cast<size_t>(j) < expected->channels.size() ? j : 0];
            const std::vector<double> reference = convolve(input[0], h, gain, static_cast<size_t>(length));
            EXPECT_LT(relativeError(response, reference), 1e-11);
        }
    }
}

TEST_F(CabinetTest, AnalyticGainsOfScaledUnitImpulses)
{
    // The test's own measurement against the values it must give for a scaled unit impulse.
    EXPECT_NEAR(referenceGain({ { 1.0 } }, Rate44), 1.0, 1e-12);
    EXPECT_NEAR(referenceGain({ { 2.0 } }, Rate44), 0.5, 1e-12);
    EXPECT_NEAR(referenceGain({ { 0.001 } }, Rate44), std::pow(10.0, 1.5), 1e-9);
    EXPECT_NEAR(referenceGain({ { 100.0 } }, Rate44), std::pow(10.0, -1.5), 1e-12);
}

// ---- Reloads ----

TEST_F(CabinetTest, ARateOrChannelChangeReloadsFromSilence)
{
    CModuleGraph& g = build("cab", 1, 48000.0);
    setIndex(3);
    const CSignals noise = testSignals(CSignalKind::Noise, 2, 6000);
    g.run(noise, 100, 0, 2000);

    // Now at 44.1 kHz: the impulse plays unresampled, on the input since the change alone.
    g.source(0).announce(Rate44, descriptors);
    g.run(noise, 100, 2000, 4000);
    EXPECT_EQ(status(), "Loaded (44100, 24-bit, 0.001 s)");
    const Impulse& entry = impulses().at("entry3");
    const double gain = gainOf("entry3", entry.channels, Rate44);
    const std::vector<double> since(noise[0].begin() + 2000, noise[0].begin() + 4000);
    std::vector<double> out = g.captured().signal(0);
    EXPECT_LT(relativeError(std::vector<double>(out.begin() + 2000, out.end()),
                            convolve(since, entry.channels[0], gain, 2000)),
              1e-13);

    // A second channel: both start from silence at the change.
    descriptors.push_back(descriptor(1, 0, 0));
    g.source(0).announce(Rate44, descriptors);
    g.run(noise, 100, 4000, 6000);
    for (int j = 0; j < 2; ++j) {
        const std::vector<double> later(noise[static_cast<size_t>(j)].begin() + 4000, noise[static_cast<size_t>(j)].end());
        out = g.captured().signal(j);
        EXPECT_LT(relativeError(std::vector<double>(out.end() - 2000, out.end()),
                                convolve(later, entry.channels[0], gain, 2000)),
                  1e-13)
            << j;
    }
}

TEST_F(CabinetTest, ANewImpulseAloneIsCrossfadedInFromTheSwitchOn)
{
    CModuleGraph& g = build("cab", 1, Rate44);
    setIndex(1);
    const CSignals noise = testSignals(CSignalKind::Noise, 1, 3000);
    g.run(noise, 100, 0, 1000);
    setIndex(2);
    g.run(noise, 100, 1000, 3000);
    EXPECT_EQ(status(), "Loaded (44100, 24-bit, 0.001 s)");
    EXPECT_FALSE(node->isCrossfading());

    // The old impulse plays on over the whole input; the new one hears the input from the
    // switch on; the old one's share falls linearly over 15 ms.
    const Impulse& first = impulses().at("entry1");
    const Impulse& second = impulses().at("entry2");
    const std::vector<double> old = convolve(noise[0], first.channels[0], gainOf("entry1", first.channels, Rate44), 3000);
    std::vector<double> since(noise[0]);
    std::fill(since.begin(), since.begin() + 1000, 0.0);
    const std::vector<double> fresh = convolve(since, second.channels[0], gainOf("entry2", second.channels, Rate44), 3000);
    const int fade = static_cast<int>(std::lround(CModBankedConvolver::XFadeSeconds * Rate44));
    ASSERT_EQ(fade, 662);
    std::vector<double> reference(old.begin(), old.begin() + 1000);
    for (int t = 1000; t < 3000; ++t) {
        const double share = t - 1000 < fade ? (t - 1000 + 1) / static_cast<double>(fade) : 1.0;
        reference.push_back(old[static_cast<size_t>(t)] +
                            (fresh[static_cast<size_t>(t)] - old[static_cast<size_t>(t)]) * share);
    }
    EXPECT_LT(relativeError(g.captured().signal(0), reference), 1e-13);
}

// The loader and the kernels outlive the node: a node made again at the same place (definition,
// group and element) after the graph dropped the last one plays what that one loaded, from
// silence, and loads nothing; a node at another place, or at a place a living node holds, starts
// a loader of its own.
TEST_F(CabinetTest, ANodeMadeAgainAtItsPlaceTakesBackWhatTheLastOneLoaded)
{
    CModuleGraph& g = build("cab", 1, Rate44);
    setIndex(5);
    const CSignals input = testSignals(CSignalKind::Noise, 1, 2000);
    g.run(input, 100, 0, 1000);
    ASSERT_TRUE(node->hasImpulse());
    CCabinetImpulseLoader* loader = &node->getLoader();
    const uint32_t posted = loader->getPostedCount();
    const CAudioProcessDefBase* definition = node->def;

    auto* twin = static_cast<CModBankedConvolver*>(makeModuleOf(prefix.c_str(), definition));
    auto* elsewhere = static_cast<CModBankedConvolver*>(makeModuleOf(prefix.c_str(), definition, 1));
    EXPECT_NE(&twin->getLoader(), loader);
    EXPECT_NE(&elsewhere->getLoader(), loader);
    EXPECT_FALSE(twin->hasImpulse());
    EXPECT_FALSE(elsewhere->hasImpulse());

    graphs.clear();
    for (std::unique_ptr<CAudioProcessBase>& made : modules)
        if (made.get() == node)
            made.reset();
    auto* again = static_cast<CModBankedConvolver*>(makeModuleOf(prefix.c_str(), definition));
    EXPECT_EQ(&again->getLoader(), loader);
    EXPECT_TRUE(again->hasImpulse());
    CModuleGraph& h = graphOf(again, descriptors, {}, 4, Rate44);
    const CSignals tail = { std::vector<double>(input[0].begin() + 1000, input[0].end()) };
    h.run(tail, 100, 0, 1000);
    EXPECT_EQ(loader->getPostedCount(), posted);
    const Impulse& entry = impulses().at("entry5");
    EXPECT_LT(relativeError(h.captured().signal(0),
                            convolve(tail[0], entry.channels[0], gainOf("entry5", entry.channels, Rate44), 1000)),
              1e-13);
}

TEST_F(CabinetTest, WithoutStatusParameterNothingIsReported)
{
    CModuleGraph& g = build("cabQuiet", 1, Rate44);
    setIndex(62);
    g.run(testSignals(CSignalKind::Noise, 1, 64), 64);
    EXPECT_EQ(status(), "Not loaded yet");
    EXPECT_TRUE(node->hasImpulse());
}

TEST_F(CabinetTest, TheSameFailingSettingsAreNotRetried)
{
    CModuleGraph& g = build("cab", 1, Rate44);
    setName(path("garbage"));
    setIndex(0);
    const CSignals silence(1, std::vector<double>(64, 0.0));
    g.run(silence, 64);
    EXPECT_EQ(status(), LoadError);
    // Another sub-block with steady settings does not load again: the status, reset by hand,
    // stays.
    collector->getParam(CString(StatusName))
        ->setStringElement(0, 0, CString("marker"), nullptr, nullptr, CAudioParamDist(nullptr, nullptr, true));
    setIndex(0);
    g.run(silence, 64);
    EXPECT_EQ(status(), "marker");
    setIndex(4);
    g.run(silence, 64);
    EXPECT_EQ(status(), "Loaded (44100, 24-bit, 0.001 s)");
}

// ---- Against offline references ----

TEST_F(CabinetTest, GraphEqualsTheDirectConvolutionInAnySubBlocks)
{
    // A stereo impulse longer than the convolver's 87376 taps, on a stereo input: a noise burst
    // and clicks, so that every level and the cut after the last tap show.
    constexpr int Frames = 100000;
    Channels h(2, std::vector<double>(Frames));
    std::mt19937 rng(11);
    std::normal_distribution<double> gauss;
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < Frames; ++n)
            h[c][n] = on24(std::clamp(0.3 * std::exp(-n / (18000.0 + 4000.0 * c)) * gauss(rng), -0.99, 0.99));
    testfiles::writeWholeFile(path("long"), wave24(44100, h));
    CSignals input = testSignals(CSignalKind::Noise, 2, Frames);
    for (auto& s : input) {
        std::fill(s.begin() + 2048, s.end(), 0.0);
        s[30011] = 0.9;
        s[60013] = -0.7;
        s[90001] = 0.5;
    }
    // The level is that of the taps played.
    Channels played = h;
    for (auto& channel : played)
        channel.resize(CDSPConvolverEven::MaxKernelLen);
    const double gain = referenceGain(played, Rate44);
    std::vector<std::vector<double>> reference;
    for (int c = 0; c < 2; ++c)
        reference.push_back(convolve(input[c], h[c], gain, Frames));

    for (int length : { 1, 37, 512 }) {
        SCOPED_TRACE("sub-blocks of " + std::to_string(length));
        CModuleGraph& g = build("cab", 2, Rate44);
        setName(path("long"));
        setIndex(0);
        g.run(input, length);
        EXPECT_EQ(status(), "Loaded (44100, 24-bit, 2.268 s; uses 1.981 s)");
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(g.captured().last()[static_cast<size_t>(c)].latency, 0);
            EXPECT_LT(relativeError(g.captured().signal(c), reference[c]), 1e-9) << c;
        }
    }
}

TEST_F(CabinetTest, A48kHzImpulseMatchesItsAnalytic44kHzForm)
{
    // A decaying sum of sines below 15 kHz with a smooth onset, sampled at either rate.
    const auto shape = [](double t) {
        const double f[] = { 110.0, 440.0, 1234.5, 3100.0, 7000.0, 11000.0, 14500.0 };
        const double a[] = { 0.30, 0.25, 0.20, 0.12, 0.08, 0.05, 0.03 };
        double s = 0.0;
        for (int i = 0; i < 7; ++i)
            s += a[i] * std::sin(2.0 * std::numbers::pi * f[i] * t);
        return (1.0 - std::exp(-t / 0.002)) * std::exp(-t / 0.05) * s;
    };
    std::vector<double> h48(48000);
    for (int n = 0; n < 48000; ++n)
        h48[n] = shape(n / 48000.0);
    testfiles::writeWholeFile(path("analytic48"), waveFloat(48000, 32, { h48 }));
    // The same response at 44.1 kHz: its taps scaled by the rate ratio, so that it filters at the
    // level the 48 kHz taps do (what the auto-gain levels is then the same at either rate).
    std::vector<double> h44(44100);
    for (int n = 0; n < 44100; ++n)
        h44[n] = static_cast<float>(shape(n / 44100.0)) * (48000.0 / 44100.0);

    CSignals input = testSignals(CSignalKind::Noise, 1, 4096 + 44100 + 512);
    std::fill(input[0].begin() + 4096, input[0].end(), 0.0);
    CModuleGraph& g = build("cab", 1, Rate44);
    setName(path("analytic48"));
    setIndex(0);
    g.run(input, 512);
    EXPECT_EQ(status(), "Loaded (48000, 32-bit, 1.000 s)");
    const std::vector<double> out = g.captured().signal(0);
    const std::vector<double> reference =
        convolve(input[0], h44, referenceGain({ h44 }, Rate44), 4096 + 44100);
    EXPECT_LT(relativeError(std::vector<double>(out.begin(), out.begin() + 4096 + 44100), reference),
              std::pow(10.0, -90.0 / 20.0));
    // The kernel is 44100 taps long: past the last input sample's reach only rounding remains.
    double tail = 0.0;
    for (size_t t = 4096 + 44100; t < out.size(); ++t)
        tail = std::max(tail, std::fabs(out[t]));
    EXPECT_LT(tail, 1e-12);
}

TEST_F(CabinetTest, TheProductsEdgeCaseOf48000FramesAt48kHz)
{
    CModuleGraph& g = build("cab", 1, Rate44);
    setName(path("rate48"));
    setIndex(0);
    const int length = 44100 + 600;
    g.run(unitImpulses(1, length), 512);
    EXPECT_EQ(status(), "Loaded (48000, 24-bit, 1.000 s)");
    // 44100 taps: the last one sounds, none after it.
    const std::vector<double> out = g.captured().signal(0);
    EXPECT_GT(std::fabs(out[44099]) + std::fabs(out[44098]) + std::fabs(out[44097]), 1e-7);
    double after = 0.0;
    for (size_t t = 44100; t < out.size(); ++t)
        after = std::max(after, std::fabs(out[t]));
    EXPECT_LT(after, 1e-12);
}

// ---- Files far larger than what plays ----

// A float file of `frames` frames whose first `head` frames hold burst(channel, frame) and whose
// clicks sit where they say; the rest is silence, left as a hole of the file system, so that a
// file announcing gigabytes takes no disk.
struct SparseWave {
    uint32_t rate;
    int channels;
    long long frames;
    long long head;
    std::vector<std::tuple<int, long long, float>> clicks;
};

// A distinct decaying tone on channels 0 and 1, loud noise on every other one.
float burst(int channel, long long n)
{
    if (channel >= 2)
        return (n * 7919 + channel * 104729) % 2 == 0 ? 0.9f : -0.9f;
    return static_cast<float>(0.5 * std::exp(-n / (300.0 + 40.0 * channel)) * std::sin(0.05 * (channel + 1) * n));
}

void writeSparse(const std::string& path, const SparseWave& w)
{
    const long long frameBytes = 4LL * w.channels;
    const std::string header = riffWave(wavetest::fmtChunk(3, w.channels, w.rate, static_cast<int>(frameBytes), 32), "",
                                        w.frames * frameBytes);
    std::string head;
    for (long long n = 0; n < w.head; ++n)
        for (int c = 0; c < w.channels; ++c) {
            const float f = burst(c, n);
            head.append(reinterpret_cast<const char*>(&f), 4);
        }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, header.data(), header.size(), 0), static_cast<ssize_t>(header.size()));
    ASSERT_EQ(::pwrite(fd, head.data(), head.size(), static_cast<off_t>(header.size())),
              static_cast<ssize_t>(head.size()));
    for (const auto& [channel, frame, value] : w.clicks)
        ASSERT_EQ(::pwrite(fd, &value, 4, static_cast<off_t>(header.size() + frame * frameBytes + 4LL * channel)), 4);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(header.size() + w.frames * frameBytes)), 0);
    ::close(fd);
}

// A 64-channel 384 kHz file of 15 s announces 1.47 GB: the node reads the two channels it
// plays (a mono node would read two as well, over which the level is measured) and the frames
// of the convolver's 87376 taps, and says so. What it plays equals what a two-channel file of
// those frames plays, clicks past the taps and the other channels counting nowhere, not even
// in the level.
TEST_F(CabinetTest, AWideLongFileIsReadForTheChannelsAndTapsThatPlayAndSaysSo)
{
    constexpr long long Taps = CDSPConvolverEven::MaxKernelLen;
    struct Case {
        const char* title;
        double rate;
        SparseWave wide;
        long long referenceFrames;
        const char* wideStatus;
        const char* referenceStatus;
    };
    const Case cases[] = {
        { "64 channels at 384 kHz for 15 s, played as they stand", 384000.0,
          { 384000, 64, 15 * 384000LL, 3000, { { 0, Taps + 50, 0.8f }, { 1, Taps + 3000, -0.6f } } }, Taps,
          "Loaded (384000, 32-bit, 15.000 s; uses 2 of 64 channels, 0.228 s)", "Loaded (384000, 32-bit, 0.228 s)" },
        // The reference's 1.9 s reach past every input sample the first taps are made of.
        { "8 channels at 96 kHz for 3 s, resampled to 48 kHz", 48000.0,
          { 96000, 8, 3 * 96000LL, 3000, { { 0, 240000, 0.8f }, { 1, 250000, -0.6f } } }, 182400,
          "Loaded (96000, 32-bit, 3.000 s; uses 2 of 8 channels, 1.820 s)",
          "Loaded (96000, 32-bit, 1.900 s; uses 1.820 s)" },
    };
    const int length = static_cast<int>(Taps) + 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        writeSparse(path("wide"), c.wide);
        SparseWave reference = c.wide;
        reference.channels = 2;
        reference.frames = c.referenceFrames;
        reference.clicks.clear();
        writeSparse(path("reference"), reference);

        std::vector<std::vector<double>> responses;
        for (const char* name : { "wide", "reference" }) {
            CModuleGraph& g = build("cab", 2, c.rate);
            requestedBytes = 0;
            setName(path(name));
            setIndex(0);
            const CSignals silence(2, std::vector<double>(512, 0.0));
            for (int i = 0; i < 100 && (i == 0 || node->isCrossfading()); ++i)
                g.run(silence, 512, 0, 512, false);
            ASSERT_FALSE(node->isCrossfading());
            EXPECT_EQ(status(), std::string(name) == "wide" ? c.wideStatus : c.referenceStatus);
            // Two channels of the taps, and a block of each for the resampler.
            EXPECT_LE(requestedBytes.load(), 2 * (Taps + CCabinetImpulseLoader::ResampleBlock) * 8);
            g.run(unitImpulses(2, length), 512, 0, length);
            for (int j = 0; j < 2; ++j)
                responses.push_back(g.captured().signal(j));
        }
        for (int j = 0; j < 2; ++j) {
            SCOPED_TRACE("output " + std::to_string(j));
            EXPECT_GT(rms(responses[j]), 1e-4);
            // Equal up to the rounding of two convolvers' own partitions.
            EXPECT_LT(relativeError(responses[j], responses[j + 2]), 1e-12);
        }
        EXPECT_NE(responses[0], responses[1]);
    }
}

// ---- Steady state ----

// 90000 frames, beyond the convolver's last tap: every level of it works.
Channels longImpulse()
{
    Channels h(1, std::vector<double>(90000));
    for (int n = 0; n < 90000; ++n)
        h[0][n] = on24(0.4 * std::exp(-n / 20000.0) * std::sin(0.37 * n));
    return h;
}

TEST_F(CabinetTest, SubBlocksAfterWarmUpAreQuiet)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    testfiles::writeWholeFile(path("warm"), wave24(44100, longImpulse()));
    CModuleGraph& g = build("cab", 2, Rate44);
    setName(path("warm"));
    setIndex(0);
    const CSignals noise = testSignals(CSignalKind::Noise, 2, 40000);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> lengthOf(1, 700);
    int t = 0;
    const auto runFor = [&](int samples) {
        for (int end = t + samples; t < end;) {
            const int n = std::min(lengthOf(rng), end - t);
            g.step(noise, t % 30000, n, false);
            t += n;
        }
    };
    runFor(120000);
    ASSERT_EQ(status(), "Loaded (44100, 24-bit, 2.041 s; uses 1.981 s)");
    testsupport::AllocationCounter counter;
    runFor(40000);
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
}


// ---- Loads off the audio thread ----

// Holds the loader's worker at its first impulse buffer until the test opens the gate.
std::atomic<bool> gateOpen{ true };

bool gatedHook(long long)
{
    while (!gateOpen.load())
        sched_yield();
    return true;
}

class CabinetLoadTest : public CabinetTest {
protected:
    void SetUp() override
    {
        CabinetTest::SetUp();
        CModBankedConvolver::WaitForLoads = false;
        noise = testSignals(CSignalKind::Noise, 2, 30000);
    }
    void TearDown() override
    {
        gateOpen = true;
        CabinetTest::TearDown();
    }
    void block(CModuleGraph& g, int n = 100)
    {
        g.step(noise, t % 30000, n, false);
        t += n;
    }
    // Runs blocks until the crossfade that the last finished load started is over; the count.
    int blocksUntilSettled(CModuleGraph& g)
    {
        int blocks = 0;
        do {
            block(g);
            ++blocks;
        } while (node->isCrossfading() && blocks < 1000);
        return blocks;
    }

    CSignals noise;
    int t = 0;
};

TEST_F(CabinetLoadTest, TheAudioThreadNeitherAllocatesNorLocksWhileTheWorkerLoads)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    testfiles::writeWholeFile(path("long"), wave24(48000, longImpulse()));
    CModuleGraph& g = build("cab", 2, Rate44);
    setIndex(3);
    block(g);
    node->getLoader().waitUntilIdle();
    // The first kernels, and one crossfade, so that the pools of both are warm.
    blocksUntilSettled(g);
    ASSERT_TRUE(node->hasImpulse());
    setIndex(4);
    block(g);
    node->getLoader().waitUntilIdle();
    blocksUntilSettled(g);
    for (int i = 0; i < 200; ++i)
        block(g);

    gateOpen = false;
    CCabinetImpulseLoader::AllocationHook = &gatedHook;
    setName(path("long"));
    setIndex(0);
    const uint32_t finished = node->getLoader().getFinishedCount();
    testsupport::AllocationCounter counter;
    block(g);
    EXPECT_TRUE(counter.isQuiet()) << "the block that asks: " << counter.describe();
    EXPECT_EQ(node->getLoader().getPostedCount(), finished + 1);
    // The worker reads, resamples, measures and transforms behind the gate meanwhile.
    for (int i = 0; i < 50; ++i) {
        counter.restart();
        block(g);
        EXPECT_TRUE(counter.isQuiet()) << "block " << i << " while the worker loads: " << counter.describe();
        EXPECT_TRUE(node->hasImpulse());
        EXPECT_FALSE(node->isCrossfading());
    }
    EXPECT_EQ(node->getLoader().getFinishedCount(), finished);
    gateOpen = true;
    node->getLoader().waitUntilIdle();
    EXPECT_EQ(status(), "Loaded (48000, 24-bit, 1.875 s)");
    // The first block after the worker finished takes the new kernels; 662 samples later the
    // old ones are gone.
    block(g);
    EXPECT_TRUE(node->isCrossfading());
    EXPECT_EQ(blocksUntilSettled(g), 6);
}

TEST_F(CabinetLoadTest, AFailedLoadKeepsThePreviousImpulseAndLogs)
{
    CModBankedConvolver::WaitForLoads = true;
    CModuleGraph& g = build("cab", 1, Rate44);
    setIndex(3);
    const CSignals input = testSignals(CSignalKind::Noise, 1, 3000);
    g.run(input, 100, 0, 1000);
    ASSERT_EQ(status(), "Loaded (44100, 24-bit, 0.001 s)");
    LogLines log;
    setName(path("garbage"));
    setIndex(0);
    g.run(input, 100, 1000, 3000);
    EXPECT_EQ(status(), LoadError);
    EXPECT_FALSE(node->isCrossfading());
    const Impulse& entry = impulses().at("entry3");
    EXPECT_LT(relativeError(g.captured().signal(0),
                            convolve(input[0], entry.channels[0], gainOf("entry3", entry.channels, Rate44), 3000)),
              1e-13);
    ASSERT_FALSE(log.lines.empty());
    bool named = false;
    for (const std::string& line : log.lines)
        named = named || (line.find("could not be loaded") != std::string::npos &&
                          line.find("garbage.wav") != std::string::npos);
    EXPECT_TRUE(named) << log.lines.front();
}

TEST_F(CabinetLoadTest, KernelsForOtherChannelsNeverPlayAndTheRightOnesStay)
{
    CModuleGraph& g = build("cab", 1, Rate44);
    setIndex(5);
    block(g);
    node->getLoader().waitUntilIdle();
    block(g);
    ASSERT_TRUE(node->hasImpulse());
    const uint32_t posted = node->getLoader().getPostedCount();
    // Unlinked (no channels) and linked again with the same channels: nothing loads again.
    descriptors.clear();
    g.source(0).announce(Rate44, descriptors);
    block(g);
    descriptors.push_back(descriptor(0, 0, 0));
    g.source(0).announce(Rate44, descriptors);
    block(g);
    EXPECT_EQ(node->getLoader().getPostedCount(), posted);
    EXPECT_TRUE(node->hasImpulse());
    // Two channels need kernels of their own, which the node has none of: it waits for them
    // rather than play silence, and they start from silence.
    descriptors.push_back(descriptor(1, 0, 0));
    g.source(0).announce(Rate44, descriptors);
    g.run(noise, 100, 0, 300);
    EXPECT_EQ(node->getLoader().getPostedCount(), posted + 1);
    const Impulse& entry = impulses().at("entry5");
    for (int j = 0; j < 2; ++j) {
        const std::vector<double> input(noise[static_cast<size_t>(j)].begin(), noise[static_cast<size_t>(j)].begin() + 300);
        EXPECT_LT(relativeError(g.captured().signal(j), convolve(input, entry.channels[0], gainOf("entry5", entry.channels, Rate44), 300)),
                  1e-13)
            << j;
    }
}

} // namespace
} // namespace lumo
