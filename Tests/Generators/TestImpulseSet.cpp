/*
 * Renders the whole set of cabinet impulses once, parses it back into files and waves, and checks
 * those against the expected names, the impulse table and acoustic limits. The suite's shared data
 * are read by the tests and left unchanged, so the tests can run in any order. Files, waves and
 * table rows run in parallel: index i means the same impulse in each, with id i + 1. Spectra are
 * compared as band levels with their mean difference removed, so gain plays no part. Further tests
 * cover the table itself, the README's copy of it and the byte layout of an encoded file set.
 */
#include "CabinetTable.h"
#include "GeneratorTestSupport.h"
#include "ImpulseSet.h"
#include "MonoWave.h"
#include "TestFileHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

using namespace lumo;
using namespace lumo::generatortest;

namespace {

// The entry names in id order, as the selector and the presets know them.
const char* const ExpectedNames[61] = {
    "Cab B - Beta52 Bright", "Cab B - Beta52", "Cab B - SM57 Off Axis", "Cab B - U87 Bright", "Cab B - U87",
    "Cab 2 - AT4050", "Cab 2 - SM57 Off Axis", "Cab 2 - SM57", "Cab 2 - U87", "Cab C - AT4050",
    "Cab C - SM57 Off Axis", "Cab C - SM57", "Cab C - U87", "Cab 1 - AT4050", "Cab 1 - SM57 Off Axis",
    "Cab 1 - SM57", "Cab 1 - U87", "Cab 3 - SM57 Off Axis", "Cab 3 - SM57", "Cab 4 - SM57 Off Axis",
    "Cab 4 - SM57", "Cab 5 - SM57 Off Axis", "Cab 5 - SM57", "Cab D - AT4050", "Cab D - MD441 Center",
    "Cab D - MD441 Edge", "Cab D - Ribbon Center", "Cab D - Ribbon Edge", "Cab D - Ribbon Off Axis",
    "Cab D - SM57 Center", "Cab D - SM57 Edge", "Cab 6 - AT4050 Center", "Cab 6 - AT4050 Edge",
    "Cab 6 - MD441 Center", "Cab 6 - MD441 Edge", "Cab 6 - Ribbon Edge", "Cab 6 - Ribbon Off Axis",
    "Cab 6 - SM57 Edge", "Cab 6 - SM57 Off Axis", "Cab 7 - AT4050 On Axis", "Cab 7 - MD441 Center",
    "Cab 7 - MD441 Edge", "Cab 7 - Ribbon Center", "Cab 7 - Ribbon Edge", "Cab 7 - Ribbon Off Axis",
    "Cab 7 - SM57 Center", "Cab 7 - SM57 Edge", "Cab 7 - SM57 Off Axis", "Cab 8 - AT4050 Off Axis",
    "Cab 8 - AT4050 On Axis", "Cab 8 - MD441 Off Axis", "Cab 8 - MD441 On Axis", "Cab 8 - Ribbon Center",
    "Cab 8 - Ribbon Edge", "Cab 8 - Ribbon Off Axis", "Cab 8 - SM57 Center", "Cab 8 - SM57 Edge",
    "Cab 9 - MD441 Edge", "Cab 9 - MD441 On Axis", "Cab A - AT4050 Off Axis", "Cab A - AT4050 On Axis",
};

constexpr int SpectrumOrder = 16;  // 65536 bins at 44.1 kHz: 0.67 Hz apart, longer than any impulse

// The set is rendered once per test process; the tests take it apart.
class ImpulseSetTest : public ::testing::Test {
protected:
    // The steps build on each other: the folder is needed for the render, the render for the
    // files, the files for the waves. A fatal failure returns at once and leaves the later
    // pointers null.
    static void SetUpTestSuite()
    {
        scratch = std::make_unique<testfiles::TempFolder>();
        ASSERT_TRUE(scratch->ok());
        set = std::make_unique<std::string>();
        ASSERT_EQ(testsupport::messageOf(impulses::buildImpulseSet(scratch->path(), *set)), "");
        files = std::make_unique<std::vector<ParsedFile>>(parseFileSet(*set));
        // Filled in file order, so that waves and files can be indexed together.
        waves = std::make_unique<std::vector<LoadedWave>>();
        for (const ParsedFile& file : *files)
            waves->push_back(loadWave(file.bytes));
    }
    // Releases in the reverse order of creation, so nothing outlives what it was made from.
    // Without this the static pointers would keep the data until the process ends.
    static void TearDownTestSuite()
    {
        waves.reset();
        files.reset();
        set.reset();
        scratch.reset();
    }

