// Colour ramps: the Lab and linear shades, the white of missing shades, the 776-byte stream form
// (borrowed or copied) and the small colour functions.
#include "CColor.h"
#include "CMemoryReader.h"
#include "CMemoryReaderStatic.h"
#include "LabReference.h"
#include "TestStreamHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lumo {
namespace {

using streamtest::Bytes;

// One expected colour: the shade index into the ramp and the channel values it must give.
struct Shade {
    int index;
    int r, g, b;
};

// The inputs of one Lab ramp with a few shades picked from it. Opacity is not listed, as the test
// passes the same value for each case.
struct LabCase {
    const char* name;
    int r, g, b;
    double contrast, brightness;
    std::vector<Shade> shades;
};

TEST(ColorRamp, LabShadesMatchTheStatedValues)
{
    // At brightness 0 the top shade returns the base colour itself. The bottom is flat rather than
    // black: orange gives 72, 0, 0 for shades 0, 5 and 8 alike, and white gives 11, 11, 11 for
    // shades 0 and 8.
    const LabCase cases[] = {
        {"orange", 255, 128, 0, 0.5, 0,
         {{255, 255, 128, 0}, {128, 149, 41, 0}, {0, 72, 0, 0}, {5, 72, 0, 0}, {8, 72, 0, 0}}},
        {"white", 255, 255, 255, 0.5, 0, {{255, 255, 255, 255}, {0, 11, 11, 11}, {8, 11, 11, 11}}},
        // Brightness far beyond the lightness scale saturates instead of wrapping.
        {"bright white", 255, 255, 255, 0.5, 400, {{255, 255, 255, 255}, {200, 255, 255, 255}}},
        {"bright orange", 255, 128, 0, 0.5, 400, {{255, 255, 255, 255}}},
    };
    for (const LabCase& c : cases) {
        CColor ramp;
        // Opacity sits between contrast and brightness in the argument list. All three are plain
        // numbers, so a swapped pair would still compile.
        ramp.assign(c.r, c.g, c.b, c.contrast, 0.75, c.brightness);
        EXPECT_EQ(ramp.getOpacity(), 0.75) << c.name;
        for (const Shade& s : c.shades) {
            int r, g, b;
            ramp.getRGB(r, g, b, s.index);
            EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{s.r, s.g, s.b})) << c.name << " shade " << s.index;
        }
    }
}

TEST(ColorRamp, LabShadesAgreeWithAReferenceLoopForEveryShade)
{
    // Greys, primaries, near-black tones below the linear knee, the three contrasts the curve
    // treats apart, negative and saturating brightness.
    const struct {
        uitest::Rgb base;
        double contrast, brightness;
    } cases[] = {
        {{0, 0, 0}, 0.5, 0},       {{255, 255, 255}, 0.5, 0},  {{255, 0, 0}, 0.5, 0},     {{0, 255, 0}, 0.0, 0},
        {{0, 0, 255}, 1.0, 0},     {{69, 69, 69}, 0.5, 0},     {{3, 5, 9}, 0.25, 0},      {{254, 85, 85}, 0.5, 10},
        {{51, 102, 204}, 0.75, 5}, {{32, 192, 64}, 0.25, -20}, {{255, 128, 0}, 0.5, 400}, {{119, 40, 40}, 0.9, -60},
    };
    for (const auto& c : cases) {
        CColor ramp;
        ramp.assign(c.base.r, c.base.g, c.base.b, c.contrast, 0.5, c.brightness);
        const uitest::ShadeTable expected = uitest::referenceLabRamp(c.base, c.contrast, c.brightness);
        // The assertion stops the test before the loop would index a null table.
        ASSERT_NE(ramp.getTable(), nullptr);
        // The table holds 256 shades for each of three channels, one channel after another. A
        // mismatch at byte 300 therefore means the second channel, shade 300 - 256 = 44.
        for (int i = 0; i < 768; ++i)
            ASSERT_EQ(ramp.getTable()[i], expected[i]) << c.base.r << "," << c.base.g << "," << c.base.b << " contrast "
                                                      << c.contrast << " brightness " << c.brightness << " byte " << i;
    }
}

