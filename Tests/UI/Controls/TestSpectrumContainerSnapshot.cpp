// A snapshot of the live spectrum: the main record's summed curve goes into a static slot's data
// element as a stored spectrum (its levels within one 12-bit code, its block length, rate, group
// and channel names), the slot is switched on, and its static view then draws the same curve.
#include "CSpectrumBuilder.h"
#include "CSpectrumData.h"
#include "SpectrumSlotsFixture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lumo::bridgetest {
namespace {

constexpr double SnapshotCodeStep = 200.0 / 4095.0;

// Two channels of different shapes, so that the stored curve is their mean and neither alone.
double snapshotLeft(int b)
{
    return 0.5 / (1.0 + b / 64.0);
}
double snapshotRight(int b)
{
    return 0.25 * (1.0 + 0.5 * std::sin(b / 37.0));
}
double snapshotMeanDB(int b)
{
    return 20.0 * std::log10((snapshotLeft(b) + snapshotRight(b)) / 2.0);
}

// The stored curve of a data element, as levels per bin; empty when it does not read back.
struct SnapshotStored {
    CSpectrumData data;
    CAudioVizDataSpectrum record;
    CString group, channels;
    bool loaded = false;
    double dB(int bin) const { return 20.0 * std::log10(record.values[bin]); }
};

class SpectrumContainerSnapshotTest : public SpectrumSlotsTest {
protected:
    // The container with its five static params and the main record's primary view live on a
    // stereo group ("L", "R" of "Stereo"), both channels fed and the curve built.
    void makeLive(int smoothing = 0)
    {
        ASSERT_EQ(makeContainer(staticHandles()), "");
        drain();
        live = container->mainRecord.spectrum;
        ASSERT_NE(live, nullptr);
        ASSERT_EQ(liveChannels(live, {"L", "R"}, "Stereo"), "");
        ASSERT_EQ(live->getChannelCount(), 2);
        live->getBuilder()->smoothing = smoothing;
        liveFeed(live, 0, 2048, snapshotLeft);
        liveFeed(live, 1, 2048, snapshotRight);
        ASSERT_TRUE(live->getChannelHasData(0));
        ASSERT_TRUE(live->getChannelHasData(1));
        ASSERT_TRUE(prepared(live));
    }

    // The stored curve of slot, read into out (a data set is not copied).
    void stored(int slot, SnapshotStored& out)
    {
        const CBuffer<unsigned char, 48>* raw = handleOf("ui-param-static-data")->getRawDataValue(slot, 0);
        if (raw == nullptr || raw->getCapacity() == 0 || out.data.loadSet(*raw) != 0)
            return;
        out.data.get(out.record, out.group, out.channels);
        out.loaded = true;
    }
    bool holdsCurve(int slot)
    {
        SnapshotStored out;
        stored(slot, out);
        return out.loaded;
    }

    // A frame's preparation of the view (its layout first): whether it has a curve to draw.
    bool prepared(CView* view)
    {
        EXPECT_EQ(firstLine(dynamic_cast<CView*>(rootView)->updateDelayedOperations()), "");
        return view->getIsPrepareDraw(++snapshotFrame);
    }