    static std::unique_ptr<testfiles::TempFolder> scratch;
    static std::unique_ptr<std::string> set;
    static std::unique_ptr<std::vector<ParsedFile>> files;
    static std::unique_ptr<std::vector<LoadedWave>> waves;
};

// Static members declared in the class need one definition outside it, or the program does not
// link.
std::unique_ptr<testfiles::TempFolder> ImpulseSetTest::scratch;
std::unique_ptr<std::string> ImpulseSetTest::set;
std::unique_ptr<std::vector<ParsedFile>> ImpulseSetTest::files;
std::unique_ptr<std::vector<LoadedWave>> ImpulseSetTest::waves;

// Band levels in dB on sixth-octave bands from 50 Hz to 16 kHz, for comparing shapes.
std::vector<double> sixthOctaveLevels(const std::vector<double>& power)
{
    // Each band is 2^(1/6) = 1.122 times as wide as the one before: 50 to 56.1 Hz, then 56.1 to
    // 63.0 Hz and so on. That makes 50 bands, the last one ending near 16127 Hz. The grid does not
    // depend on the input, so equal indices mean equal bands.
    std::vector<double> levels;
    for (double f = 50.0; f < 16000.0; f *= std::pow(2.0, 1.0 / 6.0))
        levels.push_back(bandLevelDb(power, impulses::ImpulseRate, f, f * std::pow(2.0, 1.0 / 6.0)));
    return levels;
}

// Root-mean-square difference of two sets of band levels after their mean difference is taken
// out: the cabinet convolver levels every impulse itself, so only the shape counts.
double logSpectralDistance(const std::vector<double>& a, const std::vector<double>& b)
{
    // Both lists must have the same length and not be empty. With a = {3, 5} and b = {1, 1} the
    // differences are 2 and 4, their mean is 3, and the deviations of -1 and 1 give a distance of
    // 1 dB. A pure gain change of 6 dB gives 0.
    double mean = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        mean += a[i] - b[i];
    mean /= static_cast<double>(a.size());
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i] - mean) * (a[i] - b[i] - mean);
    return std::sqrt(sum / static_cast<double>(a.size()));
}

} // namespace

TEST_F(ImpulseSetTest, HoldsTheSixtyOneEntriesByIdAndName)
{
    // Fatal, since a longer set would index past the end of ExpectedNames.
    ASSERT_EQ(files->size(), 61u);
    for (size_t i = 0; i < files->size(); ++i) {
        // Ids count from 1 while the list counts from 0.
        EXPECT_EQ((*files)[i].id, static_cast<int>(i + 1));
        EXPECT_EQ((*files)[i].name, ExpectedNames[i]) << "id " << i + 1;
    }
}

TEST_F(ImpulseSetTest, EveryEntryIsAMono24BitFileAt44100InTheLengthRange)
{
    ASSERT_EQ(waves->size(), 61u);
    for (size_t i = 0; i < waves->size(); ++i) {
        const LoadedWave& w = (*waves)[i];
        // Adds the impulse's name to any failure in this turn of the loop, including those
        // reported inside the helper.
        SCOPED_TRACE((*files)[i].name);
        expectMono24(w, 44100.0);
        ASSERT_FALSE(HasFatalFailure());
        // The range is about 228 ms to 685 ms at 44100 Hz.
        EXPECT_GE(w.samples.size(), 10048u);
        EXPECT_LE(w.samples.size(), 30208u);
        // The plain RIFF form: "RIFF" then "WAVE", no other container.
        EXPECT_EQ((*files)[i].bytes.substr(0, 4), "RIFF");
        // Bytes 4 to 7 between the two tags hold the size of the RIFF chunk and are not looked at
        // here.
        EXPECT_EQ((*files)[i].bytes.substr(8, 4), "WAVE");
    }
}