TEST(ColorRamp, ContrastShapesTheRamp)
{
    // Contrast 1: every shade equals the top one; 0.5: lightness rises linearly, so shades grow
    // monotonically; 0 (k = 4): darker than linear in the middle.
    CColor flat, linear, steep;
    flat.assign(40, 120, 200, 1.0, 1, 0);
    linear.assign(40, 120, 200, 0.5, 1, 0);
    steep.assign(40, 120, 200, 0.0, 1, 0);
    // The previous colour starts at black, so shade 0 passes the growth check whatever its value.
    CColor::CColorRGBInt top, mid, prev{0, 0, 0}, steepMid;
    flat.getRGB(top, 255);
    for (int i = 0; i < 256; ++i) {
        CColor::CColorRGBInt s;
        flat.getRGB(s, i);
        ASSERT_EQ((std::vector<int>{s.R, s.G, s.B}), (std::vector<int>{top.R, top.G, top.B})) << i;
        linear.getRGB(s, i);
        // The check is on the sum of green and blue, and equal neighbours are allowed. It does not
        // demand that each channel grows by itself.
        EXPECT_GE(s.G + s.B, prev.G + prev.B) << i;
        prev = s;
    }
    linear.getRGB(mid, 128);
    steep.getRGB(steepMid, 128);
    // The two curves are compared at shade 128, away from the ends, because the difference in
    // contrast is a matter of the middle of the ramp.
    EXPECT_LT(steepMid.G + steepMid.B, mid.G + mid.B);
}

TEST(ColorRamp, LinearRampsRoundHalfAwayAndKeepTheOpacity)
{
    CColor ramp;
    // The opacity is set before the ramp is built, so the check after the loop shows that building
    // leaves it alone.
    ramp.setOpacity(0.25);
    ramp.assignLinear(255, 128, 1);
    for (int i = 0; i < 256; ++i) {
        int r, g, b;
        // Doubling both sides keeps the half in integers: (2 × c × i + 255) / 510 equals c × i /
        // 255 + 1/2, truncated. For channel value 1, shade 127 gives 509 / 510 = 0 and shade 128
        // gives 511 / 510 = 1.
        ramp.getRGB(r, g, b, i);
        // channel × i / 255 plus one half, truncated, in integers.
        EXPECT_EQ(r, (255 * i * 2 + 255) / 510) << i;
        EXPECT_EQ(g, (128 * i * 2 + 255) / 510) << i;
        EXPECT_EQ(b, (1 * i * 2 + 255) / 510) << i;
    }
    EXPECT_EQ(ramp.getOpacity(), 0.25);

    CColor argb;
    // Red comes from bits 16 to 23, green from 8 to 15 and blue from 0 to 7. The top byte, 0x7F,
    // must not leak into any of the three channels.
    argb.assignARGBIntLinear(static_cast<int>(0x7F10C0FFu));
    unsigned char r, g, b;
    argb.getRGB(r, g, b, 255);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0x10, 0xC0, 0xFF}));
    argb.getRGB(r, g, b, 0);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 0}));
}

TEST(ColorRamp, MissingShadesAndMissingTablesAreWhite)
{
    CColor empty;
    CColor ramp;
    ramp.assignLinear(10, 20, 30);
    // Valid shades run from 0 to 255. Indices just outside, one far outside, and any index on a
    // ramp without a table must all fall back to white, while 255 is the last that reads the
    // table.
    struct Case {
        const CColor* ramp;
        int shade;
        bool white;
    } cases[] = {{&ramp, 256, true}, {&ramp, -1, true}, {&ramp, 1000000, true}, {&ramp, 255, false},
                 {&empty, 0, true}, {&empty, 128, true}};
    for (const Case& c : cases) {
        int r, g, b;
        c.ramp->getRGB(r, g, b, c.shade);
        CColor::CColorRGB d;
        c.ramp->getRGB(d, c.shade);
        if (c.white) {
            EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 255, 255})) << c.shade;
            // The floating-point form scales channels to 0..1, so white adds up to exactly 3. In
            // the other branch a green of 20 reads as 20 / 255.
            EXPECT_EQ(d.R + d.G + d.B, 3.0) << c.shade;
        } else {
            EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{10, 20, 30}));
            EXPECT_DOUBLE_EQ(d.G, 20 / 255.0);
        }
    }
}

