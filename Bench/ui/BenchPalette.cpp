// Colour theme start-up: building every colour record's Lab ramps (an editor without a cache)
// against reading them back from the cache bytes (an editor with one); then a palette lookup by
// name and the resolution of a view table of 8 names in 4 states.
#include "CDynamicColorData.h"
#include "CDynamicPalette.h"
#include "CMemoryReader.h"
#include "CMemoryReaderStatic.h"
#include "CPalette.h"
#include "CViewColors.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace lumo;

// The editor's shape: 130 records, two of them 16-step gradients, 18 hoverable.
constexpr int RecordCount = 130;

CString recordName(int i)
{
    // Zero padding gives every index its own name of equal length, such as Color007, and a later
    // call with the same index finds the same record.
    char name[32];
    std::snprintf(name, sizeof(name), "Color%03d", i);
    return CString(name);
}

// The arguments depend on the index alone, so a second run over a palette read from the cache asks
// for exactly the values the cache was written with. The two gradients are also among the 18
// hoverable records.
void buildAll(CDynamicPalette& palette)
{
    for (int i = 0; i < RecordCount; ++i) {
        CDynamicColorData* data = nullptr;
        if (isError(palette.getColorData(recordName(i), i < 2 ? 16 : 1, i < 18, nullptr, data)) || !data)
            continue;
        // Each colour channel rises by one per record. At index 129 the highest channel is 0x30 +
        // 129 = 177, so no channel carries into the next.
        data->update(i % 7, 0.5, 1.0, 0x102030 + i * 0x010101, i < 2 ? 0 : -1, -1);
    }
}

std::vector<unsigned char> cacheBytes()
{
    CDynamicPalette palette;
    buildAll(palette);
    CWriteSeqBuffer out(1 << 16);
    isError(palette.writeCache(out));
    CBuffer<unsigned char, 48> blob;
    out.moveToBuffer(blob);
    // The bytes are copied out, so the result does not depend on the palette or buffer that made
    // it. The blob's capacity is taken as the data length.
    return std::vector<unsigned char>(blob.getPtr(), blob.getPtr() + blob.getCapacity());
}

void BM_PaletteStartCold(benchmark::State& state)
{
    for (auto _ : state) {
        CDynamicPalette palette;
        buildAll(palette);
        benchmark::DoNotOptimize(palette.getColorDataCount());
    }
}
BENCHMARK(BM_PaletteStartCold)->Unit(benchmark::kMicrosecond);

void BM_PaletteStartWarm(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = cacheBytes();
    for (auto _ : state) {
        CDynamicPalette palette;
        // A new reader per pass starts again at the first byte; the cache bytes themselves are
        // made once, outside the timing.
        CMemoryReader reader(bytes.data(), static_cast<int>(bytes.size()));
        isError(palette.readCache(reader));
        // The theme load then finds every record unchanged.
        buildAll(palette);
        benchmark::DoNotOptimize(palette.getColorDataCount());
    }
}
BENCHMARK(BM_PaletteStartWarm)->Unit(benchmark::kMicrosecond);

// The order of the writes is the format that loadSetFromStream reads, and the count comes before
// the records, so it has to match the number written. All records share one table and differ only
// by name.
std::vector<unsigned char> staticPaletteBytes(const std::vector<std::string>& names)
{
    CWriteSeqBuffer out(1 << 16);
    isError(out.writeInt32(1));
    isError(out.writeInt32(static_cast<int>(names.size())));
    std::vector<unsigned char> table(CColor::TableBytes, 0x55);
    for (const std::string& name : names) {
        isError(out.writeString(CString(name.c_str())));
        isError(out.writeDouble(1.0));
        isError(out.write(table.data(), CColor::TableBytes));
    }
    isError(out.writeInt32(0));
    CBuffer<unsigned char, 48> blob;
    out.moveToBuffer(blob);
    return std::vector<unsigned char>(blob.getPtr(), blob.getPtr() + blob.getCapacity());
}

std::vector<std::string> themeNames()
{
    std::vector<std::string> names;
    // Eight bases, eight entries and four states give 256 names, 259 with the three added below.
    // The empty strings yield plain names such as "Button".
    for (const char* base : {"Panel", "Button", "Knob", "Meter", "Ruler", "Selection", "Text", "Scroller"})
        for (const char* entry : {"", "Text", "Frame", "Shadow", "Light", "Mark", "Back", "Line"})
            for (const char* state : {"", "_Hover", "_Active", "_ActiveHover"})
                names.push_back(std::string(base) + entry + state);
    names.push_back("Default");
    names.push_back("Disabled");
    names.push_back("DisabledText");
    return names;
}

void BM_PaletteFindColor(benchmark::State& state)
{
    const std::vector<std::string> names = themeNames();
    const std::vector<unsigned char> bytes = staticPaletteBytes(names);
    CPalette palette;
    CMemoryReaderStatic reader(bytes.data(), static_cast<int>(bytes.size()));
    isError(palette.loadSetFromStream(&reader));
    // This name is record 239 of 259 counting from 0, far from the start of the list. It is built
    // outside the loop so that only the lookup is timed.
    const CString wanted("ScrollerShadow_ActiveHover");
    for (auto _ : state)
        benchmark::DoNotOptimize(palette.findColor(wanted, 0.0));
}
BENCHMARK(BM_PaletteFindColor);

void BM_ViewTableResolve8x4(benchmark::State& state)
{
    const std::vector<std::string> names = themeNames();
    const std::vector<unsigned char> bytes = staticPaletteBytes(names);
    CPalette palette;
    CMemoryReaderStatic reader(bytes.data(), static_cast<int>(bytes.size()));
    isError(palette.loadSetFromStream(&reader));
    CViewColors root;
    // The root table refers to itself and holds the palette. The view table is given no palette of
    // its own, only this root, which is declared first and so outlives it.
    root.setRootColors(&root);
    root.setPalette(&palette);
    CViewColors table;
    table.setRootColors(&root);
    table.setBaseColorName(CString("Button"));
    const char* entries[] = {"", "Text", "Frame", "Shadow", "Light", "Mark", "Back", "Line"};
    for (int i = 0; i < 8; ++i)
        table.setColor(i, CString(entries[i]));
    // The empty state comes last, so the timed loop starts with no named state set.
    for (const char* s : {"Hover", "Active", "ActiveHover", ""})
        table.setColorState(CString(s));
    for (auto _ : state) {
        // Marking the table dirty before each read keeps a pass from reusing what the previous one
        // resolved.
        table.markDirty();
        benchmark::DoNotOptimize(table.getColor(7));
    }
}
BENCHMARK(BM_ViewTableResolve8x4);

} // namespace
