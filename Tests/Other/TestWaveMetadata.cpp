// Metadata chunks read while loading: broadcast-wave, cue points with labels and regions,
// INFO texts, the sampler chunk and the Wave64 marker and text list chunks, with their limits
// and refusals; and a second load that keeps nothing of the first file.
#include "WaveTestSupport.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

using namespace lumo::wavetest;
using testsupport::str;

// Mono 16-bit, so the eight zero bytes of Data4 make four frames. Most tests here wrap this pair
// around the chunk under test.
const Bytes Format = pcm16();
const Bytes Data4 = chunk("data", zeros(8));

// Pads a text to a fixed width with zeros: "REF-1" in 32 bytes gets 27 of them. The text must not
// be longer than the width, because the unsigned subtraction would wrap to a huge count. A text of
// exactly the width ends without any zero.
Bytes field(const Bytes& text, size_t width)
{
    return text + zeros(width - text.size());
}

// Builds a broadcast-wave body whose fixed part is 602 bytes: 412 bytes of fields, then 190
// reserved zeros. The coding history follows with whatever length the caller gives. low and high
// are the two halves of the 64-bit time reference.
Bytes bextBody(const Bytes& description, uint32_t low, uint32_t high, const Bytes& history)
{
    // Bytes 1 to 64 in order, so the checks on the first and last byte would notice a read that
    // starts at the wrong offset.
    Bytes umid;
    for (int i = 0; i < 64; ++i)
        umid += static_cast<char>(i + 1);
    return field(description, 256) + field("Dravel", 32) + field("REF-1", 32) + field("2024-05-01", 10) +
        field("12:34:56", 8) + le32(low) + le32(high) + le16(2) + umid + zeros(190) + history;
}

// A 24-byte table entry. The position goes into both the second and the last field, so the
// expected value holds whichever of the two the loader takes.
Bytes cueEntry(uint32_t id, uint32_t position, const Bytes& fcc = "data")
{
    return le32(id) + le32(position) + fcc + le32(0) + le32(0) + le32(position);
}

// The count is passed apart from the entries so that a test can announce more entries than it
// writes.
Bytes cueChunk(const std::vector<Bytes>& entries, uint32_t count)
{
    Bytes body = le32(count);
    for (const Bytes& e : entries)
        body += e;
    return chunk("cue ", body);
}

// The text is written as given. A terminating zero is part of the argument, which lets tests cover
// labels with and without one.
Bytes labl(uint32_t id, const Bytes& text)
{
    return chunk("labl", le32(id) + text);
}

// The purpose must be four characters, since it sits between the length and eight trailing zeros
// as a fixed field. The loader takes the length as a region for "rgn ".
Bytes ltxt(uint32_t id, uint32_t length, const Bytes& purpose)
{
    return chunk("ltxt", le32(id) + le32(length) + purpose + zeros(8));
}

Bytes list(const Bytes& type, const Bytes& subChunks)
{
    return chunk("LIST", type + subChunks);
}

// The 36-byte header of a sampler chunk. loops and bytes are just announced here; the caller
// appends the loop table and the sampler data, or leaves them short on purpose.
Bytes smplBody(uint32_t loops, uint32_t bytes)
{
    Bytes body;
    // The values differ from one another, so a swapped field shows. 0x80000000 has its top bit set
    // and would turn negative if it were read as a signed 32-bit number.
    for (uint32_t v : { 1u, 2u, 22675u, 60u, 0x80000000u, 25u, 0x01020304u })
        body += le32(v);
    return body + le32(loops) + le32(bytes);
}

// A 24-byte loop record: id, type, start, end, fraction and a play count fixed at 3.
Bytes loop(uint32_t id, uint32_t start, uint32_t end)
{
    return le32(id) + le32(0) + le32(start) + le32(end) + le32(0) + le32(3);
}

// Takes 16-bit code units, not code points: a character above 0xFFFF has to be given as its two
// surrogates, as the marker test does with 0xD83D, 0xDE00.
Bytes utf16(const std::vector<uint32_t>& units)
{
    Bytes out;
    for (uint32_t u : units)
        out += le16(u);
    return out;
}

