// Port data objects and the node's block traffic: announcing a configuration (compared first),
// channel ids split into number and bank, refusals past the table, publishing to 0, 1 or n
// downlinks, releasing after a sub-block, multi-channel output, internal events dropped, and a
// warm block cycle that reaches no system allocator and no mutex.
#include "ProcessTestSupport.h"

#include "AllocationCounter.h"

#include <vector>

namespace lumo {
namespace {

using namespace processtest;
using testsupport::AllocationCounter;

using PortDataTest = ProcessGraphTest;

// Builds descriptors from id, tag and latency and leaves their other fields at the defaults, as
// the announcement tests vary only these three.
std::vector<CAudioBlock> descriptors(std::initializer_list<std::tuple<int, int, int>> idTagLatency)
{
    std::vector<CAudioBlock> out;
    for (const auto& [id, tag, latency] : idTagLatency) {
        CAudioBlock b;
        b.id = id;
        b.tag = tag;
        b.latency = latency;
        out.push_back(b);
    }
    return out;
}

TEST(AudioProcessPortData, NewObjectIsEmpty)
{
    int counter = 0;
    // The counter belongs to the reader; the port data keeps only its address, so the counter must
    // outlive the object.
    CAudioProcessPortData pd(1, &counter);
    EXPECT_EQ(pd.srcPort, 1);
    EXPECT_EQ(pd.configCounter, &counter);
    EXPECT_EQ(pd.sampleRate, 1.0);
    EXPECT_EQ(pd.channelCount, 0);
    EXPECT_EQ(pd.blockLength, 0);
    EXPECT_TRUE(pd.delayers.isEmpty());
    // With nothing announced, each id of the table gives null, so a reader may look up a channel
    // before the first announcement.
    for (int id = 0; id < CAudioProcessPortData::MaxChannels; ++id)
        EXPECT_EQ(pd.findEntry(id), nullptr) << id;
}

// The steps run on one object and each is compared with the configuration left by the step before,
// so their order matters and the expected counter is a running total.
TEST(AudioProcessPortData, AnnouncementRaisesTheReaderOnlyOnAChange)
{
    int counter = 0;
    CAudioProcessPortData pd(0, &counter);
    const std::vector<CAudioBlock> first = descriptors({ { 0, 0, 0 }, { 17, 2, 64 } });
    struct Step {
        const char* name;
        double rate;
        std::vector<CAudioBlock> config;
        int counter;
    };
    // In the bank step the id goes from 17 to 1. Both have channel number 1, so only the bank
    // differs, and that alone must count as a change.
    const Step steps[] = {
        { "first", 48000.0, first, 1 },
        { "same again", 48000.0, first, 1 },
        { "latency of one channel", 48000.0, descriptors({ { 0, 0, 0 }, { 17, 2, 65 } }), 2 },
        { "tag of one channel", 48000.0, descriptors({ { 0, 0, 0 }, { 17, 3, 65 } }), 3 },
        { "bank of one channel", 48000.0, descriptors({ { 0, 0, 0 }, { 1, 3, 65 } }), 4 },
        { "same again", 48000.0, descriptors({ { 0, 0, 0 }, { 1, 3, 65 } }), 4 },
        { "rate", 44100.0, descriptors({ { 0, 0, 0 }, { 1, 3, 65 } }), 5 },
        { "fewer channels", 44100.0, descriptors({ { 0, 0, 0 } }), 6 },
        { "none", 44100.0, {}, 7 },
        { "none again", 44100.0, {}, 7 },
    };
    for (const Step& s : steps) {
        pd.initConfig(s.rate, s.config.data(), static_cast<int>(s.config.size()));
        EXPECT_EQ(counter, s.counter) << s.name;
        EXPECT_EQ(pd.channelCount, static_cast<int>(s.config.size())) << s.name;
        EXPECT_EQ(pd.sampleRate, s.rate) << s.name;
    }
    EXPECT_FALSE(pd.limitExceeded);
}

TEST(AudioProcessPortData, ChannelIdSplitsIntoNumberAndBank)
{
    int counter = 0;
    CAudioProcessPortData pd(1, &counter);
    const std::vector<CAudioBlock> config = descriptors({ { 3, 1, 10 }, { 17, 4, 20 } });
    pd.initConfig(44100.0, config.data(), 2);
    // A bank holds 16 channels: 17 splits into number 1 and bank 1 (in count), and 3 into number 3
    // and bank 0. The table is indexed by the full id, the channel array by the order of
    // announcement.
    EXPECT_EQ(pd.channels[1].id, 1);
    EXPECT_EQ(pd.channels[1].count, 1);
    EXPECT_EQ(pd.channels[1].tag, 4);
    EXPECT_EQ(pd.channels[1].latency, 20);
    EXPECT_EQ(pd.channelTable[17], &pd.channels[1]);
    EXPECT_EQ(pd.channelTable[3], &pd.channels[0]);
    EXPECT_EQ(pd.channels[0].count, 0);
    // A channel no longer announced keeps its table pointer.
    const std::vector<CAudioBlock> fewer = descriptors({ { 3, 1, 10 } });
    // A pointer in the table therefore does not prove that its channel is still announced;
    // channelCount has to be considered too.
    pd.initConfig(44100.0, fewer.data(), 1);
    EXPECT_EQ(pd.channelTable[17], &pd.channels[1]);
    EXPECT_EQ(pd.channelCount, 1);
}

// A refused descriptor is skipped and the ones after it are still taken: of the ids 0, 32 and 5
// two remain. Either way limitExceeded is set.
TEST(AudioProcessPortData, ChannelsPastTheTableAreRefused)
{
    struct Case {
        const char* name;
        std::vector<CAudioBlock> config;
        int accepted;
    };
    // All 40 ids are within the table, the last eight repeating 0 to 7, so only the number of
    // descriptors can cause the refusal.
    std::vector<CAudioBlock> many;
    for (int i = 0; i < 40; ++i) {
        CAudioBlock b;
        b.id = i % 32;
        many.push_back(b);
    }
    const Case cases[] = {
        { "id 32", descriptors({ { 0, 0, 0 }, { 32, 0, 0 }, { 5, 0, 0 } }), 2 },
        { "negative id", descriptors({ { -1, 0, 0 }, { 5, 0, 0 } }), 1 },
        { "huge id", descriptors({ { 1 << 30, 0, 0 } }), 0 },
        { "more than 32 descriptors", many, 32 },
    };
    for (const Case& c : cases) {
        int counter = 0;
        CAudioProcessPortData pd(0, &counter);
        pd.initConfig(44100.0, c.config.data(), static_cast<int>(c.config.size()));
        EXPECT_TRUE(pd.limitExceeded) << c.name;
        EXPECT_EQ(pd.channelCount, c.accepted) << c.name;
        // Announcing the same again is no change.
        pd.initConfig(44100.0, c.config.data(), static_cast<int>(c.config.size()));
        // The first announcement counts even where no channel is accepted, since the rate moves
        // from the initial 1.0 to 44100. The second must be compared with what was accepted, not
        // with the longer list passed in.
        EXPECT_EQ(counter, 1) << c.name;
    }
}

// A source node with two output channels publishing into its downlinks.
class PublishTest : public PortDataTest {
protected:
    // The two channels are described before a test attaches a downlink, because the tests publish
    // straight after attaching and do not announce anything themselves.
    void SetUp() override
    {
        PortDataTest::SetUp();
        source = makeNode("plugin.source");
        for (int i = 0; i < 2; ++i) {
            source->outputBlocks[i].id = i;
            source->outputBlocks[i].tag = 0;
        }
        source->outputBlockCount = 2;
        source->blockLength = 64;
        pool = source->blockManager;
    }

