/*
 * Builds visualisation records, writes them to bytes, loads them back and compares the results,
 * then does the same with damaged streams, with copies and with bins lent by a store. Records come
 * from withHeader and spectrum, bodyOf and item turn them into a stream, and
 * CAudioVizData::createAndLoad picks the class from the type number at the front. describe
 * flattens a record to text, so one string comparison covers whatever class was created. The raw
 * pointers from the builders go into a CPtrKeeper, which owns them for the rest of the case.
 */
#include "CAudioVizData.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "TestStreamHelpers.h"
#include "TestSupport.h"
#include "VizTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace lumo {
namespace {

using streamtest::Bytes;
using streamtest::firstLine;
using streamtest::operator+;
using testsupport::utf8Of;
using testsupport::widened;
using viztest::TestBinStore;
using viztest::item;
using viztest::bodyOf;

// Gives the common fields distinct values that differ from zero, so a field that is dropped or
// swapped shows up in the comparison. 12.25 is exact in binary, which lets the tests compare the
// time with EXPECT_EQ. The pointer is handed back so that a call can wrap a new expression; the
// type is left as the constructor set it.
CAudioVizData* withHeader(CAudioVizData* r)
{
    r->channel = 3;
    r->group = 5;
    r->band = 7;
    r->time = 12.25;
    r->exportSlot = 2;
    return r;
}

// The caller owns the result. blockSize follows from the count, so 2049 values give 4096; a count
// of 0 gives -2, which has to survive the round trip like any other number.
CAudioVizDataSpectrum* spectrum(int count)
{
    auto* s = new CAudioVizDataSpectrum;
    withHeader(s);
    // The size has to be set before the loop writes into values.
    s->sizeValues(count);
    // Multiples of 0.5 plus 0.125 are exact in binary, so single values can be compared without a
    // tolerance; index 7 holds 3.625.
    for (int i = 0; i < count; ++i)
        s->values[i] = 0.5 * i + 0.125;
    s->sampleRate = 48000.0;
    s->blockSize = 2 * (count - 1);
    s->mode = 3;
    s->timeSpan = 0.75;
    return s;
}

// Every field, as text, so that a round trip compares in one assertion.
std::string describe(const CAudioVizData* r)
{
    // A keeper left empty by a load then fails as a text mismatch instead of a null dereference.
    if (r == nullptr)
        return "none";
    // std::to_string prints six decimals, so differences smaller than that do not show in the
    // text.
    std::string text = std::to_string(r->type) + " " + std::to_string(r->channel) + " " + std::to_string(r->group) +
                       " " + std::to_string(r->band) + " " + std::to_string(r->time) + " " +
                       std::to_string(r->exportSlot) + ":";
    // The class is tested separately from the printed type number, so a record whose number and
    // class disagree gives a different text.
    if (auto* m = dynamic_cast<const CAudioVizDataMeter*>(r))
        text += " " + std::to_string(m->level) + " " + std::to_string(m->peak);
    // The UTF-8 text is the same for both string forms, so the suffix is what reveals a lost wide
    // form.
    if (auto* i = dynamic_cast<const CAudioVizDataInfo*>(r))
        text += " " + utf8Of(i->text) + " " + std::to_string(i->value) + (i->text.isWideChar() ? " wide" : "");
    if (auto* s = dynamic_cast<const CAudioVizDataSpectrum*>(r)) {
        text += " n=" + std::to_string(s->getValueCount());
        for (int k = 0; k < s->getValueCount(); ++k)
            text += " " + std::to_string(s->values[k]);
        text += " " + std::to_string(s->sampleRate) + " " + std::to_string(s->blockSize) + " " +
                std::to_string(s->mode) + " " + std::to_string(s->timeSpan);
    }
    if (auto* c = dynamic_cast<const CAudioVizDataRGB*>(r))
        text += " " + std::to_string(c->red) + " " + std::to_string(c->green) + " " + std::to_string(c->blue);
    return text;
}

// make returns a new record that the test must own. bodySize counts the body without the eight
// bytes of type and length that precede it in a stream.
struct RoundTripCase {
    const char* name;
    std::function<CAudioVizData*()> make;
    int bodySize;
};

TEST(AudioVizData, RoundTripsKeepEveryFieldAndTheBodySizes)
{
    // The common part takes 24 bytes. A meter adds two doubles for 40, a colour three for 48. An
    // info adds 8 bytes and its UTF-8 text. A spectrum adds 28 bytes besides its values, so 6
    // values give 52 + 48 = 100.
    const std::vector<RoundTripCase> cases = {
        { "meter",
          [] {
              auto* m = new CAudioVizDataMeter;
              withHeader(m);
              m->level = 0.25;
              m->peak = 0.875;
              return m;
          },
          40 },
        { "info",
          [] {
              auto* i = new CAudioVizDataInfo;
              withHeader(i);
              i->text = CString("Gain");
              i->value = -4;
              return i;
          },
          32 + 4 },
        { "info wide",
          [] {
              auto* i = new CAudioVizDataInfo;
              withHeader(i);
              // "Gäin €": the euro sign needs the 32-bit form.
              i->text = CString("G");
              // In UTF-8 this character takes two bytes and the euro sign three, so the text is 1
              // + 2 + 3 + 3 = 9 bytes long, the 9 in the expected size.
              i->text += 0xE4;
              i->text.append("in ");
              i->text += 0x20AC;
              i->value = 9;
              return i;
          },
          32 + 9 },
        { "spectrum empty", [] { return spectrum(0); }, 52 },
        { "spectrum inline", [] { return spectrum(6); }, 52 + 8 * 6 },
        { "spectrum 2049", [] { return spectrum(2049); }, 52 + 8 * 2049 },
        { "rgb",
          [] {
              auto* c = new CAudioVizDataRGB;
              withHeader(c);
              c->red = 0.1;
              c->green = 0.2;
              c->blue = 0.3;
              return c;
          },
          48 },
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPtrKeeper<CAudioVizData*> source(c.make());
        const Bytes body = bodyOf(*source);
        EXPECT_EQ(static_cast<int>(body.size()), c.bodySize);
        // The common part sits at its fixed offsets.
        int32_t slot = 0;
        // memcpy is used because a byte buffer gives no alignment for a double at offset 12. The
        // time fills bytes 12 to 19 and the slot bytes 20 to 23.
        double time = 0.0;
        std::memcpy(&time, body.data() + 12, 8);
        std::memcpy(&slot, body.data() + 20, 4);
        EXPECT_EQ(time, 12.25);
        EXPECT_EQ(slot, 2);

        const Bytes stream = item(source->type, body);
        CMemoryReader reader(stream.data(), static_cast<int>(stream.size()));
        CPtrKeeper<CAudioVizData*> loaded;
        ASSERT_EQ(firstLine(CAudioVizData::createAndLoad(reader, loaded)), "");
        EXPECT_EQ(describe(loaded), describe(source));
        // Ending exactly at the stream's size shows that the load consumed the whole item, so a
        // following item would start at the right byte.
        long long position = 0;
        reader.getPosition(position);
        EXPECT_EQ(position, static_cast<long long>(stream.size()));
    }
}

// A keeper that holds a marked meter before each case, to see whether it was kept.
CPtrKeeper<CAudioVizData*> previousRecord()
{
    auto* m = new CAudioVizDataMeter;
    m->level = 42.0;
    return CPtrKeeper<CAudioVizData*>(m);
}

// The cast to unsigned keeps the bit pattern, so -1 becomes four bytes of 0xFF; the cases need
// this for negative counts, types and lengths.
Bytes le32(int32_t v)
{
    Bytes b;
    streamtest::appendLE32(b, static_cast<uint32_t>(v));
    return b;
}

// The common part of a body, then a spectrum's count and nothing more.
Bytes spectrumHead(int32_t count)
{
    // Cutting a real body back to the common part keeps these heads in step with the writer; just
    // the count is made up.
    CPtrKeeper<CAudioVizData*> empty(spectrum(0));
    Bytes body = bodyOf(*empty);
    body.resize(CAudioVizData::CommonBodySize);
    return body + le32(count);
}

// When message is set, skipped is not looked at.
struct DamagedCase {
    const char* name;
    Bytes stream;
    // Empty: the item is skipped and exactly skipped bytes are consumed; else the message's start.
    std::string message;
    int skipped;
};

TEST(AudioVizData, DamagedItemsFailWithTheKeeperUnchangedOrAreSkippedByTheirLength)
{
    CPtrKeeper<CAudioVizData*> meter(withHeader(new CAudioVizDataMeter));
    const Bytes meterBody = bodyOf(*meter);
    CPtrKeeper<CAudioVizData*> info(withHeader(new CAudioVizDataInfo));
    const Bytes infoBody = bodyOf(*info);
    // The temporary keeper lives until the end of this statement, so the record still exists while
    // bodyOf reads it.
    const Bytes spectrumBody = bodyOf(*CPtrKeeper<CAudioVizData*>(spectrum(4)));
    // These bytes follow the skipped items, so a loader that reads past an item's length ends at a
    // wrong position instead of at the end of the data.
    const Bytes trailer = { 0xEE, 0xEE, 0xEE };
    const std::string countError = "Invalid spectrum value count ";
    // The cut lengths are chosen against the layout. 1000 values would need 8000 bytes where 100
    // follow. Four values end at 24 + 4 + 32 = 60, so 64 stops four bytes into what comes after
    // them. The broken item header has 6 of its 8 bytes.
    const std::vector<DamagedCase> cases = {
        { "negative count", item(3, spectrumHead(-1) + Bytes(60, 0)), countError + "-1.", 0 },
        { "count above the limit", item(3, spectrumHead(65538) + Bytes(64, 0)), countError + "65538.", 0 },
        { "count beyond the bytes left", item(3, spectrumHead(1000) + Bytes(100, 0)), countError + "1000.", 0 },
        { "ends inside the meter body", item(0, Bytes(meterBody.begin(), meterBody.begin() + 30)),
          "Premature end of memory resource while reading", 0 },
        { "ends inside the common part", item(4, Bytes(meterBody.begin(), meterBody.begin() + 10)),
          "Premature end of memory resource while reading", 0 },
        { "ends after the spectrum values", item(3, Bytes(spectrumBody.begin(), spectrumBody.begin() + 64)),
          "Premature end of memory resource while reading", 0 },
        { "ends inside the info text", item(1, Bytes(infoBody.begin(), infoBody.begin() + 26)),
          "Premature end of memory resource while reading", 0 },
        { "ends inside the item header", le32(0) + Bytes{ 1, 2 }, "Premature end of memory resource while reading", 0 },
        { "type 2", item(2, Bytes(17, 0x55)) + trailer, "", 8 + 17 },
        { "type 5", item(5, Bytes(3, 0x55)) + trailer, "", 8 + 3 },
        { "type -7, empty body", item(-7, Bytes()) + trailer, "", 8 },
        { "unknown type ending inside its body", le32(9) + le32(40) + Bytes(12, 0), "Premature end of memory resource while reading", 0 },
        { "unknown type with a negative length", le32(9) + le32(-4) + Bytes(12, 0), "Invalid record length -4.", 0 },
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool positioned : { true, false }) {
            SCOPED_TRACE(positioned ? "memory reader" : "stream without positions");
            CPtrKeeper<CAudioVizData*> keeper = previousRecord();
            CAudioVizData* before = keeper.get();
            CMemoryReader memory(c.stream.data(), static_cast<int>(c.stream.size()));
            streamtest::PlainStream plain(c.stream);
            // Both operands of the conditional need a common type, so one is cast to the base and
            // the other converts to it.
            CInputStream& in = positioned ? static_cast<CInputStream&>(memory) : plain;
            const std::string message = firstLine(CAudioVizData::createAndLoad(in, keeper));
            // rfind with position 0 matches at the start alone, which makes it a prefix test; the
            // end of the message may vary.
            if (!c.message.empty()) {
                // Without positions a count beyond the bytes left is found by the read.
                if (!positioned && std::string(c.name) == "count beyond the bytes left")
                    EXPECT_EQ(message.rfind("Premature end of memory resource while reading", 0), 0u) << message;
                else
                    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
                // A failed load must neither replace the record nor write into it, hence the
                // pointer and then the level.
                EXPECT_EQ(keeper.get(), before);
                EXPECT_EQ(static_cast<CAudioVizDataMeter*>(keeper.get())->level, 42.0);
                continue;
            }
            EXPECT_EQ(message, "");
            // A skipped item counts as success but empties the keeper, although it held a meter
            // before the call.
            EXPECT_TRUE(keeper.isEmpty());
            long long position = positioned ? 0 : plain.position();
            if (positioned)
                memory.getPosition(position);
            EXPECT_EQ(position, c.skipped);
        }
    }
}