// Has 32 bytes before the text: id, four zeros, the 64-bit position and length, the text length in
// bytes and four zeros. The first 24 bytes end just before the text length, which the cut marker
// in the Wave64 test relies on.
Bytes marker(uint32_t id, long long position, long long length, const Bytes& text)
{
    return le32(id) + le32(0) + le64(static_cast<uint64_t>(position)) + le64(static_cast<uint64_t>(length)) +
        le32(text.size()) + le32(0) + text;
}

// Puts the metadata after a complete format and data chunk, so a refusal can be traced to the
// metadata chunks alone.
Bytes w64WithMetadata(const Bytes& chunks)
{
    return w64file(w64chunk(CWaveFile::W64CHUNKID_FMT, fmtBody(1, 1, 44100, 2, 16)) +
                   w64chunk(CWaveFile::W64CHUNKID_DATA, zeros(8)) + chunks);
}

// Gives the character codes as numbers, so characters above 127 and wide ones can be compared
// without any conversion in between.
std::vector<int> codes(const CString& s)
{
    std::vector<int> out;
    for (int i = 0; i < s.getLength(); ++i)
        out.push_back(s[i]);
    return out;
}

// Covers the fixed fields, a description that fills its field, a body cut by one byte and a coding
// history that is too long.
TEST(WaveFileMetadata, BroadcastWaveExtension)
{
    MemoryWave m;
    ASSERT_EQ(m.load(riff(Format + chunk("bext", bextBody("Guitar", 0xFFFFFFFFu, 1, "")) + Data4)), "");
    ASSERT_FALSE(m.wave.bwfExtension.isEmpty());
    const CWaveFile::CBWFExtension& ext = *m.wave.bwfExtension;
    EXPECT_EQ(str(ext.description), "Guitar");
    EXPECT_EQ(str(ext.originator), "Dravel");
    EXPECT_EQ(str(ext.originatorReference), "REF-1");
    EXPECT_EQ(str(ext.originationDate), "2024-05-01");
    EXPECT_EQ(str(ext.originationTime), "12:34:56");
    // The high half 1 and low half 0xFFFFFFFF give 4294967296 + 4294967295 = 8589934591. A low
    // half read as signed would give another number.
    EXPECT_EQ(ext.timeReference, 8589934591LL);
    EXPECT_EQ(ext.version, 2);
    EXPECT_EQ(ext.umid[0], 1);
    EXPECT_EQ(ext.umid[63], 64);
    EXPECT_TRUE(ext.codingHistory.isEmpty());

    // A field without a zero keeps every byte, as 8-bit characters without decoding.
    ASSERT_EQ(m.load(riff(Format + chunk("bext", bextBody(Bytes(255, 'a') + "\xC3", 0, 0, "A=PCM\r\n")) + Data4)), "");
    // The description is 255 letters and one byte 0xC3, which fills the 256 bytes with no
    // terminator; the length has to stop at the field width.
    EXPECT_EQ(m.wave.bwfExtension->description.getLength(), 256);
    EXPECT_EQ(m.wave.bwfExtension->description[255], 0xC3);
    EXPECT_EQ(str(m.wave.bwfExtension->codingHistory), "A=PCM\r\n");

    // One byte short of the fixed part: everything up to the reserved bytes was read.
    Bytes short601 = bextBody("Guitar", 5, 0, "");
    // Leaves 601 bytes. The fields before the reserved part take 412, so 189 remain where 190 are
    // needed, as the message says.
    short601.pop_back();
    EXPECT_EQ(m.load(riff(Format + chunk("bext", short601) + Data4)), "Data composition error (left 189, required 190).");
    // The record is created before the failure and stays after it. The time reference 5 shows that
    // it comes from this load and not from the one before.
    ASSERT_FALSE(m.wave.bwfExtension.isEmpty());
    EXPECT_EQ(str(m.wave.bwfExtension->description), "Guitar");
    EXPECT_EQ(m.wave.bwfExtension->timeReference, 5);

    // One character more than 131072, the longest text the INFO test below gets accepted.
    EXPECT_EQ(m.load(riff(Format + chunk("bext", bextBody("", 0, 0, Bytes(131073, 'h'))) + Data4)),
              "Invalid or unsupported textual string detected (l=131073).");
}