    CSpectrum* live = nullptr;
    int snapshotFrame = 1 << 16;
};

TEST_F(SpectrumContainerSnapshotTest, ASnapshotStoresTheLiveSumAndSwitchesTheSlotOn)
{
    ASSERT_NO_FATAL_FAILURE(makeLive());
    EXPECT_TRUE(container->isReadyToTakeSnapshot(false));
    const Strings before = history();
    ASSERT_EQ(firstLine(container->takeSnapshot(2, false)), "");
    drain();

    SnapshotStored snap;
    stored(2, snap);
    ASSERT_TRUE(snap.loaded);
    EXPECT_EQ(snap.data.blockLength, 2048);
    EXPECT_EQ(snap.data.sampleRate, 48000.0);
    EXPECT_EQ(snap.data.valueCount, 1025);
    EXPECT_EQ(str(snap.group), "Stereo");
    EXPECT_EQ(str(snap.channels), "L,R");
    ASSERT_EQ(snap.record.getValueCount(), 1025);
    for (int bin : {0, 1, 93, 400, 1024}) {
        SCOPED_TRACE(bin);
        EXPECT_NEAR(snap.dB(bin), snapshotMeanDB(bin), SnapshotCodeStep / 2 + 1e-9);
    }
    // The other slots keep nothing; the snapshot's slot is on and came back from the engine.
    for (int slot : {0, 1, 3})
        EXPECT_FALSE(holdsCurve(slot)) << slot;
    EXPECT_EQ(handleOf("ui-param-static-enable")->getRealValue(2, -1)[0], 1.0);
    EXPECT_TRUE(container->staticRecords[2].isVisible);
    // Writes by the container itself, not an edit of the user's: no undo step.
    EXPECT_EQ(history(), before);
}

// The static view of the slot loads the stored curve and draws it where the live view draws
// the sum: column by column within a code step (the static view interpolates stored codes).
TEST_F(SpectrumContainerSnapshotTest, TheSlotsStaticViewDrawsTheSnapshotsCurve)
{
    ASSERT_NO_FATAL_FAILURE(makeLive());
    ASSERT_EQ(firstLine(container->takeSnapshot(1, false)), "");
    drain();
    CSpectrum* view = container->getStaticSpectrum(1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getChannelCount(), 1);
    EXPECT_TRUE(view->getChannelHasData(0));
    EXPECT_EQ(view->getIntAttribute(CString("is-hidden")), 0);
    EXPECT_EQ(labelsOf(staticList), (std::vector<std::string>{"B/CustomSpec2"}));
    ASSERT_TRUE(prepared(view));
    const CSpectrumBuilder* shown = view->getBuilder();
    const CSpectrumBuilder* source = live->getBuilder();
    ASSERT_GT(source->points.getCount(), 100);
    ASSERT_EQ(shown->points.getCount(), source->points.getCount());
    for (int i = 0; i < source->points.getCount(); i += 7) {
        SCOPED_TRACE(i);
        CLevelDB a, b;
        shown->getLevelAt(i, a);
        source->getLevelAt(i, b);
        EXPECT_NEAR(a, b, SnapshotCodeStep);
    }
    // The secondary source is a view of its own: nothing summed there, nothing stored.
    ASSERT_NE(container->mainRecord.secondarySpectrum, nullptr);
    EXPECT_FALSE(container->isReadyToTakeSnapshot(true));
    ASSERT_EQ(firstLine(container->takeSnapshot(3, true)), "");
    drain();
    EXPECT_FALSE(holdsCurve(3));
    EXPECT_EQ(handleOf("ui-param-static-enable")->getRealValue(3, -1)[0], 0.0);
}

// The builder turns its sum into levels in place when it draws without smoothing (an index
// outside the table is no smoothing), and the smoothing can change between the last drawing and
// the snapshot: the stored levels must be the live ones whatever the sum held.
TEST_F(SpectrumContainerSnapshotTest, TheStoredLevelsDoNotDependOnTheSmoothingDrawnWith)
{
    const struct {
        int drawn, atSnapshot;
    } cases[] = {{0, 0}, {3, 3}, {13, 13}, {14, 14}, {-1, -1}, {0, 3}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.drawn) + " then " + std::to_string(c.atSnapshot));
        ASSERT_NO_FATAL_FAILURE(makeLive(c.drawn));
        live->getBuilder()->smoothing = c.atSnapshot;
        ASSERT_EQ(firstLine(container->takeSnapshot(0, false)), "");
        drain();
        SnapshotStored snap;
        stored(0, snap);
        ASSERT_TRUE(snap.loaded);
        for (int bin : {1, 93, 1024})
            EXPECT_NEAR(snap.dB(bin), snapshotMeanDB(bin), SnapshotCodeStep / 2 + 1e-9) << bin;
        // The live curve still draws afterwards.
        live->updateSpectrum();
        EXPECT_TRUE(prepared(live));
        container->release();
        container = nullptr;
        drain();
    }
}

// A slot beyond the params' elements goes to the parameter layer as it is, which stores nothing
// there: no slot changes, and the container goes on.
TEST_F(SpectrumContainerSnapshotTest, ASlotOutsideTheElementsChangesNoSlot)
{
    ASSERT_NO_FATAL_FAILURE(makeLive());
    for (int slot : {4, -1, 1000}) {
        SCOPED_TRACE(slot);
        ASSERT_EQ(firstLine(container->takeSnapshot(slot, false)), "");
        drain();
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(holdsCurve(i)) << i;
            EXPECT_EQ(handleOf("ui-param-static-enable")->getRealValue(i, -1)[0], 0.0) << i;
        }
        EXPECT_EQ(labelsOf(staticList), std::vector<std::string>());
    }
    ASSERT_EQ(firstLine(container->takeSnapshot(3, false)), "");
    drain();
    EXPECT_TRUE(holdsCurve(3));
}

// Max-type records (mode 1) store the larger channel per bin, not the mean.
TEST_F(SpectrumContainerSnapshotTest, AMaxTypeSumStoresTheLargerChannel)
{
    ASSERT_NO_FATAL_FAILURE(makeLive());
    liveFeed(live, 0, 2048, snapshotLeft, 1);
    liveFeed(live, 1, 2048, snapshotRight, 1);
    ASSERT_TRUE(prepared(live));
    ASSERT_EQ(firstLine(container->takeSnapshot(0, false)), "");
    drain();
    SnapshotStored snap;
    stored(0, snap);
    ASSERT_TRUE(snap.loaded);
    EXPECT_EQ(snap.data.spectrumType, 1);
    for (int bin : {1, 93, 400, 1024}) {
        const double expected = 20.0 * std::log10(std::max(snapshotLeft(bin), snapshotRight(bin)));
        EXPECT_NEAR(snap.dB(bin), expected, SnapshotCodeStep / 2 + 1e-9) << bin;
    }
}

} // namespace
} // namespace lumo::bridgetest
