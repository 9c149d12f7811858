// The cabinet's impulse loader between its two threads: the test thread plays the audio
// thread, posting requests as fast as it can, taking finished kernels, playing them and
// handing them back, while the worker reads, resamples and transforms; then the loader ends
// with a load in flight and kernels waiting in every hand-over place. Part of the
// ThreadSanitizer run.
#include "CabinetTestSupport.h"
#include "TestSupport.h"

#include "CCabinetImpulseLoader.h"
#include "CDSPConvolverEven.h"
#include "CCabinetKernels.h"
#include "CFileSet.h"
#include "ErrorCodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sched.h>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace cabtest;

// Ids 1 to 5: mono 44.1 kHz impulses of different lengths, up to beyond the last FFT level.
void fillSet(CFileSet& set)
{
    for (int k = 1; k <= 5; ++k) {
        std::vector<double> h(static_cast<size_t>(100 + 23000 * (k - 1)));
        for (size_t n = 0; n < h.size(); ++n)
            h[n] = on24(0.5 * std::exp(-static_cast<double>(n) / (50.0 + 4000.0 * k)) * std::sin(0.1 * k * n));
        const std::string bytes = wave24(44100, { h });
        set.setFile(k, CString(("cab" + std::to_string(k)).c_str()), reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size()));
    }
}

TEST(CabinetImpulseLoaderThreads, RequestsKernelsAndRetiresCrossBetweenTheThreads)
{
    CFileSet set;
    fillSet(set);
    auto loader = std::make_unique<CCabinetImpulseLoader>();
    ASSERT_EQ(testsupport::str(getErrorChainText(loader->start(&set, nullptr, nullptr, CString("cab")))), "");

    auto request = std::make_unique<CCabinetImpulseLoader::CRequest>();
    request->rate = 48000.0;
    request->channels = 3;
    constexpr int Block = 64;
    std::vector<double> in(Block, 0.25), out[3];
    for (std::vector<double>& o : out)
        o.assign(Block, 0.0);
    const double* ins[3] = { in.data(), in.data(), in.data() };
    double* outs[3] = { out[0].data(), out[1].data(), out[2].data() };

    CCabinetKernels* playing = nullptr;
    int taken = 0;
    const auto handBack = [&](CCabinetKernels* kernels) {
        while (!loader->retire(kernels))
            sched_yield();
    };
    for (int i = 0; i < 4000; ++i) {
        // Indexes beyond the set's ids play an entry of it too.
        request->index = 1 + i % 8;
        loader->post(*request);
        if (CCabinetKernels* next = loader->takeReady()) {
            EXPECT_TRUE(next->fits(48000.0, 3));
            EXPECT_EQ(testsupport::str(next->status).substr(0, 8), "Loaded (");
            handBack(playing);
            playing = next;
            ++taken;
        }
        if (playing != nullptr)
            playing->process(ins, outs, Block);
    }
    loader->waitUntilIdle();
    EXPECT_EQ(loader->getFinishedCount(), loader->getPostedCount());
    if (CCabinetKernels* last = loader->takeReady()) {
        handBack(playing);
        playing = last;
        ++taken;
    }
    EXPECT_GT(taken, 0);
    ASSERT_NE(playing, nullptr);
    playing->process(ins, outs, Block);
    EXPECT_NE(out[2], std::vector<double>(Block, 0.0));

    // The end: a load in flight, kernels waiting to be taken and to be deleted.
    request->index = 5;
    while (!loader->post(*request))
        sched_yield();
    loader->waitUntilIdle();
    request->index = 4;
    while (!loader->post(*request))
        sched_yield();
    handBack(playing);
    loader.reset();
}

TEST(CabinetImpulseLoader, EveryIndexOfTheHostsRangePlaysAnEntryOfTheSet)
{
    CFileSet set;
    fillSet(set);
    CCabinetImpulseLoader loader;
    ASSERT_EQ(testsupport::str(getErrorChainText(loader.start(&set, nullptr, nullptr, CString("cab")))), "");
    auto request = std::make_unique<CCabinetImpulseLoader::CRequest>();
    request->rate = 44100.0;
    request->channels = 1;
    // (index - 1) modulo 5 in id order for the ids the set lacks: the length tells the entry.
    const struct {
        int index;
        int id;
    } rows[] = { { 1, 1 }, { 5, 5 }, { 6, 1 }, { 7, 2 }, { 62, 2 }, { 256, 1 }, { 255, 5 } };
    for (const auto& row : rows) {
        request->index = row.index;
        ASSERT_TRUE(loader.post(*request));
        loader.waitUntilIdle();
        std::unique_ptr<CCabinetKernels> kernels(loader.takeReady());
        ASSERT_NE(kernels, nullptr) << row.index;
        const int frames = 100 + 23000 * (row.id - 1);
        const long long millis = std::llround(frames / 44.1);
        // An entry longer than the convolver's taps tells what it uses.
        const std::string expected = "Loaded (44100, 24-bit, " + std::to_string(millis / 1000) + "." +
                                     std::string(3 - std::to_string(millis % 1000).size(), '0') +
                                     std::to_string(millis % 1000) + " s" +
                                     (frames > CDSPConvolverEven::MaxKernelLen ? "; uses 1.981 s)" : ")");
        EXPECT_EQ(testsupport::str(kernels->status), expected) << row.index;
    }
}

} // namespace
} // namespace lumo
