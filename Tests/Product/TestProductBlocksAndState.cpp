// The product's instance core as the host binding drives it: host blocks cut into sub-blocks,
// host buffers that are missing or shorter than the graph's channels, the latency report, and
// the state blob in its header and bank forms. Twin cores made from the same noise seed give
// bit-identical output, so a case is compared with the same block run the plain way.
#include "ProductCoreFixture.h"

#include "CAudioEnv.h"
#include "CBuffer.h"

#include <cstring>

namespace lumo {
namespace {

using producttest::ProductCore;
using producttest::ProductCoreTest;
using producttest::str;

constexpr int Channels = ProductCore::Channels;
constexpr float Untouched = 12345.0f;

// A host block of distinct sines per channel and output buffers holding a sentinel.
struct HostBlock {
    explicit HostBlock(int frames)
    {
        for (int c = 0; c < Channels; ++c) {
            in[c].resize(static_cast<size_t>(frames));
            for (int i = 0; i < frames; ++i)
                in[c][static_cast<size_t>(i)] = static_cast<float>(0.2 * std::sin((0.03 + 0.02 * c) * (i + 1)));
            out[c].assign(static_cast<size_t>(frames), Untouched);
        }
    }
    void run(ProductCore& core, bool nullIn1 = false, bool nullOut1 = false)
    {
        void* inputs[Channels] = {in[0].data(), nullIn1 ? nullptr : in[1].data()};
        void* outputs[Channels] = {out[0].data(), nullOut1 ? nullptr : out[1].data()};
        core.performProcess(inputs, outputs, static_cast<int>(in[0].size()));
    }
    std::vector<float> in[Channels], out[Channels];
};

std::vector<int> subBlocks(const ProductCore& core)
{
    std::vector<int> lengths;
    for (int i = 0; i < core.getLastSubBlocks().getCount(); ++i)
        lengths.push_back(core.getLastSubBlocks()[i]);
    return lengths;
}

bool anyNonZero(const std::vector<float>& samples, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (samples[i] != 0.0f)
            return true;
    return false;
}

class ProductBlocks : public ProductCoreTest {
protected:
    // A core whose anti-denormal noise starts from the same seed as every other made here.
    std::unique_ptr<ProductCore> twin()
    {
        CAudioEnv::rndinit.store(TwinSeed);
        auto made = std::make_unique<ProductCore>();
        EXPECT_EQ(str(getErrorChainText(made->init())), "");
        made->postInit();
        made->start(48000.0);
        return made;
    }
    static constexpr int32_t TwinSeed = 0x5eed;
};

TEST_F(ProductBlocks, AHostBlockRunsInSubBlocksOfAtMost512)
{
    const struct {
        int length;
        std::vector<int> expected;
    } rows[] = {
        {1300, {512, 512, 276}}, {512, {512}}, {513, {512, 1}}, {1, {1}}, {1024, {512, 512}},
    };
    makeCore();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        HostBlock block(row.length);
        block.run(*core);
        EXPECT_EQ(subBlocks(*core), row.expected);
        // Every sub-block reached the host buffers.
        for (int c = 0; c < Channels; ++c)
            for (float x : block.out[c])
                ASSERT_NE(x, Untouched);
        EXPECT_TRUE(anyNonZero(block.out[0], static_cast<size_t>(row.length - row.expected.back()),
                               static_cast<size_t>(row.length)));
    }
}

TEST_F(ProductBlocks, TheLastSubBlockIsTheSameAsInAHostBlockOfItsOwn)
{
    auto whole = twin();
    auto pieces = twin();
    HostBlock one(1300);
    one.run(*whole);
    HostBlock first(1024), last(276);
    std::memcpy(last.in[0].data(), one.in[0].data() + 1024, 276 * sizeof(float));
    std::memcpy(last.in[1].data(), one.in[1].data() + 1024, 276 * sizeof(float));
    first.run(*pieces);
    last.run(*pieces);
    for (int c = 0; c < Channels; ++c) {
        EXPECT_TRUE(std::equal(first.out[c].begin(), first.out[c].end(), one.out[c].begin())) << c;
        EXPECT_TRUE(std::equal(last.out[c].begin(), last.out[c].end(), one.out[c].begin() + 1024)) << c;
    }
}

TEST_F(ProductBlocks, ALengthOfZeroRunsNoSubBlockAndWritesNothing)
{
    makeCore();
    HostBlock warm(700);
    warm.run(*core);
    ASSERT_EQ(subBlocks(*core), (std::vector<int>{512, 188}));
    HostBlock empty(0);
    empty.run(*core);
    EXPECT_TRUE(subBlocks(*core).empty());
    EXPECT_TRUE(core->latencyReports.empty());
    // Null buffers with no samples are fine too.
    core->performProcess(nullptr, nullptr, 0);
    EXPECT_TRUE(subBlocks(*core).empty());
}

TEST_F(ProductBlocks, ANullPlanarInputFeedsZeros)
{
    auto given = twin();
    auto missing = twin();
    HostBlock zeros(1300), nulled(1300);
    std::fill(zeros.in[1].begin(), zeros.in[1].end(), 0.0f);
    zeros.run(*given);
    nulled.run(*missing, true, false);
    for (int c = 0; c < Channels; ++c)
        EXPECT_EQ(nulled.out[c], zeros.out[c]) << c;
    EXPECT_TRUE(anyNonZero(nulled.out[0], 0, 1300));
}

TEST_F(ProductBlocks, ANullPlanarOutputIsSkipped)
{
    auto both = twin();
    auto one = twin();
    HostBlock full(1300), half(1300);
    full.run(*both);
    half.run(*one, false, true);
    EXPECT_EQ(half.out[0], full.out[0]);
    EXPECT_EQ(half.out[1], std::vector<float>(1300, Untouched));
}

TEST_F(ProductBlocks, AChannelTheGraphLeavesEmptyIsZeroFilled)
{
    makeCore();
    // Internal channel 2 routed to no output: the graph delivers nothing for host output 2.
    ASSERT_NE(core->param("plugin.modMain.io-params.out-routing"), nullptr);
    core->setValues("plugin.modMain.io-params.out-routing", {1.0, 0.0});
    HostBlock block(1300);
    block.run(*core);
    EXPECT_TRUE(anyNonZero(block.out[0], 0, 1300));
    EXPECT_EQ(block.out[1], std::vector<float>(1300, 0.0f));
}

TEST_F(ProductBlocks, AChannelBeyondTheHostOutputCountIsNotCopied)
{
    makeCore();
    core->setOutputFormat(false, false, 1);
    HostBlock block(1300);
    block.run(*core);
    EXPECT_TRUE(anyNonZero(block.out[0], 0, 1300));
    EXPECT_EQ(block.out[1], std::vector<float>(1300, Untouched));
}

TEST_F(ProductBlocks, ALatencyChangeIsReportedOnceAfterTheLastSubBlock)
{
    makeCore();
    HostBlock block(1300);
    block.run(*core);
    core->latencyReports.clear();
    // The product's graph adds no latency: the environment is given a stale figure, which the
    // output node replaces when a routing change reconfigures its input in the next block.
    core->getAudioEnv()->latency = 7;
    core->setValues("plugin.modMain.io-params.out-routing", {1.0, 0.0});
    block.run(*core);
    EXPECT_EQ(core->getAudioEnv()->latency, 0);
    EXPECT_EQ(core->latencyReports, (std::vector<int>{3}));
    EXPECT_TRUE(core->isLatencyChanged());
    EXPECT_EQ(core->value("plugin.modMain.host-latency-change"), 1.0);
    // A block with no change reports nothing, a length of 0 neither.
    core->latencyReports.clear();
    block.run(*core);
    HostBlock empty(0);
    empty.run(*core);
    EXPECT_TRUE(core->latencyReports.empty());
}

class ProductState : public ProductCoreTest {
protected:
    static std::string tagAt(const CBuffer<unsigned char, 48>& blob, int at)
    {
        return std::string(reinterpret_cast<const char*>(blob.getPtr()) + at, 4);
    }
    double drive() { return core->value("plugin.modMain.modDravel.drive"); }
    void setDrive(double value) { core->setValues("plugin.modMain.modDravel.drive", {value}); }
};

TEST_F(ProductState, TheHeaderFormPutsSixteenZeroBytesBeforeThePresetBlock)
{
    makeCore();
    setDrive(17.0);
    CBuffer<unsigned char, 48> plain, headed;
    ASSERT_EQ(str(getErrorChainText(core->storePresetData(plain, true, 0))), "");
    ASSERT_EQ(str(getErrorChainText(core->storePresetData(headed, true, 1))), "");
    ASSERT_EQ(headed.getCapacity(), plain.getCapacity() + 16);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(headed.getPtr()[i], 0) << i;
    EXPECT_EQ(tagAt(plain, 0), "aprs");
    EXPECT_EQ(std::memcmp(headed.getPtr() + 16, plain.getPtr(), static_cast<size_t>(plain.getCapacity())), 0);

    setDrive(3.0);
    ASSERT_EQ(str(getErrorChainText(core->loadPresetData(headed.getPtr(), headed.getCapacity(), true, true))), "");
    EXPECT_EQ(drive(), 17.0);
    // Without the header option the zeros are no block.
    EXPECT_NE(str(getErrorChainText(core->loadPresetData(headed.getPtr(), headed.getCapacity(), true, false))), "");
    // Sixteen bytes or fewer with the header option load nothing, successfully.
    setDrive(3.0);
    EXPECT_EQ(str(getErrorChainText(core->loadPresetData(headed.getPtr(), 16, true, true))), "");
    EXPECT_EQ(drive(), 3.0);
}

TEST_F(ProductState, TheBankFormTravelsAsABankAndOnlyAsOne)
{
    makeCore();
    CBuffer<unsigned char, 48> bank, headedBank, preset;
    ASSERT_EQ(str(getErrorChainText(core->storePresetData(bank, false, 0))), "");
    ASSERT_EQ(str(getErrorChainText(core->storePresetData(headedBank, false, 1))), "");
    ASSERT_EQ(str(getErrorChainText(core->storePresetData(preset, true, 0))), "");
    EXPECT_EQ(tagAt(bank, 0), "abnk");
    EXPECT_EQ(tagAt(headedBank, 16), "abnk");

    // A second instance takes the bank and gives back the same bytes.
    auto second = std::make_unique<ProductCore>();
    ASSERT_EQ(str(getErrorChainText(second->init())), "");
    second->postInit();
    ASSERT_EQ(str(getErrorChainText(second->loadPresetData(bank.getPtr(), bank.getCapacity(), false, false))), "");
    ASSERT_EQ(str(getErrorChainText(second->loadPresetData(headedBank.getPtr(), headedBank.getCapacity(), false, true))),
              "");
    CBuffer<unsigned char, 48> again;
    ASSERT_EQ(str(getErrorChainText(second->storePresetData(again, false, 0))), "");
    ASSERT_EQ(again.getCapacity(), bank.getCapacity());
    EXPECT_EQ(std::memcmp(again.getPtr(), bank.getPtr(), static_cast<size_t>(bank.getCapacity())), 0);

    // Each form refuses the other's tag.
    EXPECT_NE(str(getErrorChainText(second->loadPresetData(bank.getPtr(), bank.getCapacity(), true, false))), "");
    EXPECT_NE(str(getErrorChainText(second->loadPresetData(preset.getPtr(), preset.getCapacity(), false, false))), "");
    second.reset();
}

} // namespace
} // namespace lumo