// The serial rises by one for each call that builds a ramp. Reading from a stream replaces the
// table without raising it, so a cache that compares serials alone does not notice a read.
TEST(ColorRamp, ChangeSerialCountsRebuildsOnly)
{
    CColor ramp;
    EXPECT_EQ(ramp.getChangeSerial(), 0u);
    ramp.assign(1, 2, 3, 0.5, 1, 0);
    ramp.assignLinear(1, 2, 3);
    ramp.assignARGBIntLinear(0x123456);
    EXPECT_EQ(ramp.getChangeSerial(), 3u);
    streamtest::RecordingStream out;
    ASSERT_EQ(ramp.writeToStream(out), 0);
    CMemoryReader in(out.bytes.data(), static_cast<int>(out.bytes.size()));
    ASSERT_EQ(ramp.readFromStream(in), 0);
    EXPECT_EQ(ramp.getChangeSerial(), 3u);
    CColor copy;
    copy.copyRampFrom(ramp);
    // A copy counts as one rebuild of the target, which goes from 0 to 1 and does not take over
    // the source's 3.
    EXPECT_EQ(copy.getChangeSerial(), 1u);
}

// Builds the stream form by hand: eight bytes of opacity as the machine stores a double, then 768
// table bytes, 776 in all. Byte i of the table is i × 7 + 3 modulo 256, so neighbouring shades
// differ.
Bytes rampStream(double opacity)
{
    Bytes bytes(8);
    std::memcpy(bytes.data(), &opacity, 8);
    for (int i = 0; i < CColor::TableBytes; ++i)
        bytes.push_back(static_cast<unsigned char>(i * 7 + 3));
    return bytes;
}

TEST(ColorRamp, StreamFormBorrowsInPlaceAndCopiesOtherwise)
{
    // The borrowed table points into these bytes. They are declared outside the loop and so
    // outlive each ramp, while the reader itself may go out of scope before the ramp is used.
    const Bytes bytes = rampStream(0.625);
    for (const bool inPlace : {true, false}) {
        CColor ramp;
        ramp.assignLinear(1, 1, 1); // an owned table the borrowed one replaces
        long error;
        long long position = 0;
        if (inPlace) {
            CMemoryReaderStatic in(bytes.data(), static_cast<int>(bytes.size()));
            error = ramp.readFromStream(in);
            in.getPosition(position);
        } else {
            streamtest::PlainStream in(bytes);
            error = ramp.readFromStream(in);
            position = in.position();
        }
        ASSERT_EQ(error, 0);
        // Both ways must consume the whole form, so that whatever follows a ramp in a stream is
        // read from the right place.
        EXPECT_EQ(position, CColor::StreamBytes);
        EXPECT_EQ(ramp.isBorrowed(), inPlace);
        // The table begins after the eight opacity bytes. The pointer matches that address only
        // when the memory was lent; a copying read must have storage of its own.
        EXPECT_EQ(ramp.getTable() == bytes.data() + 8, inPlace);
        EXPECT_EQ(ramp.getOpacity(), 0.625);
        int r, g, b;
        ramp.getRGB(r, g, b, 3);
        // Shade 3 is read at table bytes 3, 259 and 515. With this pattern each of them is 24, for
        // example 259 × 7 + 3 = 1816, and 1816 modulo 256 is 24.
        EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{(3 * 7 + 3) & 255, ((256 + 3) * 7 + 3) & 255,
                                                                 ((512 + 3) * 7 + 3) & 255}));
        streamtest::RecordingStream out;
        ASSERT_EQ(ramp.writeToStream(out), 0);
        // Writing gives the input back byte for byte, whether the table is borrowed or owned.
        EXPECT_EQ(out.bytes, bytes);
        // A rebuild takes an owned table again.
        ramp.assignLinear(9, 9, 9);
        EXPECT_FALSE(ramp.isBorrowed());
    }
}

