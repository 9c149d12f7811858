// Static palettes: the stream form, the default ramp taken at load, family members by position,
// missing names answered with the default ramp, and the holder object's loading.
#include "CPalette.h"
#include "CPaletteObject.h"
#include "CResourceReader.h"
#include "GraphicSetHelpers.h"

namespace lumo::gfxtest {
namespace {

// A ramp's stream form whose every shade is the same byte, so a test can tell ramps apart.
Bytes rampBytes(unsigned char shade, double opacity = 1.0)
{
    // The opacity goes first, then CColor::TableBytes copies of the shade, so the ramp reads the
    // same wherever it is sampled.
    return Writer().f64(opacity).raw(Bytes(CColor::TableBytes, shade)).bytes;
}

// The steps count the members, numbered from 0 to steps - 1. A member's own ramp is stored among
// the colours under the name "family|number", so a family may list members that have no ramp.
struct Family {
    std::string name;
    int steps;
};

// Builds a whole palette stream: version, colour count, each name with its ramp, family count,
// each family with its steps. Entries keep the caller's order and repeated names are not merged,
// which the reload and store tests rely on.
Bytes paletteBytes(const std::vector<std::pair<std::string, unsigned char>>& colours, const std::vector<Family>& families,
    int version = 1)
{
    Writer w;
    w.i32(version).i32(static_cast<int>(colours.size()));
    for (const auto& [name, shade] : colours)
        w.str(name).raw(rampBytes(shade));
    w.i32(static_cast<int>(families.size()));
    for (const Family& f : families)
        w.str(f.name).i32(f.steps);
    return w.bytes;
}

// Samples one position and returns red alone. That is enough to name a ramp only because rampBytes
// fills the whole table with one byte.
int shadeOf(const CColor* color)
{
    int r = 0, g = 0, b = 0;
    color->getRGB(r, g, b, 100);
    return r;
}

TEST(Palette, IdSpellsPlte)
{
    CPalette palette;
    // Read from the lowest byte up, 0x70 0x6C 0x74 0x65 are the ASCII letters p, l, t, e.
    EXPECT_EQ(palette.getDataSetId(), 0x65746C70);
}

TEST(Palette, FindsColoursFamilyMembersAndFallsBackToDefault)
{
    // Ramp has five steps but only members 0, 2 and 4 have ramps, so positions landing on 1 or 3
    // must miss. Both is a colour as well as a family, and its family has no member ramps at all.
    const Bytes bytes = paletteBytes({{"Default", 7}, {"Both", 9}, {"Ramp|0", 10}, {"Ramp|2", 12}, {"Ramp|4", 14},
                                         {"One|0", 20}},
        {{"Ramp", 5}, {"Both", 3}, {"One", 1}});
    // The member number is pos * (steps - 1), rounded: for Ramp with five steps, 0.4 * 4 = 1.6
    // gives 2 and finds shade 12. The logged field tells a true hit from a fallback.
    struct Case {
        const char* name;
        double pos;
        int shade;
        bool logged;
    } cases[] = {
        {"Default", 0, 7, false},
        {"Both", 1.0, 9, false},   // a ramp of its own wins over the family of that name
        {"Ramp", 0.5, 12, false},  // 2.0
        {"Ramp", 0.4, 12, false},  // 1.6 rounds to 2
        {"Ramp", 1.0, 14, false},
        {"Ramp", 0.0, 10, false},
        {"Ramp", 0.125, 10, false}, // 0.5 rounds away from zero to 1, a member that is missing
        {"One", 0.9, 20, false},    // one member: always number 0
        {"Ramp", -0.5, 7, true},    // member -2 is missing
        {"Nothing", 0, 7, true},
    };
    // Row 6 is the 0.125 lookup: 0.125 * 4 = 0.5 rounds to member 1, which has no ramp, so the
    // default shade 7 and a log line are expected. These values replace those in the table, and
    // the index must move if a row is inserted above it.
    cases[6].shade = 7;
    cases[6].logged = true;
    for (Via via : AllVias) {
        CPalette palette;
        ASSERT_EQ(loadVia(palette, bytes, via), "") << nameOf(via);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(via)) + " " + c.name + " " + std::to_string(c.pos));
            // A new capture for each row keeps one row's log line from counting for the next.
            LogCapture log;
            const CColor* found = palette.findColor(CString(c.name), c.pos);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(shadeOf(found), c.shade);
            EXPECT_EQ(!log.lines.empty(), c.logged);
        }
    }
}

