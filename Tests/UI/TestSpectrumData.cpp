// Stored spectra: the packed 12-bit codes byte for byte, the level codes at their ends, the
// record that get gives back, a version the loader does not know, and damaged streams, which
// are refused before anything is sized and leave a set that still stores and loads back.
#include "CAudioVizData.h"
#include "CSpectrumData.h"
#include "GraphicSetHelpers.h"

#include <cmath>
#include <limits>

namespace lumo::gfxtest {
namespace {

// Checks how a spectrum is turned into 12-bit codes, stored and read back, by comparing stored
// bytes with streams built by hand. One header instance feeds both sides: specDataHeaderBytes
// writes its fields directly, while specDataFill and specDataStored send them through a record and
// a CSpectrumData, so a changed field order or width shows as a byte difference. Most loads are
// repeated through AllVias, because the error for a short stream depends on whether the reader
// knows how many bytes remain.
struct SpecDataHeader {
    double rate = 44100.0;
    int block = 4096;
    int type = 2;
    double time = 1.5;
    std::string group = "1";
    std::string channels = "L,R";
};

// The order of the calls is the stored layout up to, but not including, the value count, which
// callers append themselves. Another version number makes a stream with the same layout that the
// loader must not accept.
Bytes specDataHeaderBytes(const SpecDataHeader& h, int version = 1)
{
    return Writer().i32(version).f64(h.rate).i32(h.block).i32(h.type).f64(h.time).str(h.group).str(h.channels).bytes;
}

// Copies the numeric fields only; the group and channel names are not part of the record and go to
// CSpectrumData::set separately. The values are sized before they are written, so a record used
// before takes the new count.
void specDataFill(CAudioVizDataSpectrum& record, const SpecDataHeader& h, const std::vector<double>& values)
{
    record.sampleRate = h.rate;
    record.blockSize = h.block;
    record.mode = h.type;
    record.timeSpan = h.time;
    record.sizeValues(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        record.values[static_cast<int>(i)] = values[i];
}

// The set made from the values, stored.
Bytes specDataStored(const SpecDataHeader& h, const std::vector<double>& values, bool isLinear)
{
    CAudioVizDataSpectrum record;
    specDataFill(record, h, values);
    CSpectrumData set;
    set.set(record, CString(h.group.c_str()), CString(h.channels.c_str()), isLinear);
    return storeOf(set);
}

// The level in dB that code c stands for.
double specDataLevelOf(int code)
{
    // The 4096 codes span -180 dB (code 0) to +20 dB (code 4095) in steps of 200/4095, about 0.049
    // dB. Code 2457 gives 120 - 180 = -60 dB exactly.
    return code * (200.0 / 4095.0) - 180.0;
}

TEST(SpectrumData, IdSpellsAspc)
{
    // Written least significant byte first, the id's bytes are 61 73 70 63, the letters "aspc".
    CSpectrumData set;
    EXPECT_EQ(set.getDataSetId(), 0x63707361);
}

TEST(SpectrumData, StoresTheHeaderNamesAndPackedCodesByteForByte)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        SpecDataHeader header;
        std::vector<double> values;
        bool isLinear;
        // Two codes share three bytes: the low eight bits of the first, then its high four bits
        // below the low four of the second, then the second's high eight. So 0x123 and 0x456 give
        // 23 61 45. An odd last code takes two bytes, the upper half of the second being zero.
        Bytes codes; // what follows the count
    } cases[] = {
        {"no values", {}, {}, true, {}},
        {"long names, no values", {48000.0, 8192, 4, 0.25, "Group name", "L,R,3,4"}, {}, false, {}},
        {"two codes in three bytes", {}, {specDataLevelOf(0x123), specDataLevelOf(0x456)}, false, {0x23, 0x61, 0x45}},
        {"an odd last code takes two", {}, {specDataLevelOf(0x456)}, false, {0x56, 0x04}},
        {"three codes", {}, {specDataLevelOf(0x123), specDataLevelOf(0x456), specDataLevelOf(0xABC)}, false,
            {0x23, 0x61, 0x45, 0xBC, 0x0A}},
        {"0.001 is -60 dB, code 2457", {}, {0.001}, true, {0x99, 0x09}},
        {"-60 dB given as a level", {}, {-60.0}, false, {0x99, 0x09}},
        {"nothing and below -180 dB give code 0", {}, {0.0, -1.0, 1e-10, nan}, true, {0, 0, 0, 0, 0, 0}},
        // 9.9 is 19.91 dB, code 4093.
        {"+20 dB and above give 4095", {}, {10.0, 1000.0, inf, 9.9}, true, {0xFF, 0xFF, 0xFF, 0xFF, 0xDF, 0xFF}},
        {"levels are clamped, not tested for sign", {}, {-400.0, 25.0, -100.0}, false, {0x00, 0xF0, 0xFF, 0x66, 0x06}},
        {"fractions of a step go to the nearest code", {}, {-180.0 + 0.4 * 200.0 / 4095.0, -180.0 + 1.6 * 200.0 / 4095.0},
            false, {0x00, 0x20, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is that of the values, not of the bytes: three values write 3, followed by
        // five code bytes.
        const Bytes expected = specDataHeaderBytes(c.header) + Writer().i32(static_cast<int>(c.values.size())).bytes + c.codes;
        const Bytes stored = specDataStored(c.header, c.values, c.isLinear);
        EXPECT_EQ(stored, expected);
        if (c.values.empty()) {
            // The 40 fixed bytes are 28 for the version and the four numbers, 4 for the length of
            // each name and 4 for the count.
            EXPECT_EQ(stored.size(), 40 + c.header.group.size() + c.header.channels.size());
        }
        for (Via via : AllVias) {
            CSpectrumData again;
            ASSERT_EQ(loadVia(again, stored, via), "") << nameOf(via);
            // Storing the loaded set again must give the same bytes, so neither the names nor the
            // codes drift over repeated saves.
            EXPECT_EQ(storeOf(again), stored) << nameOf(via);
        }
    }
}

TEST(SpectrumData, GetGivesMagnitudesAndTheHeaderWithAResetRecordHead)
{
    const SpecDataHeader h{22050.0, 1024, 1, 3.25, "Grp", "C"};
    CAudioVizDataSpectrum source;
    specDataFill(source, h, {0.001, 0.0, 10.0, 1e-12, 500.0, 0.5});
    CSpectrumData set;
    set.set(source, CString("Grp"), CString("C"), true);

    CAudioVizDataSpectrum out;
    // The head fields and nine old values start out unlike anything get should return, so a field
    // it fails to reset, or a count it fails to shrink to six, shows up.
    out.channel = 5;
    out.group = 6;
    out.band = 7;
    out.time = 8.0;
    out.exportSlot = 3;
    specDataFill(out, {}, {9, 9, 9, 9, 9, 9, 9, 9, 9});
    CString group("old"), channels("old");
    set.get(out, group, channels);
    EXPECT_EQ(out.channel, 0);
    EXPECT_EQ(out.group, 0);
    EXPECT_EQ(out.band, 0);
    EXPECT_EQ(out.time, 0.0);
    EXPECT_EQ(out.exportSlot, -1);
    EXPECT_EQ(out.sampleRate, 22050.0);
    EXPECT_EQ(out.blockSize, 1024);
    EXPECT_EQ(out.mode, 1);
    EXPECT_EQ(out.timeSpan, 3.25);
    EXPECT_EQ(str(group), "Grp");
    EXPECT_EQ(str(channels), "C");
    ASSERT_EQ(out.getValueCount(), 6);
    // Magnitudes outside the code range come back as its ends: 0.0 and 1e-12 as 1e-9 (-180 dB),
    // 500.0 as 10.0 (+20 dB). 0.001 falls exactly on code 2457, while 0.5 lies between two codes
    // and needs the wider tolerance.
    const double expected[] = {0.001, 1e-9, 10.0, 1e-9, 10.0, 0.5};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(out.values[i], expected[i], expected[i] * (i == 5 ? 0.0057 : 1e-13)) << i;
    // Half a code step either way of 0.5 (-6.02 dB) is the most a code loses.
    EXPECT_NEAR(20.0 * std::log10(out.values[5] / 0.5), 0.0, 100.0 / 4095.0);

    // A set given levels still returns magnitudes.
    CAudioVizDataSpectrum levels;
    specDataFill(levels, h, {-60.0, 0.0, 20.0});
    set.set(levels, CString(), CString(), false);
    set.get(out, group, channels);
    ASSERT_EQ(out.getValueCount(), 3);
    EXPECT_NEAR(out.values[0], 0.001, 1e-16);
    // 0 dB is 180/200 * 4095 = 3685.5, midway between two codes, so the result is off by half a
    // step, about 0.28 percent, whichever way it rounds.
    EXPECT_NEAR(out.values[1], 1.0, 0.003);
    EXPECT_NEAR(out.values[2], 10.0, 1e-13);
    EXPECT_EQ(str(group), "");

    CSpectrumData empty;
    empty.get(out, group, channels);
    EXPECT_EQ(out.getValueCount(), 0);
    EXPECT_EQ(out.sampleRate, 0.0);
}

TEST(SpectrumData, EveryCodeSurvivesPackingAndDecodesToItsLevel)
{
    std::vector<double> levels;
    for (int code = 0; code <= 4095; ++code)
        levels.push_back(specDataLevelOf(code));
    // The 4097th value leaves the last code without a partner, so the two-byte ending is read back
    // as well as the shared triples.
    levels.push_back(specDataLevelOf(77)); // odd count
    CAudioVizDataSpectrum record;
    specDataFill(record, {}, levels);
    CSpectrumData set;
    set.set(record, CString(), CString(), false);
    ASSERT_EQ(set.valueCount, 4097);
    CAudioVizDataSpectrum out;
    CString g, c;
    set.get(out, g, c);
    for (int i = 0; i < 4097; ++i) {
        ASSERT_EQ(set.getCode(i), i == 4096 ? 77 : i) << i;
        ASSERT_NEAR(20.0 * std::log10(out.values[i]), levels[static_cast<size_t>(i)], 1e-9) << i;
    }
}

TEST(SpectrumData, ARecordLongerThanTheLargestSpectrumKeepsItsFirstValues)
{
    std::vector<double> values(CSpectrumData::MaxValueCount + 5, 1.0);
    // The last value that fits differs from its neighbours, so finding code 2457 there shows that
    // the surplus five are dropped from the end and not from the front.
    values[CSpectrumData::MaxValueCount - 1] = 0.001;
    CAudioVizDataSpectrum record;
    specDataFill(record, {}, values);
    CSpectrumData set;
    set.set(record, CString("1"), CString("L"), true);
    EXPECT_EQ(set.valueCount, CSpectrumData::MaxValueCount);
    EXPECT_EQ(set.getCode(CSpectrumData::MaxValueCount - 1), 2457);
    const Bytes stored = storeOf(set);
    CSpectrumData again;
    ASSERT_EQ(loadVia(again, stored, Via::Streaming), "");
    EXPECT_EQ(again.valueCount, CSpectrumData::MaxValueCount);
    EXPECT_EQ(storeOf(again), stored);
}

TEST(SpectrumData, AnotherVersionLoadsNothingAndSaysSo)
{
    const Bytes before = specDataStored({}, {0.5, 0.25, 0.125}, true);
    // The last of these is written as -1 in the signed field, yet the log must name it as
    // 4294967295.
    for (const unsigned version : {0u, 2u, 0xFFFFFFFFu}) {
        for (Via via : AllVias) {
            SCOPED_TRACE(std::string(nameOf(via)) + " version " + std::to_string(version));
            CSpectrumData set;
            ASSERT_EQ(loadVia(set, before, via), "");
            const Bytes other = specDataHeaderBytes({96000.0, 64, 0, 9.0, "X", "Y"}, static_cast<int>(version)) +
                                Writer().i32(2).bytes + Bytes{1, 2, 3};
            // Capturing starts after the good load, so the single line expected below comes from
            // the unknown version alone.
            LogCapture log;
            // An unknown version is not an error to the caller: the load reports none, and the set
            // keeps what it held before.
            EXPECT_EQ(loadVia(set, other, via), "");
            EXPECT_EQ(storeOf(set), before);
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_NE(log.lines[0].find("version " + std::to_string(version)), std::string::npos) << log.lines[0];
        }
    }
}

TEST(SpectrumData, DamagedStreamsAreRefusedBeforeAnythingIsSized)
{
    const SpecDataHeader h;
    const Bytes head = specDataHeaderBytes(h);
    // Three values take five code bytes, so cutting one or two bytes off the end leaves the four
    // or three named in the errors below.
    const Bytes whole = specDataStored(h, {0.5, 0.25, 0.125}, true);
    struct Case {
        const char* name;
        Bytes bytes;
        std::string error; // the start of the first line
    } cases[] = {
        {"no bytes", {}, "Premature end"},
        {"version only", Writer().i32(1).bytes, "Premature end"},
        {"no count", head, "Premature end"},
        {"negative count", head + Writer().i32(-1).bytes, "Spectrum value count -1 is outside 0 to 32769."},
        {"most negative count", head + Writer().i32(INT32_MIN).bytes,
            "Spectrum value count -2147483648 is outside 0 to 32769."},
        {"count above the largest spectrum", head + Writer().i32(32770).bytes + Bytes(49155, 0),
            "Spectrum value count 32770 is outside 0 to 32769."},
        {"count beyond the bytes left", head + Writer().i32(1000000).bytes + Bytes{1, 2, 3},
            "Spectrum value count 1000000 is outside 0 to 32769."},
        {"codes beyond the bytes left", head + Writer().i32(32769).bytes + Bytes{1, 2, 3},
            "Byte count 49154 cannot come from the 3 bytes that remain."},
        {"stream ends inside the codes", Bytes(whole.begin(), whole.end() - 1),
            "Byte count 5 cannot come from the 4 bytes that remain."},
        {"odd last code cut", Bytes(whole.begin(), whole.end() - 2),
            "Byte count 5 cannot come from the 3 bytes that remain."},
        {"name longer than the data", Writer().i32(1).f64(1).i32(2).i32(3).f64(4).i32(100).bytes + Bytes{'a'},
            "Premature end"},
    };
    // Two values, a count that none of the damaged streams carries, so a count taken over from one
    // of them would be noticed.
    const Bytes earlier = specDataStored({8000.0, 128, 3, 2.0, "G", "L"}, {1.0, 0.1}, true);
    for (const Case& c : cases) {
        for (Via via : AllVias) {
            SCOPED_TRACE(std::string(c.name) + " / " + nameOf(via));
            CSpectrumData set;
            ASSERT_EQ(loadVia(set, earlier, via), "");
            const std::string error = loadVia(set, c.bytes, via);
            // A streaming reader cannot compare the byte count with what remains, so it finds the
            // shortage only on reaching the end and reports that instead.
            const bool sizeUnknown = via == Via::Streaming && c.error.rfind("Byte count", 0) == 0;
            if (sizeUnknown)
                EXPECT_EQ(error.rfind("Premature end", 0), 0u) << error;
            else
                EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
            // The codes and their count stay together whatever was read before the failure.
            EXPECT_EQ(set.valueCount, 2);
            // Just the count and codes are compared with the earlier set; the header fields may
            // already have been read from the damaged stream, so the stored bytes are checked for
            // loading back, not for equality with the earlier ones.
            EXPECT_EQ(set.getCode(0), CSpectrumData::codeFromMagnitude(1.0));
            const Bytes left = storeOf(set);
            CSpectrumData again;
            ASSERT_EQ(loadVia(again, left, via), "");
            EXPECT_EQ(storeOf(again), left);
        }
    }
}

} // namespace
} // namespace lumo::gfxtest