TEST(WaveFileMetadata, CuePointsLabelsAndRegions)
{
    MemoryWave m;
    // The second entry refers to "slnt" instead of "data" and is left out of the result, though it
    // still takes its place in the table and counts towards the 3.
    const Bytes cues = cueChunk({ cueEntry(1, 100), cueEntry(2, 200, "slnt"), cueEntry(3, 300) }, 3);
    ASSERT_EQ(m.load(riff(Format + Data4 + cues + cueChunk({ cueEntry(4, 400), cueEntry(1, 500) }, 2))), "");
    // Two entries from the first chunk plus two from the second: a later cue chunk appends, and
    // the repeated id 1 is kept as a point of its own.
    ASSERT_EQ(m.wave.cuePoints.getCount(), 4);
    const long long expected[][2] = { { 1, 100 }, { 3, 300 }, { 4, 400 }, { 1, 500 } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.wave.cuePoints[i].id, expected[i][0]);
        EXPECT_EQ(m.wave.cuePoints[i].position, expected[i][1]);
        // The bytes of "data" read as a little-endian 32-bit number.
        EXPECT_EQ(m.wave.cuePoints[i].chunkId, 0x61746164);
        EXPECT_EQ(m.wave.cuePoints[i].length, 0);
    }

    // A short entry table fails after the entries that were there.
    EXPECT_EQ(m.load(riff(Format + Data4 + cueChunk({ cueEntry(1, 1), cueEntry(2, 2) }, 3))),
              "Data composition error (left 0, required 24).");
    // The two complete entries stay in the list. The third has no bytes left, hence "left 0,
    // required 24".
    EXPECT_EQ(m.wave.cuePoints.getCount(), 2);

    // Labels and regions attach to the first cue point with their id, read before them.
    const Bytes adtl = list("adtl", labl(1, Bytes("Intro\0", 6)) + ltxt(3, 44100, "rgn ") + ltxt(1, 7, "note") +
                                        labl(9, Bytes(200000, 'x')) + labl(3, "") + labl(4, Bytes("Z\0", 2)) +
                                        labl(1, "Q"));
    // The label "early" comes before any cue point exists and is dropped, not kept for later. The
    // 200000-character label names id 9, which no cue point has, so it is passed over without the
    // length refusal seen further down.
    ASSERT_EQ(m.load(riff(Format + Data4 + list("adtl", labl(3, "early")) + cues +
                          cueChunk({ cueEntry(4, 1), cueEntry(1, 2) }, 2) + adtl)),
              "");
    ASSERT_EQ(m.wave.cuePoints.getCount(), 4);
    // The later label "Q" for the same id leaves "Intro" in place.
    EXPECT_EQ(str(m.wave.cuePoints[0].label), "Intro");
    // The ltxt for id 1 has the purpose "note", not "rgn ", so its length 7 is not taken.
    EXPECT_EQ(m.wave.cuePoints[0].length, 0);
    EXPECT_EQ(str(m.wave.cuePoints[1].label), "");
    EXPECT_EQ(m.wave.cuePoints[1].length, 44100);
    EXPECT_EQ(str(m.wave.cuePoints[2].label), "Z");
    // This is the second point with id 1; labels go to the first one, at index 0.
    EXPECT_EQ(str(m.wave.cuePoints[3].label), "");

    // The same length that was harmless for the unknown id 9 is refused here, because cue point 3
    // exists and the text would have to be stored.
    EXPECT_EQ(m.load(riff(Format + Data4 + cues + list("adtl", labl(3, Bytes(200000, 'x'))))),
              "Invalid or unsupported textual string detected (l=200000).");
    // A label needs its four id bytes first, and a region needs twelve for id, length and purpose;
    // both chunks are one byte short.
    EXPECT_EQ(m.load(riff(Format + Data4 + cues + list("adtl", chunk("labl", "abc")))),
              "Data composition error (left 3, required 4).");
    EXPECT_EQ(m.load(riff(Format + Data4 + cues + list("adtl", chunk("ltxt", zeros(11))))),
              "Data composition error (left 11, required 12).");
}