TEST(Palette, MissingNamesLogTheirExactLine)
{
    CPalette palette;
    // With four steps, position -1.0 gives -1.0 * 3 = -3. The number is not clamped to the family,
    // so the log line carries 'Ramp|-3'.
    ASSERT_EQ(loadVia(palette, paletteBytes({{"Default", 3}, {"Ramp|1", 4}}, {{"Ramp", 4}}), Via::Copying), "");
    LogCapture log;
    // Comparing addresses shows that a miss hands out the palette's own default ramp, not a
    // lookalike. "Gone" below is no family, so its log line has no number.
    EXPECT_EQ(palette.findColor(CString("Ramp"), -1.0), &palette.getDefaultColor());
    EXPECT_EQ(palette.findColor(CString("Gone"), 0), &palette.getDefaultColor());
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("Color not found: 'Ramp|-3'"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[1].find("Color not found: 'Gone'"), std::string::npos) << log.lines[1];
}

TEST(Palette, DefaultRampHasShadesBeforeAnyLoadAndWithoutDefault)
{
    CPalette fresh;
    LogCapture log;
    EXPECT_EQ(shadeOf(fresh.findColor(CString("Panel"), 0)), CPalette::UnbuiltShade);

    CPalette palette;
    // The serial is taken before the load because a load without a "Default" colour must still
    // count as exactly one change of the default ramp, even though its shades stay as they were.
    const uint32_t before = palette.getDefaultColor().getChangeSerial();
    ASSERT_EQ(loadVia(palette, paletteBytes({{"Panel", 50}}, {}), Via::Copying), "");
    EXPECT_EQ(shadeOf(&palette.getDefaultColor()), CPalette::UnbuiltShade);
    EXPECT_EQ(palette.getDefaultColor().getChangeSerial(), before + 1);
    // The same capture also covers the lookup on the fresh palette above, so the load's own
    // message is looked for in the last line.
    EXPECT_NE(log.lines.back().find("Color not found: 'Default'"), std::string::npos);
}

TEST(Palette, DefaultIsACopyThatOutlivesTheNextLoadAndBorrowsInPlace)
{
    // The borrowed ramps point into these bytes, so they have to stay alive while the palette uses
    // them.
    const Bytes first = paletteBytes({{"Default", 33}}, {{"Ramp", 4}});
    CPalette palette;
    ASSERT_EQ(loadVia(palette, first, Via::Borrowing), "");
    EXPECT_TRUE(palette.getDefaultColor().isBorrowed());
    // Loading again by copying must end the borrowing: the default ramp then holds its own shades
    // and no longer depends on the source bytes.
    ASSERT_EQ(loadVia(palette, first, Via::Copying), "");
    EXPECT_FALSE(palette.getDefaultColor().isBorrowed());
    EXPECT_EQ(shadeOf(&palette.getDefaultColor()), 33);
}