TEST(ColorRamp, StreamFailuresAreWrappedWithThePosition)
{
    const Bytes full = rampStream(1.0);
    // The cuts fall before the opacity, inside it, right after it, inside the table (392 of its
    // 768 bytes present) and one byte short of the end.
    for (const size_t size : {size_t(0), size_t(5), size_t(8), size_t(400), full.size() - 1}) {
        const Bytes cut(full.begin(), full.begin() + static_cast<long>(size));
        for (const bool inPlace : {true, false}) {
            CColor ramp;
            std::vector<std::string> lines;
            if (inPlace) {
                CMemoryReaderStatic in(cut.data(), static_cast<int>(cut.size()));
                lines = streamtest::allLines(ramp.readFromStream(in));
            } else {
                streamtest::PlainStream in(cut);
                lines = streamtest::allLines(ramp.readFromStream(in));
            }
            // There must be at least two lines, and the last must come from CColor. Searching
            // backwards from position 0 finds only a match at the very start, so rfind acts as a
            // starts-with test here.
            ASSERT_GE(lines.size(), 2u) << size;
            EXPECT_EQ(lines.back().rfind("Sources/UI/CColor(", 0), 0u) << lines.back();
            // A short in-place stream is never lent: the ramp does not point past its data.
            EXPECT_FALSE(ramp.isBorrowed()) << size;
        }
    }
    CColor ramp;
    ramp.assignLinear(1, 2, 3);
    streamtest::RecordingStream out;
    // The write side follows the same rule when the stream gives up partway: the ramp adds its own
    // line after the ones below it.
    out.failAfter = 100;
    const std::vector<std::string> lines = streamtest::allLines(ramp.writeToStream(out));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back().rfind("Sources/UI/CColor(", 0), 0u);
}

TEST(ColorRamp, ARampWithoutTableIsWrittenAsWhite)
{
    CColor empty;
    streamtest::RecordingStream out;
    ASSERT_EQ(empty.writeToStream(out), 0);
    ASSERT_EQ(out.bytes.size(), size_t(CColor::StreamBytes));
    // The loop begins at 8 because the first eight bytes are the opacity. A ramp without a table
    // thus still has a full-length stream form, and its shades read back as the same white that
    // getRGB reports for it.
    for (int i = 8; i < CColor::StreamBytes; ++i)
        ASSERT_EQ(out.bytes[i], 255) << i;
}

TEST(ColorRamp, CopiesOwnTheirTables)
{
    CColor a;
    a.assignLinear(200, 100, 50);
    CColor b(a);
    // The source is rebuilt after the copy was made. If both shared one table, the copy would now
    // show 1, 1, 1 instead of its old top shade.
    a.assignLinear(1, 1, 1);
    int r, g, bl;
    b.getRGB(r, g, bl, 255);
    EXPECT_EQ((std::vector<int>{r, g, bl}), (std::vector<int>{200, 100, 50}));
    EXPECT_NE(a.getTable(), b.getTable());
}