// Many cue points, some ids repeated out of order: each label and region lands on the first cue
// point read with its id, whatever its place, and a label naming no cue point is dropped.
TEST(WaveFileMetadata, LabelsFindTheFirstCuePointOfTheirIdAmongMany)
{
    constexpr uint32_t Count = 3000;
    std::vector<Bytes> entries;
    Bytes labels;
    for (uint32_t i = 0; i < Count; ++i) {
        // Ids Count-1 .. 0, then every third id again.
        entries.push_back(cueEntry(Count - 1 - i, i));
        labels += labl(Count - 1 - i, "c" + std::to_string(Count - 1 - i) + '\0');
    }
    // Adds 1000 repeated ids (0, 3, ... 2997) behind the 3000 unique ones, 4000 entries in all.
    // Their positions start at 100000, far from those of the first run.
    for (uint32_t id = 0; id < Count; id += 3)
        entries.push_back(cueEntry(id, 100000 + id));
    // Id 3005 belongs to no cue point. Id 7 is not a multiple of 3, so it occurs once, at index
    // 2999 - 7 = 2992, and that point must get the region length 321.
    labels += labl(Count + 5, Bytes("none\0", 5)) + ltxt(7, 321, "rgn ");
    MemoryWave m;
    ASSERT_EQ(m.load(riff(Format + Data4 + cueChunk(entries, static_cast<uint32_t>(entries.size())) +
                          list("adtl", labels))),
              "");
    ASSERT_EQ(m.wave.cuePoints.getCount(), static_cast<int>(entries.size()));
    for (int i = 0; i < m.wave.cuePoints.getCount(); ++i) {
        const CWaveFile::CCuePoint& cue = m.wave.cuePoints[i];
        SCOPED_TRACE(i);
        // Entries below Count are the first with their id and carry the label "c" plus the id; the
        // repeats behind them must stay without label and length.
        if (i < static_cast<int>(Count)) {
            EXPECT_EQ(cue.id, Count - 1 - i);
            EXPECT_EQ(str(cue.label), "c" + std::to_string(cue.id));
            EXPECT_EQ(cue.length, cue.id == 7 ? 321 : 0);
        } else {
            EXPECT_EQ(str(cue.label), "");
            EXPECT_EQ(cue.length, 0);
        }
    }
}

// INAM, ICOP and ICMT go to members of their own; other ids land in a map keyed by the chunk id.
TEST(WaveFileMetadata, InfoTexts)
{
    MemoryWave m;
    // INAM appears twice to show that the later text wins, and "inam" shows that ids are compared
    // with case. The ISFT text has the longest accepted length, 131072.
    const Bytes info = list("INFO", chunk("INAM", Bytes("First\0", 6)) + chunk("IART", "Band") +
                                        chunk("INAM", Bytes("Second\0", 7)) + chunk("ICOP", "(c) us") +
                                        chunk("ICMT", "caf\xC3\xA9") + chunk("inam", "lower") +
                                        chunk("ISFT", Bytes(131072, 's')));
    ASSERT_EQ(m.load(riff(Format + Data4 + info + list("JUNK", chunk("INAM", "ignored")))), "");
    EXPECT_EQ(str(m.wave.infoName), "Second");
    EXPECT_EQ(str(m.wave.infoCopyright), "(c) us");
    // The two UTF-8 bytes of the last letter stay two characters, 195 and 169, since INFO texts
    // are not decoded.
    EXPECT_EQ(codes(m.wave.infoComment), (std::vector<int>{ 'c', 'a', 'f', 195, 169 }));
    // IART, inam and ISFT. The INAM inside the JUNK list must change neither the map nor the name.
    EXPECT_EQ(m.wave.infoTexts.getCount(), 3);
    EXPECT_EQ(str(m.wave.infoTexts["IART"]), "Band");
    EXPECT_EQ(str(m.wave.infoTexts["inam"]), "lower");
    EXPECT_EQ(m.wave.infoTexts["ISFT"].getLength(), 131072);

    EXPECT_EQ(m.load(riff(Format + Data4 + list("INFO", chunk("ISFT", Bytes(131073, 's'))))),
              "Invalid or unsupported textual string detected (l=131073).");
}