TEST(Palette, ReloadReplacesColoursButKeepsFamilies)
{
    CPalette palette;
    ASSERT_EQ(loadVia(palette, paletteBytes({{"Default", 1}, {"A", 2}}, {{"Ramp", 4}}), Via::Copying), "");
    // The second stream names Default twice with shades 5 and 6. The later one wins, so the
    // default ramp ends at 6.
    ASSERT_EQ(loadVia(palette, paletteBytes({{"Default", 5}, {"Default", 6}}, {{"Other", 2}, {"Ramp", 9}}), Via::Copying),
        "");
    EXPECT_EQ(palette.getColorCount(), 1); // a repeated name reads into the same ramp
    EXPECT_EQ(shadeOf(&palette.getDefaultColor()), 6);
    EXPECT_EQ(palette.getFamilyCount(), 2);
    LogCapture log;
    // "A" came with the first load only, so it now misses: the new default answers and one line is
    // logged.
    EXPECT_EQ(shadeOf(palette.findColor(CString("A"), 0)), 6);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(Palette, OtherVersionLoadsEmptyWithSuccess)
{
    CPalette palette;
    ASSERT_EQ(loadVia(palette, paletteBytes({{"Default", 1}}, {}), Via::Copying), "");
    for (Via via : AllVias) {
        // An unknown version is no error for the caller: the load reports success, but the colours
        // held before it are gone.
        EXPECT_EQ(loadVia(palette, paletteBytes({{"Default", 1}}, {}, 2), via), "") << nameOf(via);
        EXPECT_EQ(palette.getColorCount(), 0);
    }
}

TEST(Palette, StoreWritesNameOrderAndMatchesAnOrderedSource)
{
    // Names are ordered by character code, so upper case comes before lower case and "panel"
    // follows "Ramp|0".
    const Bytes ordered = paletteBytes({{"Default", 1}, {"Panel", 2}, {"Ramp|0", 3}, {"panel", 4}}, {{"Ramp", 1}, {"Zed", 2}});
    CPalette palette;
    ASSERT_EQ(loadVia(palette, ordered, Via::Borrowing), "");
    EXPECT_EQ(storeOf(palette), ordered);

    CPalette shuffled;
    ASSERT_EQ(loadVia(shuffled, paletteBytes({{"panel", 4}, {"Ramp|0", 3}, {"Default", 1}, {"Panel", 2}},
                                    {{"Zed", 2}, {"Ramp", 1}}),
                  Via::Copying),
        "");
    // The order of reading leaves no trace: the same entries, read shuffled, store to the same
    // bytes as the ordered source.
    EXPECT_EQ(storeOf(shuffled), ordered);
}

TEST(Palette, DamagedStreamsFailAndKeepWhatWasRead)
{
    const Bytes whole = paletteBytes({{"Default", 8}, {"Panel", 2}}, {{"Ramp", 3}});
    // Cut inside the second colour: a stream that knows its size refuses the count at once, one
    // that does not keeps the first colour; neither refreshes the default ramp.
    const size_t secondColour = 4 + 4 + (4 + 7) + CColor::StreamBytes;
    for (Via via : AllVias) {
        SCOPED_TRACE(nameOf(via));
        CPalette palette;
        // Twenty bytes into the second colour are 4 for the name length, 5 for "Panel" and 11 of
        // its ramp, so the cut falls inside the ramp and not in the name.
        const Bytes cutColour(whole.begin(), whole.begin() + secondColour + 20);
        EXPECT_NE(loadVia(palette, cutColour, via), "");
        EXPECT_EQ(palette.getColorCount(), via == Via::Streaming ? 1 : 0);
        EXPECT_EQ(shadeOf(&palette.getDefaultColor()), CPalette::UnbuiltShade);

        // A count far beyond the bytes behind it is refused before anything is allocated.
        CPalette forged;
        EXPECT_NE(loadVia(forged, Writer().i32(1).i32(0x7FFFFFFF).bytes, via), "");
        EXPECT_EQ(forged.getColorCount(), 0);

        // Cut inside the families: the colours and the default ramp stand.
        CPalette families;
        const Bytes cutFamilies(whole.begin(), whole.end() - 2); // borrowed ramps point into it
        EXPECT_NE(loadVia(families, cutFamilies, via), "");
        // Two bytes are missing from the last step count, after all the colours. The default ramp
        // is thus taken once the colours are read, without waiting for the families.
        EXPECT_EQ(shadeOf(&families.getDefaultColor()), 8);
    }
}

TEST(Palette, StoreFailureIsReported)
{
    CPalette palette;
    ASSERT_EQ(loadVia(palette, paletteBytes({{"Default", 8}}, {}), Via::Copying), "");
    // Different limits make the stream fail at different depths, zero being the earliest, and each
    // must come back as an error text.
    for (int limit : {0, 6, 20}) {
        lumo::streamtest::RecordingStream out;
        out.failAfter = limit;
        EXPECT_NE(firstLine(palette.storeSetToStream(&out)), "") << limit;
    }
}

TEST(PaletteObject, LoadsByNameAndKeepsThePreviousOnFailure)
{
    // Static because the resource is registered by pointer and the loaded palette borrows from it,
    // so the bytes must outlive the holder.
    static const Bytes good = paletteBytes({{"Default", 21}}, {});
    // Version, count and the name "Default" take 4 + 4 + 11 = 19 bytes, so a cut at 30 falls 11
    // bytes into the ramp.
    static const Bytes damaged(good.begin(), good.begin() + 30);
    CResourceReader::addMemoryResource(CString("plt/good"), good.data(), static_cast<int>(good.size()));
    CResourceReader::addMemoryResource(CString("plt/damaged"), damaged.data(), static_cast<int>(damaged.size()));

    CPaletteObject holder;
    CAttribute file;
    file = CString("");
    // An empty name is accepted and loads nothing, so the holder still has no palette.
    EXPECT_EQ(firstLine(holder.attrFile(file)), "");
    EXPECT_EQ(holder.getPalette(), nullptr);

    file = CString("plt/good");
    ASSERT_EQ(firstLine(holder.attrFile(file)), "");
    const CPalette* loaded = holder.getPalette();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(shadeOf(&loaded->getDefaultColor()), 21);
    EXPECT_TRUE(loaded->getDefaultColor().isBorrowed()); // the embedded bytes are used in place

    // One name leads to damaged bytes, the other to nothing at all. In both cases the error is
    // returned and the holder keeps the very same palette object, so pointers taken earlier stay
    // good.
    for (const char* bad : {"plt/damaged", "/nonexistent/dir/palette.plte"}) {
        file = CString(bad);
        EXPECT_NE(firstLine(holder.attrFile(file)), "") << bad;
        EXPECT_EQ(holder.getPalette(), loaded) << bad;
    }
    file = CString("");
    EXPECT_EQ(firstLine(holder.attrFile(file)), "");
    // Setting an empty name after a load does not clear the palette.
    EXPECT_EQ(holder.getPalette(), loaded);
    // The resource list is shared by the whole process, so the entries are taken out again to keep
    // them from other tests.
    CResourceReader::MemoryResList.erase(CString("plt/good"));
    CResourceReader::MemoryResList.erase(CString("plt/damaged"));
}

} // namespace
} // namespace lumo::gfxtest