TEST_F(ImpulseSetTest, TailsFadeToSilenceAndPeaksStayBelowFullScale)
{
    // One step of a 24-bit sample on a scale of -1 to 1, about 1.2e-7.
    const double lsb = std::ldexp(1.0, -23);
    for (size_t i = 0; i < waves->size(); ++i) {
        const std::vector<double>& x = (*waves)[i].samples;
        SCOPED_TRACE((*files)[i].name);
        // Guards the iterator arithmetic below, which takes the first 1000 frames and the last 32.
        ASSERT_GT(x.size(), 1000u);
        // The dither leaves at most one step of noise on silence.
        for (size_t n = x.size() - 32; n < x.size(); ++n)
            EXPECT_LE(std::abs(x[n]), 1.5 * lsb) << "frame " << n;
        const double peak = peakOf(x);
        EXPECT_GT(peak, 0.5);
        EXPECT_LT(peak, 0.95);
        // The last tenth is well below the start: the fade, not a cut.
        const std::vector<double> head(x.begin(), x.begin() + 1000);
        // For the shortest permitted impulse of 10048 frames this is the last 1004. Its peak must
        // lie 40 dB, a factor of 0.01, below that of the first 1000 frames.
        const std::vector<double> tail(x.end() - static_cast<long>(x.size() / 10), x.end());
        EXPECT_LT(peakOf(tail), peakOf(head) * 0.01);
    }
}

TEST_F(ImpulseSetTest, TheDirectSoundArrivesAfterTheDistancesPreDelay)
{
    // Silence still carries dither of about one step, so the search below takes a sample for sound
    // once it exceeds four steps.
    const double lsb = std::ldexp(1.0, -23);
    for (size_t i = 0; i < waves->size(); ++i) {
        const impulses::ImpulseEntry& entry = impulses::impulseTable()[i];
        SCOPED_TRACE(entry.name);
        const std::vector<double>& x = (*waves)[i].samples;
        // Distance in metres over the speed of sound, times the rate, rounded to the nearest
        // frame. With a speed of 343 m/s, 10 cm would give 0.1 / 343 * 44100 = 12.9, so frame 13.
        const auto expected = static_cast<size_t>(
            std::lround(entry.placement.distanceCm / 100.0 / impulses::SpeedOfSound * impulses::ImpulseRate));
        // An impulse without any sample above the threshold ends with first equal to its length,
        // which fails the comparison.
        size_t first = 0;
        while (first < x.size() && std::abs(x[first]) <= 4.0 * lsb)
            ++first;
        EXPECT_EQ(first, expected);
    }
}

// The margins are taken between a mean level and a loudest bin, which is stricter than comparing
// two means.
TEST_F(ImpulseSetTest, LowAndHighEndsLieAtLeast12DbBelowTheMidBand)
{
    // The mid level is the band's mean power; at 40 Hz and 12 kHz every bin within a twelfth
    // of an octave must lie that far below it, so no comb ripple hides a peak there.
    const double twelfth = std::pow(2.0, 1.0 / 12.0);
    // Starts far above any real margin, so the first impulse replaces it.
    double worst = 1e9;
    for (size_t i = 0; i < waves->size(); ++i) {
        SCOPED_TRACE((*files)[i].name);
        const auto power = powerSpectrum((*waves)[i].samples, SpectrumOrder);
        const double mid = bandLevelDb(power, impulses::ImpulseRate, 1000.0, 3000.0);
        // A twelfth of an octave each way is 37.8 to 42.4 Hz here and about 11330 to 12710 Hz at
        // the high end.
        const double low = loudestBinDb(power, impulses::ImpulseRate, 40.0 / twelfth, 40.0 * twelfth);
        const double high = loudestBinDb(power, impulses::ImpulseRate, 12000.0 / twelfth, 12000.0 * twelfth);
        EXPECT_GE(mid - low, 12.0);
        EXPECT_GE(mid - high, 12.0);
        worst = std::min({ worst, mid - low, mid - high });
    }
    // Goes into the test report, so one can see how near the set comes to the limit even when the
    // test passes.
    RecordProperty("smallest_margin_db", std::to_string(worst));
}

TEST_F(ImpulseSetTest, AllImpulsesDifferByMoreThanOneDbOfLogSpectralDistance)
{
    // The spectra are computed once per impulse and not once per pair, since 61 impulses make 61 *
    // 60 / 2 = 1830 pairs.
    std::vector<std::vector<double>> levels;
    for (const LoadedWave& w : *waves)
        levels.push_back(sixthOctaveLevels(powerSpectrum(w.samples, SpectrumOrder)));
    double closest = 1e9;
    std::string pair;
    // The second index starts after the first, so each pair is compared once and no impulse with
    // itself, which would give 0.
    for (size_t a = 0; a < levels.size(); ++a)
        for (size_t b = a + 1; b < levels.size(); ++b) {
            const double d = logSpectralDistance(levels[a], levels[b]);
            EXPECT_GT(d, 1.0) << (*files)[a].name << " / " << (*files)[b].name;
            // Remembers the two most similar impulses for the report; they are the first to look
            // at when a table row is changed.
            if (d < closest) {
                closest = d;
                pair = (*files)[a].name + " / " + (*files)[b].name;
            }
        }
    RecordProperty("closest_pair", pair + ": " + std::to_string(closest) + " dB");
}