// Checks the header fields, replacement by a second chunk, both size limits at and just above
// their edge, and what is left of the record after each kind of failure.
TEST(WaveFileMetadata, SamplerChunk)
{
    MemoryWave m;
    ASSERT_EQ(m.load(riff(Format + Data4 + chunk("smpl", smplBody(0, 0)))), "");
    ASSERT_FALSE(m.wave.samplerData.isEmpty());
    EXPECT_EQ(m.wave.samplerData->samplePeriod, 22675);
    EXPECT_EQ(m.wave.samplerData->midiPitchFraction, 0x80000000LL);
    EXPECT_EQ(m.wave.samplerData->smpteOffset, 0x01020304);
    EXPECT_EQ(m.wave.samplerData->loops.getCount(), 0);
    EXPECT_EQ(m.wave.samplerData->data.getCapacity(), 0);

    // The second chunk replaces the first; exactly the announced bytes are kept.
    const Bytes first = chunk("smpl", smplBody(1, 0) + loop(7, 10, 20));
    // Announces two loops and three bytes of sampler data. "xyz" is kept, and the four bytes
    // "rest" behind it must be ignored without failing the load.
    const Bytes second = chunk("smpl", smplBody(2, 3) + loop(1, 100, 200) + loop(2, 0xFFFFFFFFu, 5) + "xyz" + "rest");
    ASSERT_EQ(m.load(riff(Format + Data4 + first + second)), "");
    const CWaveFile::CSamplerData& s = *m.wave.samplerData;
    ASSERT_EQ(s.loops.getCount(), 2);
    EXPECT_EQ(s.loops[1].cuePointId, 2);
    // Start lies beyond end and has its top bit set: the value is kept as an unsigned number, and
    // the order of the two is not checked.
    EXPECT_EQ(s.loops[1].start, 0xFFFFFFFFLL);
    EXPECT_EQ(s.loops[1].end, 5);
    EXPECT_EQ(s.loops[1].playCount, 3);
    ASSERT_EQ(s.data.getCapacity(), 3);
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(s.data.getPtr()), 3), "xyz");

    // A chunk too short for its header fails before replacing the record.
    EXPECT_EQ(m.load(riff(Format + Data4 + first + chunk("smpl", zeros(35)))),
              "Data composition error (left 35, required 36).");
    // The record of the first chunk survives with its loop 7, because the 36 header bytes are
    // needed before a new record takes its place.
    ASSERT_FALSE(m.wave.samplerData.isEmpty());
    EXPECT_EQ(m.wave.samplerData->loops[0].cuePointId, 7);

    // 8192 loops is the largest count accepted; the refusal list below goes one further.
    Bytes table8192;
    for (uint32_t i = 0; i < 8192; ++i)
        table8192 += loop(i, i, i + 1);
    ASSERT_EQ(m.load(riff(Format + Data4 + chunk("smpl", smplBody(8192, 0) + table8192))), "");
    EXPECT_EQ(m.wave.samplerData->loops.getCount(), 8192);
    EXPECT_EQ(m.wave.samplerData->loops[8191].end, 8192);
    // 1048576 bytes is likewise the longest sampler data accepted.
    ASSERT_EQ(m.load(riff(Format + Data4 + chunk("smpl", smplBody(0, 1048576) + zeros(1048576)))), "");
    EXPECT_EQ(m.wave.samplerData->data.getCapacity(), 1048576);

    // The case with 8193 loops brings its full table, so the limit alone can refuse it. With both
    // limits broken, the message names the loops, which fixes the order of the checks. A table for
    // two loops needs 2 * 24 = 48 bytes at once, so a single loop present gives "left 24, required
    // 48".
    const struct {
        const char* name;
        Bytes smpl;
        std::string message;
    } refusals[] = {
        { "8193 loops", chunk("smpl", smplBody(8193, 0) + table8192 + loop(1, 1, 1)),
          "Invalid or unsupported number of sample loops detected (c=8193)." },
        { "4294967295 loops", chunk("smpl", smplBody(0xFFFFFFFFu, 0)),
          "Invalid or unsupported number of sample loops detected (c=4294967295)." },
        { "sampler data too long", chunk("smpl", smplBody(0, 1048577)),
          "Invalid or unsupported sampler data detected (l=1048577)." },
        { "both limits broken", chunk("smpl", smplBody(9000, 2000000)),
          "Invalid or unsupported number of sample loops detected (c=9000)." },
        { "loop table short", chunk("smpl", smplBody(2, 0) + loop(1, 1, 1)),
          "Data composition error (left 24, required 48)." },
        { "sampler data short", chunk("smpl", smplBody(0, 5) + "abc"), "Data composition error (left 3, required 5)." },
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(m.load(riff(Format + Data4 + r.smpl)), r.message) << r.name;
        // Unlike the header that was too short, these headers were read whole, so a new record
        // exists, but without loops, even where one complete loop was in the file.
        ASSERT_FALSE(m.wave.samplerData.isEmpty()) << r.name;
        EXPECT_EQ(m.wave.samplerData->loops.getCount(), 0) << r.name;
    }
}