TEST(AudioVizData, CopyDuplicatesTheFieldsButNotTimeOrSlot)
{
    CPtrKeeper<CAudioVizData*> source(spectrum(2049));
    CPtrKeeper<CAudioVizData*> copied(CAudioVizData::copy(source));
    ASSERT_FALSE(copied.isEmpty());
    EXPECT_EQ(copied->time, 0.0);
    EXPECT_EQ(copied->exportSlot, -1);
    // The two fields that a copy resets are aligned first, so that the text comparison covers all
    // the others.
    copied->time = source->time;
    copied->exportSlot = source->exportSlot;
    EXPECT_EQ(describe(copied), describe(source));
    auto* s = static_cast<CAudioVizDataSpectrum*>(copied.get());
    // Writing to the copy and reading the source proves that the two do not share their values.
    s->values[7] = -1.0;
    EXPECT_EQ(static_cast<CAudioVizDataSpectrum*>(source.get())->values[7], 0.5 * 7 + 0.125);

    CPtrKeeper<CAudioVizData*> wide(withHeader(new CAudioVizDataInfo));
    static_cast<CAudioVizDataInfo*>(wide.get())->text = widened("\xE2\x82\xAC 5");
    CPtrKeeper<CAudioVizData*> wideCopy(CAudioVizData::copy(wide));
    EXPECT_TRUE(static_cast<CAudioVizDataInfo*>(wideCopy.get())->text.isWideChar());

    CPtrKeeper<CAudioVizData*> odd(new CAudioVizDataMeter);
    // The object is still a meter, but copy goes by the type number, and 2 belongs to no record
    // class.
    odd->type = 2;
    EXPECT_EQ(CAudioVizData::copy(odd), nullptr);
    EXPECT_EQ(CAudioVizData::copy(nullptr), nullptr);
}