TEST(ColorFunctions, HexTextBothWays)
{
    // Upper and lower case are both accepted, and -1 stands for text that is not a colour. The
    // entry with digits followed by a space shows that a valid beginning is not enough.
    struct Case {
        const char* text;
        int value;
    } parsed[] = {{"ff8000", 0xFF8000}, {"FF8000", 0xFF8000}, {"0a0b0c", 0x0A0B0C}, {"xyz", -1}, {"", -1}, {"12 ", -1}};
    for (const Case& c : parsed)
        EXPECT_EQ(CColor::convertHexToColor(CString(c.text)), c.value) << c.text;
    // Output is lower case and padded to six digits, so 0x0A0B0C keeps its leading zero. Only the
    // low 24 bits are written: 0x7F000001 becomes 000001.
    struct Back {
        int value;
        const char* text;
    } written[] = {{0x0A0B0C, "0a0b0c"}, {-1, ""}, {0xFF8000, "ff8000"}, {0x7F000001, "000001"}};
    for (const Back& c : written) {
        const CString text = CColor::convertColorToHex(c.value);
        EXPECT_TRUE(text == c.text) << c.value;
    }
}

TEST(ColorFunctions, HueWheel)
{
    // The position is a fraction of one turn through six sectors, with red at both 0 and 1.
    // Position 1/12 is half of the first sector, so green has risen to 0.5; 0.25 is one and a half
    // sectors, so red has fallen to 0.5.
    struct Case {
        double pos;
        double r, g, b;
    } cases[] = {{0, 1, 0, 0},       {0.5, 0, 1, 1},           {1.0, 1, 0, 0},  {1.0 / 12, 1, 0.5, 0},
                 {0.25, 0.5, 1, 0},  {2.0 / 3, 0, 0, 1},       {0.75, 0.5, 0, 1}, {11.0 / 12, 1, 0, 0.5}};
    for (const Case& c : cases) {
        CColor::CColorRGB rgb;
        CColor::getSpectrumColor(c.pos, rgb);
        EXPECT_NEAR(rgb.R, c.r, 1e-12) << c.pos;
        EXPECT_NEAR(rgb.G, c.g, 1e-12) << c.pos;
        EXPECT_NEAR(rgb.B, c.b, 1e-12) << c.pos;
    }
    // A negative sector leaves the colour alone.
    CColor::CColorRGB kept{0.1, 0.2, 0.3};
    CColor::getSpectrumColor(-0.1, kept);
    // Exact comparison is right here, as the values must come back untouched and not merely close.
    EXPECT_EQ(kept.R, 0.1);
    EXPECT_EQ(kept.B, 0.3);
}

TEST(ColorFunctions, RGBToHSVAndBytes)
{
    // Hue is a fraction of a turn, not degrees: green is 1/3 and magenta 5/6. Greys have no hue
    // and black has no saturation either, so both are expected as 0 rather than as the result of a
    // division by zero.
    struct Case {
        double r, g, b;
        double h, s, v;
    } cases[] = {{1, 0, 0, 0, 1, 1},         {0, 1, 0, 1.0 / 3, 1, 1},   {0, 0, 1, 2.0 / 3, 1, 1},
                 {0.5, 0.5, 0.5, 0, 0, 0.5}, {1, 0, 1, 5.0 / 6, 1, 1},   {1, 0.5, 0, 1.0 / 12, 1, 1},
                 {0, 0, 0, 0, 0, 0},         {0.2, 0.2, 0.2 + 1e-17, 0, 0, 0.2}};
    for (const Case& c : cases) {
        CColor::CColorHSV hsv;
        CColor::CColorRGB{c.r, c.g, c.b}.convertToHSV(hsv);
        EXPECT_NEAR(hsv.H, c.h, 1e-12) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(hsv.S, c.s, 1e-12);
        EXPECT_NEAR(hsv.V, c.v, 1e-12);
    }
    CColor::CColorRGBInt bytes;
    CColor::CColorRGB{0.5, 1.0, 0.001}.convertToRGBInt(bytes);
    // Channels are rounded to the nearest byte: 0.5 × 255 = 127.5 goes up to 128, and 0.001 × 255
    // = 0.255 goes down to 0.
    EXPECT_EQ((std::vector<int>{bytes.R, bytes.G, bytes.B}), (std::vector<int>{128, 255, 0}));
}

} // namespace
} // namespace lumo