TEST(WaveFileMetadata, LengthsBeyondTheStreamAreRefusedBeforeAllocating)
{
    // The sizes cover a full loop table that the stream does not hold: the walk, bounded by
    // what the stream holds, refuses the chunk before its table is read.
    const Bytes smpl = "smpl" + le32(36 + 24 * 8192) + smplBody(8192, 0);
    const Bytes body = "WAVE" + Format + Data4 + smpl;
    MemoryWave m;
    // The RIFF size and the chunk size both count a table of 24 * 8192 = 196608 bytes. With the
    // 36-byte header that makes the 196644 required, while the stream ends after the 36.
    EXPECT_EQ(m.load(riffSized(static_cast<uint32_t>(body.size() + 24 * 8192), body)),
              "Data composition error (left 36, required 196644).");
    EXPECT_TRUE(m.wave.samplerData.isEmpty()) << "the chunk was not read";
}

TEST(WaveFileMetadata, Wave64MarkersAndTextList)
{
    MemoryWave m;
    // Starts with the count of 5. The labels cover a zero unit that ends the text, an empty text,
    // a unit whose low byte is zero (0xAC00), which a search for a zero byte would cut, and a
    // surrogate pair followed by one odd byte.
    const Bytes markers = le32(5) + marker(1, 1000, -5, utf16({ 'A', 0, 'B' })) + marker(1, 2000, 300, "") +
        marker(2, 1LL << 40, 7, utf16({ 0x41, 0xE9, 0x416, 0, 0x42 })) + marker(3, 0, 0, utf16({ 0xAC00 })) +
        marker(4, 0, 0, utf16({ 0xD83D, 0xDE00 }) + "\x43");
    // A count, then an id, a length in bytes and UTF-16 text for each entry. The last one
    // announces 5 bytes: two units and an odd byte that has to be dropped.
    const Bytes texts = le32(3) + "INAM" + le32(4) + utf16({ 'O', 'K' }) + "IART" + le32(2) + utf16({ 0x416 }) +
        "ICMT" + le32(5) + utf16({ 'a', 'b' }) + "c";
    ASSERT_EQ(m.load(w64WithMetadata(w64chunk(CWaveFile::W64CHUNKID_MARKER, markers) +
                                     w64chunk(CWaveFile::W64CHUNKID_MARKER, le32(0)) +
                                     w64chunk(CWaveFile::W64CHUNKID_LIST2, texts))),
              "");
    // The second marker chunk holds no entries and must leave the five points already read in
    // place.
    ASSERT_EQ(m.wave.cuePoints.getCount(), 5);
    const CStructArray<CWaveFile::CCuePoint, 32>& cues = m.wave.cuePoints;
    EXPECT_EQ(cues[0].id, 1);
    EXPECT_EQ(cues[0].position, 1000);
    // The marker announced a length of -5; a negative length becomes 0.
    EXPECT_EQ(cues[0].length, 0);
    EXPECT_EQ(str(cues[0].label), "A");
    EXPECT_EQ(cues[1].id, 1);
    EXPECT_EQ(cues[1].length, 300);
    EXPECT_TRUE(cues[1].label.isEmpty());
    EXPECT_EQ(cues[2].position, 1LL << 40);
    // A marker has no chunk id field, so the loader fills in the value that a RIFF cue point for
    // "data" would have.
    EXPECT_EQ(cues[2].chunkId, 0x61746164);
    EXPECT_EQ(codes(cues[2].label), (std::vector<int>{ 65, 233, 1046 }));
    // 1046 does not fit in eight bits, so this label needs wide characters.
    EXPECT_TRUE(cues[2].label.isWideChar());
    EXPECT_EQ(codes(cues[3].label), (std::vector<int>{ 0xAC00 }));
    EXPECT_EQ(codes(cues[4].label), (std::vector<int>{ 0xD83D, 0xDE00 }));
    EXPECT_EQ(str(m.wave.infoName), "OK");
    EXPECT_EQ(codes(m.wave.infoTexts["IART"]), (std::vector<int>{ 0x416 }));
    EXPECT_EQ(str(m.wave.infoComment), "ab");

    // The length in the message counts bytes, not the 65537 characters they would make.
    EXPECT_EQ(m.load(w64WithMetadata(w64chunk(CWaveFile::W64CHUNKID_LIST2,
                                              le32(1) + "INAM" + le32(131074) + zeros(131074)))),
              "Invalid or unsupported textual string detected (l=131074).");
    // A marker whose text fails stays, without a label.
    EXPECT_EQ(m.load(w64WithMetadata(w64chunk(CWaveFile::W64CHUNKID_MARKER,
                                              le32(1) + marker(6, 1, 1, "").substr(0, 24) + le32(10) + le32(0)))),
              "Data composition error (left 0, required 10).");
    // The marker was cut before its text length and then given an announced length of 10 with
    // nothing behind it.
    ASSERT_EQ(m.wave.cuePoints.getCount(), 1);
    EXPECT_EQ(m.wave.cuePoints[0].id, 6);
}