// Renders into the same scratch folder as the suite's setup, with nothing carried over but the
// folder.
TEST_F(ImpulseSetTest, RenderingAgainGivesTheSameBytes)
{
    std::string again;
    ASSERT_EQ(testsupport::messageOf(impulses::buildImpulseSet(scratch->path(), again)), "");
    EXPECT_TRUE(again == *set);
}

TEST_F(ImpulseSetTest, TheSetMadeAtBuildTimeEqualsThisRender)
{
    // Another process, run by the build: equal programs give equal sets.
    std::string built;
    ASSERT_EQ(testsupport::messageOf(generators::readFileBytes(DRAVEL_IMPULSE_SET, built)), "");
    // The sizes are compared separately because the byte comparison below reports just true or
    // false.
    EXPECT_EQ(built.size(), set->size());
    EXPECT_TRUE(built == *set);
}

TEST(ImpulseTable, RowsNameTheirCabinetAndMicrophone)
{
    const auto& table = impulses::impulseTable();
    ASSERT_EQ(table.size(), 61u);
    for (const impulses::ImpulseEntry& e : table) {
        SCOPED_TRACE(e.name);
        // Fatal, because both pointers are followed below.
        ASSERT_NE(e.cabinet, nullptr);
        ASSERT_NE(e.microphone, nullptr);
        const std::string name = e.name;
        EXPECT_EQ(name.substr(0, 4), "Cab ");
        // The name has fixed columns: in \"Cab B - Beta52\" index 4 is the label, 5 to 7 the
        // separator, and the microphone starts at 8. A label is therefore a single character.
        EXPECT_EQ(name[4], e.cabinet->label);
        EXPECT_EQ(name.substr(5, 3), " - ");
        EXPECT_EQ(name.substr(8, std::string(e.microphone->name).size()), e.microphone->name);
        // The position words and the placement agree.
        const bool offAxis = name.find("Off Axis") != std::string::npos;
        // Holds in both directions: an angled microphone must say \"Off Axis\", and one on the
        // axis must not. The offset checks below run one way, from the word to the number.
        EXPECT_EQ(e.placement.angleDeg > 0.0, offAxis);
        if (name.find("Edge") != std::string::npos) {
            EXPECT_GT(e.placement.offset, 0.7);
        }
        if (name.find("Center") != std::string::npos || name.find("Bright") != std::string::npos) {
            EXPECT_LT(e.placement.offset, 0.1);
        }
        EXPECT_GT(e.placement.distanceCm, 0.0);
    }
}

TEST(ImpulseTable, TheReadmeShowsTheTablesTheGeneratorUses)
{
    std::ifstream in(DRAVEL_IMPULSES_README);
    ASSERT_TRUE(in.good());
    std::stringstream readme;
    readme << in.rdbuf();
    // The generated text must appear in the README character for character, so a change to spacing
    // or to one number in the tables fails here.
    EXPECT_NE(readme.str().find(impulses::describeTables()), std::string::npos)
        << "regenerate the README's tables with: dravel-impulses --table";
}

TEST(FileSetEncoding, WritesVersionCountAndFilesInAscendingId)
{
    std::string out;
    // The numbers are 32-bit little-endian: 70000 is 0x11170, stored as 70 11 01 00. The second
    // name is five bytes of UTF-8 for three letters, which shows that the length counts bytes, and
    // its empty content is written as a bare size of 0.
    ASSERT_EQ(testsupport::messageOf(impulses::encodeFileSet({ { 3, "a", "xyz" }, { 70000, "\xC3\xA9t\xC3\xA9", "" } }, out)),
              "");
    // The literals contain zero bytes, so each string is built with an explicit length; otherwise
    // it would end at the first zero.
    const std::string expected = std::string("\x01\0\0\0\x02\0\0\0", 8) + std::string("\x03\0\0\0\x01\0\0\0a", 9) +
        std::string("\x03\0\0\0xyz", 7) + std::string("\x70\x11\x01\0\x05\0\0\0\xC3\xA9t\xC3\xA9\0\0\0\0", 17);
    EXPECT_EQ(out, expected);

    // Equal ids are refused as well as falling ones, so an id occurs once per set.
    EXPECT_EQ(testsupport::messageOf(impulses::encodeFileSet({ { 2, "b", "" }, { 2, "c", "" } }, out)),
              "File id 2 does not ascend.");
}
