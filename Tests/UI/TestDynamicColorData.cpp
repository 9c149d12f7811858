// Dynamic colour records: when update rebuilds, how tones become gradient ramps and the hover
// ramp, which ramp a position picks, and the cache record with its damaged forms.
#include "CDynamicColorData.h"
#include "GraphicSetHelpers.h"
#include "LabReference.h"

#include <cstring>

namespace lumo::gfxtest {
namespace {

// A ramp as the reference loop builds it.
struct Expected {
    uitest::ShadeTable shades;
    double opacity;
};

// Takes opacity before brightness, while update takes brightness first: update(3, 0.5, 0.8,
// 0x336699, ...) matches built(0x33, 0x66, 0x99, 0.5, 0.8, 3).
Expected built(int r, int g, int b, double contrast, double opacity, double brightness)
{
    return {uitest::referenceLabRamp({r, g, b}, contrast, brightness), opacity};
}

// Same shades and opacity.
::testing::AssertionResult sameRamp(const CColor& actual, const Expected& expected)
{
    // Must come before memcmp, since an unbuilt ramp has a null table.
    if (actual.getTable() == nullptr)
        return ::testing::AssertionFailure() << "ramp without shades";
    if (std::memcmp(actual.getTable(), expected.shades.data(), CColor::TableBytes) != 0)
        return ::testing::AssertionFailure() << "shades differ";
    // Compared exactly: opacity is expected to be carried through, not computed.
    if (actual.getOpacity() != expected.opacity)
        return ::testing::AssertionFailure() << "opacity " << actual.getOpacity();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameRamp(const CColor& actual, const CColor& expected)
{
    if (expected.getTable() == nullptr)
        return ::testing::AssertionFailure() << "expected ramp without shades";
    // Copies the second ramp into the reference form so that both overloads share one comparison.
    Expected shades{{}, expected.getOpacity()};
    std::memcpy(shades.shades.data(), expected.getTable(), CColor::TableBytes);
    return sameRamp(actual, shades);
}

TEST(DynamicColorData, UpdateRebuildsOnlyOnAChange)
{
    CDynamicColorData data(1, false);
    // The ramp object exists from construction on, but has no shades until an update builds them.
    EXPECT_EQ(data.getRamp(0)->getTable(), nullptr);
    // The initial -1 values are a state like any other.
    EXPECT_FALSE(data.update(-1, -1, -1, -1, -1, -1));
    EXPECT_EQ(data.getRamp(0)->getTable(), nullptr);

    ASSERT_TRUE(data.update(3, 0.5, 0.8, 0x336699, -1, -1));
    const uint32_t serial = data.getRamp(0)->getChangeSerial();
    EXPECT_TRUE(sameRamp(*data.getRamp(0), built(0x33, 0x66, 0x99, 0.5, 0.8, 3)));
    // Near 3 the doubles lie about 4e-16 apart, so 3 + 1e-17 is exactly 3.
    EXPECT_FALSE(data.update(3 + 1e-17, 0.5, 0.8, 0x336699, -1, -1));
    // These sums do give other doubles than 0.5 and 0.8, so the comparison has to allow a tiny
    // tolerance. The 1e-9 in the first change below must already lie beyond it.
    EXPECT_FALSE(data.update(3, 0.5 + 2e-16, 0.8 - 2e-16, 0x336699, -1, -1));
    EXPECT_EQ(data.getRamp(0)->getChangeSerial(), serial);

    // Each row is compared with the state the row before it left, so their order matters. The last
    // two rows change a tone from -1 to 0: unset and black are different states.
    struct Change {
        double brightness, contrast, opacity;
        int tone, tone2, tone3;
    } changes[] = {{3 + 1e-9, 0.5, 0.8, 0x336699, -1, -1}, {3, 0.6, 0.8, 0x336699, -1, -1},
        {3, 0.6, 0.7, 0x336699, -1, -1}, {3, 0.6, 0.7, 0x336698, -1, -1}, {3, 0.6, 0.7, 0x336698, 0, -1},
        {3, 0.6, 0.7, 0x336698, 0, 0}};
    for (const Change& c : changes)
        EXPECT_TRUE(data.update(c.brightness, c.contrast, c.opacity, c.tone, c.tone2, c.tone3));
    EXPECT_GT(data.getRamp(0)->getChangeSerial(), serial);
    EXPECT_EQ(data.getTone(2), 0);
}

TEST(DynamicColorData, UnsetToneIsWhite)
{
    CDynamicColorData data(1, false);
    // Only the tone is unset; the update still counts as a change because the other values differ
    // from their initial -1.
    ASSERT_TRUE(data.update(0, 0.5, 1, -1, -1, -1));
    EXPECT_TRUE(sameRamp(*data.getRamp(0), built(255, 255, 255, 0.5, 1, 0)));
}

TEST(DynamicColorData, GradientsRoundHalfAwayFromZero)
{
    // Ramp i of n sits at x = i / (n - 1). For ramp 8 of 16 that is 8/15, so 254 falls to 118.53
    // and becomes 119, and 85 falls to 39.67 and becomes 40. With three tones each half of the
    // range blends its own pair: ramp 3 of 5 is at 0.75, halfway from 100 to 200, which gives 150.
    struct Case {
        int n, tone, tone2, tone3, ramp;
        int r, g, b;
    } cases[] = {
        {16, 0xFE5555, 0x000000, -1, 0, 254, 85, 85},
        {16, 0xFE5555, 0x000000, -1, 8, 119, 40, 40},
        {16, 0xFE5555, 0x000000, -1, 15, 0, 0, 0},
        {2, 0x000000, 0xFFFFFF, -1, 1, 255, 255, 255},
        {3, 0x000000, 0x010305, -1, 1, 1, 2, 3},      // 0.5, 1.5, 2.5 round away from zero
        {3, 0x102030, 0x405060, 0x708090, 1, 0x40, 0x50, 0x60}, // x = 0.5 is the second tone exactly
        {3, 0x102030, 0x405060, 0x708090, 2, 0x70, 0x80, 0x90},
        {5, 0x000000, 0x646464, 0xC8C8C8, 1, 50, 50, 50},  // first half, weight 0.5
        {5, 0x000000, 0x646464, 0xC8C8C8, 3, 150, 150, 150},
        {3, 0x000000, -1, 0x000000, 1, 255, 255, 255},   // an unset middle tone is white
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n " << c.n << " ramp " << c.ramp);
        CDynamicColorData data(c.n, false);
        ASSERT_TRUE(data.update(1, 0.4, 0.9, c.tone, c.tone2, c.tone3));
        EXPECT_TRUE(sameRamp(*data.getRamp(c.ramp), built(c.r, c.g, c.b, 0.4, 0.9, 1)));
    }
}

TEST(DynamicColorData, HoverRampIsTheFirstToneTenBrighter)
{
    for (int n : {1, 4}) {
        CDynamicColorData data(n, true);
        ASSERT_TRUE(data.isHoverable());
        // The hover ramp is built at brightness 2 + 10 = 12. The white second tone shapes the
        // gradient of the four-ramp record but must not reach the hover ramp.
        ASSERT_TRUE(data.update(2, 0.5, 1, 0x804020, 0xFFFFFF, -1));
        EXPECT_TRUE(sameRamp(*data.getHoverRamp(), built(0x80, 0x40, 0x20, 0.5, 1, 12))) << n;
    }
    EXPECT_EQ(CDynamicColorData(1, false).getHoverRamp(), nullptr);
}

TEST(DynamicColorData, PositionPicksARampAndOutsideGivesRampZero)
{
    // With 16 ramps the index is the position times 15, rounded: 0.5 gives 7.5 and so 8, 0.03
    // gives 0.45 and so 0, 0.04 gives 0.6 and so 1. Position 1.2 falls back to ramp 0 and is not
    // held at 15.
    CDynamicColorData data(16, false);
    const struct {
        double pos;
        int ramp;
    } cases[] = {{0, 0}, {1.0, 15}, {1.2, 0}, {-0.01, 0}, {0.5, 8}, {0.03, 0}, {0.04, 1}, {-0.04, 0}};
    // Compares pointers: getColor must hand out the record's own ramp, not an equal copy.
    for (const auto& c : cases)
        EXPECT_EQ(data.getColor(c.pos), data.getRamp(c.ramp)) << c.pos;
    CDynamicColorData single(1, false);
    EXPECT_EQ(single.getColor(0.7), single.getRamp(0));
}

TEST(DynamicColorData, EmptyRecordAnswersNothingAndNeverUpdates)
{
    // A negative count is treated like zero.
    for (int count : {0, -5}) {
        CDynamicColorData data(count, false);
        EXPECT_EQ(data.getRampCount(), 0);
        EXPECT_EQ(data.getColor(0.5), nullptr);
        EXPECT_FALSE(data.update(1, 1, 1, 0, 0, 0));
        // The refused update stored none of its values, so brightness is still the initial -1.
        EXPECT_EQ(data.getBrightness(), -1);
    }
    // A count that is too large is cut to the limit, whereas readFromStream refuses one.
    EXPECT_EQ(CDynamicColorData(100000, false).getRampCount(), CDynamicColorData::MaxRamps);
}

Bytes recordOf(const CDynamicColorData& data)
{
    lumo::streamtest::RecordingStream out;
    // Not fatal, as the function returns a value: a failed write is reported and the bytes written
    // so far are returned.
    EXPECT_EQ(firstLine(data.writeToStream(out)), "");
    return out.bytes;
}

TEST(DynamicColorData, RecordRoundTripsWithItsRampsAndHover)
{
    CDynamicColorData source(3, true);
    ASSERT_TRUE(source.update(1.5, 0.25, 0.75, 0x112233, 0x445566, 0x778899));
    const Bytes bytes = recordOf(source);
    // In order: three doubles, three tones, the ramp count, the ramps, one byte for hoverable, and
    // the hover ramp only if that byte is set.
    ASSERT_EQ(bytes.size(), 8u * 3 + 4 * 3 + 4 + 3 * CColor::StreamBytes + 1 + CColor::StreamBytes);
    // Offset 36 holds the lowest byte of the count, so the integer is stored low byte first.
    EXPECT_EQ(bytes[8 * 3 + 4 * 3], 3);

    for (Via via : AllVias) {
        SCOPED_TRACE(nameOf(via));
        // The shape comes from the record, not from the constructor.
        CDynamicColorData copy(0, false);
        CMemoryReader reader(bytes.data(), static_cast<int>(bytes.size()));
        ASSERT_EQ(firstLine(copy.readFromStream(reader)), "");
        // Fatal, because the loop below asks for three ramps.
        ASSERT_EQ(copy.getRampCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(sameRamp(*copy.getRamp(i), *source.getRamp(i)));
        ASSERT_TRUE(copy.isHoverable());
        EXPECT_TRUE(sameRamp(*copy.getHoverRamp(), *source.getHoverRamp()));
        // The same six values rebuild nothing.
        EXPECT_FALSE(copy.update(1.5, 0.25, 0.75, 0x112233, 0x445566, 0x778899));
        // Writing the copy again must give the same bytes, which also covers fields without a
        // check of their own.
        EXPECT_EQ(recordOf(copy), bytes);
    }

    CDynamicColorData plain(1, false);
    const Bytes noHover = recordOf(plain);
    // Built hoverable, then given a record without a hover ramp: the record wins, as it does for
    // the ramp count.
    CDynamicColorData hovering(1, true);
    CMemoryReader reader(noHover.data(), static_cast<int>(noHover.size()));
    ASSERT_EQ(firstLine(hovering.readFromStream(reader)), "");
    EXPECT_FALSE(hovering.isHoverable());
}

TEST(DynamicColorData, DamagedRecordsAreRefused)
{
    CDynamicColorData source(2, true);
    ASSERT_TRUE(source.update(0, 0.5, 1, 0x808080, 0, -1));
    const Bytes bytes = recordOf(source);
    // The count follows 24 bytes of doubles and 12 of tones, at offset 36.
    const size_t countAt = 8 * 3 + 4 * 3;
    for (long long count : {-1LL, 257LL, 0x7FFFFFFFLL}) {
        Bytes forged = bytes;
        Writer w;
        w.i32(count);
        // Overwrites only the four bytes of the count. The rest of the record stays sound, so the
        // count alone must cause the refusal.
        std::copy(w.bytes.begin(), w.bytes.end(), forged.begin() + countAt);
        CDynamicColorData target(2, false);
        CColor* kept = target.getRamp(0);
        CMemoryReader reader(forged.data(), static_cast<int>(forged.size()));
        EXPECT_NE(firstLine(target.readFromStream(reader)), "") << count;
        EXPECT_EQ(target.getRampCount(), 2);
        // The same pointer as before shows that the refused read did not replace the ramps the
        // target already had.
        EXPECT_EQ(target.getRamp(0), kept);
    }
    // The cuts fall inside the first double, inside the count, one byte before the end, and after
    // both ramps, right where the hover byte should follow.
    for (size_t cut : {size_t(5), countAt + 2, bytes.size() - 1, countAt + 4 + CColor::StreamBytes * 2}) {
        CDynamicColorData target(1, false);
        const Bytes cutBytes(bytes.begin(), bytes.begin() + cut); // the stream reads it in place
        lumo::streamtest::PlainStream stream(cutBytes);
        EXPECT_NE(firstLine(target.readFromStream(stream)), "") << cut;
    }
    // The limits stop the write at the very start, among the tones, right after the count, within
    // the ramps, and one byte short of the end; writeToStream must pass each failure on.
    for (int limit : {0, 30, 40, 1000, static_cast<int>(bytes.size()) - 1}) {
        lumo::streamtest::RecordingStream out;
        out.failAfter = limit;
        EXPECT_NE(firstLine(source.writeToStream(out)), "") << limit;
    }
}

} // namespace
} // namespace lumo::gfxtest
