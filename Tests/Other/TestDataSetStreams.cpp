// The bounded count readers of the data-set streams: counts within the data pass, counts the
// data cannot hold and negative counts are refused, naming what was counted, from sources that
// know their size and from sources that do not.
#include "DataSetStreams.h"

#include "CMemoryReader.h"
#include "GraphicSetHelpers.h"

namespace lumo::gfxtest {
namespace {

struct CountCase {
    const char* name;
    bool wide;
    Bytes stream;
    int count;           // read where it is accepted
    std::string error;   // from a source that knows its size
    std::string plainError; // from a source without positions
};

TEST(DataSetStreams, CountsAreBoundedAndNeverNegative)
{
    const CountCase cases[] = {
        {"32-bit count within the data", true, Writer().i32(2).raw(Bytes(8, 0)).bytes, 2, "", ""},
        {"16-bit count within the data", false, Writer().i16(2).raw(Bytes(8, 0)).bytes, 2, "", ""},
        {"zero", true, Writer().i32(0).bytes, 0, "", ""},
        {"32-bit count beyond the data", true, Writer().i32(3).raw(Bytes(8, 0)).bytes, 3,
         "Item count 3 cannot come from the 8 bytes that remain.", ""},
        {"negative 32-bit count", true, Writer().i32(-1).raw(Bytes(8, 0)).bytes, 0, "Item count -1 is negative.",
         "Item count -1 is negative."},
        {"most negative 32-bit count", true, Writer().i32(INT32_MIN).bytes, 0,
         "Item count -2147483648 is negative.", "Item count -2147483648 is negative."},
        {"negative 16-bit count", false, Writer().i16(-3).bytes, 0, "Item count -3 is negative.",
         "Item count -3 is negative."},
        {"16-bit count with the top bit set", false, Writer().i16(0x8000).bytes, 0, "Item count -32768 is negative.",
         "Item count -32768 is negative."},
    };
    for (const CountCase& c : cases)
        for (bool plain : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (plain ? " / plain" : " / memory"));
            CMemoryReader memory(c.stream.data(), static_cast<int>(c.stream.size()));
            lumo::streamtest::PlainStream plainStream(c.stream);
            CInputStream& stream = plain ? static_cast<CInputStream&>(plainStream) : memory;
            int count = 12345;
            const long error = c.wide ? datasetstreams::readCount32(stream, "Item", 4, count)
                                      : datasetstreams::readCount16(stream, "Item", 4, count);
            const std::string& expected = plain ? c.plainError : c.error;
            EXPECT_EQ(firstLine(error), expected);
            if (expected.empty()) {
                EXPECT_EQ(count, c.count);
            }
        }
}

} // namespace
} // namespace lumo::gfxtest
