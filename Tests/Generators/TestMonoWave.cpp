/*
 * Encodes small sample lists as 24-bit mono files, reads them back, and checks that the dither
 * seed makes the bytes repeatable. Clipped samples, a missing scratch folder and an impulse index
 * past the table must each give their error message.
 */
#include "GeneratorTestSupport.h"
#include "ImpulseSet.h"
#include "MonoWave.h"
#include "TestFileHelpers.h"

#include <gtest/gtest.h>

using namespace lumo;
using namespace lumo::generatortest;

TEST(MonoWave, SeededDitherMakesEqualSamplesGiveEqualBytes)
{
    testfiles::TempFolder scratch;
    ASSERT_TRUE(scratch.ok());
    // 1e-9 is far smaller than one 24-bit step of about 1.2e-7, so it may come back as zero or as
    // a step of dither.
    const std::vector<double> ramp = { 0.0, 0.25, -0.5, 1e-9, 0.123456789 };
    std::string a, b, c;
    ASSERT_EQ(testsupport::messageOf(generators::encodeMonoWave24(ramp, 48000.0, 7, scratch.path(), a)), "");
    ASSERT_EQ(testsupport::messageOf(generators::encodeMonoWave24(ramp, 48000.0, 7, scratch.path(), b)), "");
    ASSERT_EQ(testsupport::messageOf(generators::encodeMonoWave24(ramp, 48000.0, 8, scratch.path(), c)), "");
    EXPECT_TRUE(a == b);
    const LoadedWave w = loadWave(a);
    ASSERT_EQ(w.message, "");
    // Fatal, so that the loop below cannot index past a shorter result.
    ASSERT_EQ(w.samples.size(), ramp.size());
    for (size_t i = 0; i < ramp.size(); ++i)
        EXPECT_NEAR(w.samples[i], ramp[i], std::ldexp(1.5, -23));
    // The scratch file is gone again.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST(MonoWave, RefusesClippingAndAMissingScratchFolder)
{
    testfiles::TempFolder scratch;
    ASSERT_TRUE(scratch.ok());
    std::string bytes;
    // Both 1.5 and -2.0 lie outside the range, hence the count of 2. Just the first 18 characters
    // are compared, up to the space after \"clipped\".
    EXPECT_EQ(testsupport::messageOf(
                  generators::encodeMonoWave24({ 0.5, 1.5, -2.0 }, 44100.0, 1, scratch.path(), bytes)).substr(0, 18),
              "2 samples clipped ");
    EXPECT_EQ(testsupport::messageOf(generators::encodeMonoWave24({ 0.5 }, 44100.0, 1, scratch / "missing", bytes)),
              "Cannot create a file in " + scratch / "missing" + ".");
    // The table has 61 entries at indices 0 to 60, so 61 is the first one out of range.
    EXPECT_EQ(testsupport::messageOf(impulses::encodeImpulse(61, scratch.path(), bytes)), "No impulse at index 61.");
}