    // A fresh block of the pool with its first sample set.
    dspblk freshBlock(double first)
    {
        dspblk b = pool->allocSamples(64);
        b.data()[0] = first;
        return b;
    }

    CTestNode* source = nullptr;
    CDSPBlockManager* pool = nullptr;
};

// Follows one block from the pool through two readers and back. The local handle is not a counted
// reference, so the count after publishing is 2 and not 3.
TEST_F(PublishTest, BlockReachesEveryDownlinkWithOneReferenceEach)
{
    CTestNode* b = makeNode("plugin.b");
    CTestNode* c = makeNode("plugin.c");
    source->attachDownlink(b, 0, 0);
    source->attachDownlink(c, 1, 0);
    b->updatePortDataObjsList();
    dspblk block = freshBlock(1.5);
    source->publishOutputBlock(1, block);
    EXPECT_EQ(block.refCount(), 2);
    for (CAudioProcessPortData* pd : { source->outPortData[0], source->outPortData[1] }) {
        EXPECT_EQ(pd->channelTable[1]->data, block.data());
        EXPECT_EQ(pd->blockLength, 64);
    }
    // Each reader lets go after its sub-block; the last one returns the block to the pool.
    b->closeInputData();
    EXPECT_EQ(block.refCount(), 1);
    EXPECT_EQ(source->outPortData[0]->channelTable[1]->data, nullptr);
    // The block must not be in the free list while c still holds it, or the pool could hand it out
    // and overwrite what c reads.
    EXPECT_EQ(pool->freeCount(0), 0);
    c->closeInputData();
    EXPECT_EQ(pool->freeCount(0), 1);
    EXPECT_EQ(pool->firstFree(0), block);
    // A second close has nothing left to release.
    c->closeInputData();
    EXPECT_EQ(pool->freeCount(0), 1);
}

// Publishing takes the block over even when nobody reads it, so it has to return it to the pool.
// Having no downlinks does not count as an exceeded limit.
TEST_F(PublishTest, WithoutDownlinksTheBlockGoesBack)
{
    dspblk block = freshBlock(0.0);
    source->publishOutputBlock(0, block);
    EXPECT_EQ(pool->freeCount(0), 1);
    EXPECT_EQ(pool->firstFree(0), block);
    EXPECT_FALSE(source->limitExceeded);
}

TEST_F(PublishTest, UnannouncedChannelIsNotWritten)
{
    CTestNode* b = makeNode("plugin.b");
    source->attachDownlink(b, 0, 0);
    // Id 5 fits the table but was not announced; 32 and -1 lie just outside either end of it. The
    // flag is lowered before each so that one refusal cannot hide a missing one.
    for (int id : { 5, 32, -1 }) {
        source->limitExceeded = false;
        dspblk block = freshBlock(0.0);
        source->publishOutputBlock(id, block);
        EXPECT_TRUE(source->limitExceeded) << id;
        EXPECT_EQ(pool->firstFree(0), block) << id;
        // Taking a block and getting the same one shows that the refused block is usable again.
        // Releasing it restores the free list for the next id.
        dspblk again = pool->allocSamples(64);
        EXPECT_EQ(again, block) << id;
        again.release();
    }
}

TEST_F(PublishTest, CloseReleasesCombinedRecordsToo)
{
    CTestNode* b = makeNode("plugin.b");
    source->attachDownlink(b, 0, 0);
    CAudioBlock combined;
    combined.data = freshBlock(2.0).data();
    // The combined record is on the stack, so it is unhooked again at the end, before it goes out
    // of scope and the node is torn down.
    b->combineList = &combined;
    dspblk published = freshBlock(1.0);
    source->publishOutputBlock(0, published);
    b->closeInputData();
    EXPECT_EQ(combined.data, nullptr);
    // One block from the combined record and one from the input channel.
    EXPECT_EQ(pool->freeCount(0), 2);
    b->combineList = nullptr;
}

TEST_F(PublishTest, MultiChannelOutputMirrorsTheMainInput)
{
    CTestNode* node = makeNode("plugin.cab");
    CTestNode* b = makeNode("plugin.b");
    CTestNode* c = makeNode("plugin.c");
    node->attachDownlink(b, 0, 0);
    node->attachDownlink(c, 0, 0);
    node->sampleRate = 48000.0;
    // The main input is filled by hand, as no node feeds it. The output takes its channel ids and
    // tags from here, and its latency from the argument.
    node->mainInput->channelCount = 2;
    for (int i = 0; i < 2; ++i) {
        node->mainInput->channels[i].id = i;
        node->mainInput->channels[i].tag = 0;
        node->mainInput->channelPtrs[i] = &node->mainInput->channels[i];
    }
    CAudioBlock outputs[2];
    const CAudioBlock* const* inputs = nullptr;
    int inputCount = -1;
    // Attaching may already have raised the counter, so only the difference from here on is
    // checked.
    const int before = b->configChangeCount;
    node->initAndActivateMultiChannelOutput(outputs, inputs, inputCount, 256, 1.0);
    EXPECT_EQ(node->outputRate, 48000.0);
    ASSERT_EQ(node->outputBlockCount, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(outputs[i].id, i);
        EXPECT_EQ(outputs[i].tag, 0);
        EXPECT_EQ(outputs[i].latency, 256);
        EXPECT_EQ(node->outputBlocks[i].id, i);
        EXPECT_EQ(node->outputBlocks[i].latency, 256);
    }
    for (CAudioProcessPortData* pd : { node->outPortData[0], node->outPortData[1] }) {
        EXPECT_EQ(pd->sampleRate, 48000.0);
        EXPECT_EQ(pd->channelCount, 2);
        EXPECT_EQ(pd->channels[1].latency, 256);
    }
    EXPECT_EQ(b->configChangeCount, before + 1);
    // The caller receives the input's own pointer array and not a copy, so it stays valid only as
    // long as that input does.
    EXPECT_EQ(inputs, node->mainInput->channelPtrs);
    EXPECT_EQ(inputCount, 2);
    // The same again announces nothing new; a rate factor does.
    node->initAndActivateMultiChannelOutput(outputs, inputs, inputCount, 256, 1.0);
    EXPECT_EQ(b->configChangeCount, before + 1);
    // The last argument is a factor on the node's rate: 48000 * 2.0 = 96000. The changed rate
    // alone makes the announcement new.
    node->initAndActivateMultiChannelOutput(outputs, inputs, inputCount, 256, 2.0);
    EXPECT_EQ(node->outputRate, 96000.0);
    EXPECT_EQ(b->configChangeCount, before + 2);
}

TEST_F(PublishTest, ClearingInternalEventsReturnsThemAll)
{
    bool flags[3] = {};
    for (bool& flag : flags)
        EXPECT_TRUE(source->addInternalEvent(0.5, &flag));
    EXPECT_TRUE(source->paramsChanged);
    EXPECT_TRUE(source->hasIntEvents());
    source->clearIntEvents();
    EXPECT_FALSE(source->hasIntEvents());
    EXPECT_FALSE(source->paramsChanged);
    // None fires later.
    source->sampleRate = 48000.0;
    // A pass now lasts one second, longer than the 0.5 s of the events. Any event left over would
    // have its time used up by the first pass and fire in the second.
    source->blockLength = 48000;
    source->processEvents();
    source->processEvents();
    for (bool flag : flags)
        EXPECT_FALSE(flag);
}

TEST_F(PublishTest, WarmBlockCycleIsQuiet)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    CTestNode* b = makeNode("plugin.b");
    CTestNode* c = makeNode("plugin.c");
    source->attachDownlink(b, 0, 0);
    source->attachDownlink(c, 0, 0);
    bool fired = false;
    // One complete block cycle: publish both channels, announce the same configuration, fire and
    // clear events, then let both readers release. The releases come last so that the pool has its
    // blocks back for the next cycle.
    auto cycle = [&] {
        for (int id = 0; id < 2; ++id)
            source->publishOutputBlock(id, pool->allocSamples(512));
        // An unchanged announcement, an idle event pass and the readers letting go.
        source->outPortData[0]->initConfig(source->outputRate, source->outputBlocks, source->outputBlockCount);
        source->addInternalEvent(0.0, &fired);
        source->processEvents();
        source->clearIntEvents();
        b->processEvents();
        b->closeInputData();
        c->closeInputData();
    };
    // The first cycle fills the pool and creates whatever is made on first use; only the second
    // one is counted.
    cycle();
    AllocationCounter counter;
    cycle();
    const bool quiet = counter.isQuiet();
    EXPECT_TRUE(quiet) << counter.describe();
    EXPECT_TRUE(fired);
    // 512 samples of 8 bytes select the size class. Two free blocks after two cycles show that the
    // second reused the pair of the first and that none is still held.
    EXPECT_EQ(pool->freeCount(CDSPBlockManager::classOf(512 * 8)), 2);
}

} // namespace
} // namespace lumo
