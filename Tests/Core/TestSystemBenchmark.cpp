// Benchmark slots: recording and the log line written at unload.
#include "CBenchmarkSlot.h"
#include "CConsole.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumo {
namespace {

TEST(BenchmarkSlot, RecordingCountsCallsTicksAndThePeak)
{
    CBenchmarkSlot slot;
    slot.record(1000000);
    slot.record(1530000);
    // A call of zero ticks still counts as a call: 1000000 + 1530000 + 0 gives 2530000 over three
    // calls, with the peak unchanged.
    slot.record(0);
    EXPECT_EQ(slot.calls, 3u);
    EXPECT_EQ(slot.ticks, 2530000u);
    EXPECT_EQ(slot.peakTicks, 1530000u);
    slot.calls = 0; // keeps the destructor quiet
}

TEST(BenchmarkSlot, LineShowsTheFiguresAtTheFixedTickRate)
{
    CBenchmarkSlot slot;
    slot.calls = 2;
    slot.ticks = 2530000; // 1 ms at 2.53 GHz
    slot.peakTicks = 1500000;
    char line[1024];
    ASSERT_TRUE(slot.formatLine(3, line, sizeof(line)));
    // The averages are per call: 2530000 ticks over 2 calls are 1265000, and 1 ms over 2 calls is
    // 0.5 ms.
    EXPECT_EQ(std::string(line),
              "BENCH 3:    1.0 msec,       2 calls, 0.50000000 ms/call, 1265000 tk/call, peak 1500000 tk");
    slot.calls = 0;
}

TEST(BenchmarkSlot, SlotWithoutCallsWritesNothing)
{
    CBenchmarkSlot slot;
    slot.ticks = 99;
    char line[1024] = "untouched";
    // The number of calls decides, not the ticks; with no calls the averages would divide by zero.
    EXPECT_FALSE(slot.formatLine(0, line, sizeof(line)));
    EXPECT_EQ(std::string(line), "untouched");
}

class CapturingConsole : public CConsole {
public:
    // Stores a copy, so the text outlives the buffer the caller passed.
    void echo(const char* line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// Attaches the capturing console for the life of the object.
class ConsoleAttachment {
public:
    // The old console is saved before the body replaces it, so that the destructor can put it
    // back.
    explicit ConsoleAttachment(CConsole& console) : saved(CConsole::Console) { CConsole::attachConsole(&console); }
    ~ConsoleAttachment() { CConsole::attachConsole(saved); }

private:
    CConsole* saved;
};

TEST(BenchmarkSlot, DestructionLogsOnlyASlotThatWasCalled)
{
    CapturingConsole console;
    {
        ConsoleAttachment attach(console);
        {
            CBenchmarkSlot quiet;
            quiet.ticks = 5;
        }
        EXPECT_TRUE(console.lines.empty());
        {
            // This scope ends while the console is still attached, so the line written by the
            // destructor reaches it. 2530 ticks at 2.53 GHz are one microsecond, shown as
            // 0.00100000 ms.
            CBenchmarkSlot called;
            called.record(2530);
        }
    }
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0].rfind("BENCH ", 0), 0u) << console.lines[0];
    EXPECT_NE(console.lines[0].find("       1 calls, 0.00100000 ms/call, 2530 tk/call, peak 2530 tk"),
              std::string::npos)
        << console.lines[0];
}

TEST(BenchmarkSlot, GlobalSlotsStartAtZero)
{
    // Holds as long as nothing earlier in the process has recorded into these slots.
    for (const CBenchmarkSlot& slot : BenchmarkSlots) {
        EXPECT_EQ(slot.calls, 0u);
        EXPECT_EQ(slot.ticks, 0u);
        EXPECT_EQ(slot.peakTicks, 0u);
    }
    EXPECT_EQ(BenchmarkPerfFrequency, 2530000000.0);
}

} // namespace
} // namespace lumo