TEST(AudioVizData, BinsOfAStoreGoBackToItWhenTheRecordIsDeletedLoadedOverOrCopied)
{
    TestBinStore store(4096, 3);
    ASSERT_EQ(store.spare(), 3);
    {
        CPtrKeeper<CAudioVizData*> record(new CAudioVizDataSpectrum);
        auto* s = static_cast<CAudioVizDataSpectrum*>(record.get());
        // The record uses 2049 values of an array of 4096, and remembers the store so that the
        // array can go back there.
        s->adoptBins(store.takeBins(4096), 2049, 4096, &store);
        EXPECT_EQ(store.spare(), 2);
        EXPECT_EQ(s->getValueCount(), 2049);
        for (int i = 0; i < 2049; ++i)
            s->values[i] = i;
        // A copy takes its bins from the same store.
        CPtrKeeper<CAudioVizData*> copied(CAudioVizData::copy(s));
        EXPECT_EQ(store.spare(), 1);
        EXPECT_EQ(static_cast<CAudioVizDataSpectrum*>(copied.get())->values[2048], 2048.0);
        copied.reset();
        EXPECT_EQ(store.spare(), 2);
        // Loading over the record replaces its bins and gives the old ones back.
        const Bytes stream = item(3, bodyOf(*CPtrKeeper<CAudioVizData*>(spectrum(3))));
        CMemoryReader reader(stream.data(), static_cast<int>(stream.size()));
        // load expects the stream after the item header, so the lambda first reads the type and
        // the length and then passes the reader on.
        ASSERT_EQ(firstLine(s->load(*[&]() -> CInputStream* {
                      int skip = 0;
                      reader.readInt32(skip);
                      reader.readInt32(skip);
                      return &reader;
                  }())),
                  "");
        EXPECT_EQ(store.spare(), 3);
        EXPECT_EQ(s->getValueCount(), 3);
        EXPECT_EQ(s->getBinStore(), nullptr);
        // The loaded values do not belong to the store, so the record adopts bins once more;
        // otherwise its deletion at the end of the scope would have nothing to give back.
        s->adoptBins(store.takeBins(4096), 100, 4096, &store);
    }
    EXPECT_EQ(store.spare(), 3);
    EXPECT_EQ(store.recycledWrongSize, 0);
}

} // namespace
} // namespace lumo