TEST(WaveFileMetadata, ASecondLoadKeepsNothingOfTheFirst)
{
    MemoryWave m;
    // Fills the broadcast-wave record, a labelled cue point, the three named INFO texts, the text
    // map and the sampler record, so the checks below have something that could be left over.
    const Bytes rich = riff(Format + chunk("bext", bextBody("x", 0, 0, "")) + Data4 +
                            cueChunk({ cueEntry(1, 1) }, 1) + list("adtl", labl(1, "L")) +
                            list("INFO", chunk("INAM", "n") + chunk("ICOP", "c") + chunk("ICMT", "m") +
                                             chunk("IART", "a")) +
                            chunk("smpl", smplBody(0, 0)));
    ASSERT_EQ(m.load(rich), "");
    ASSERT_EQ(m.wave.cuePoints.getCount(), 1);
    // The same object loads a plain file. Nothing in that file overwrites the old metadata, so the
    // load itself has to clear it.
    ASSERT_EQ(m.load(riff(Format + Data4)), "");
    EXPECT_TRUE(m.wave.bwfExtension.isEmpty());
    EXPECT_TRUE(m.wave.samplerData.isEmpty());
    EXPECT_EQ(m.wave.cuePoints.getCount(), 0);
    EXPECT_TRUE(m.wave.infoName.isEmpty());
    EXPECT_TRUE(m.wave.infoCopyright.isEmpty());
    EXPECT_TRUE(m.wave.infoComment.isEmpty());
    EXPECT_EQ(m.wave.infoTexts.getCount(), 0);
}

} // namespace
} // namespace lumo
