// The tapers between a parameter's real values and the host's normalised 0 .. 1.
#include "BinaryTaper.h"
#include "HostTypes.h"
#include "LinearTaper.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumo;

// Both tables use exact comparison, since the expected results have exact binary forms. Each value
// is also put through a clone, which must convert just like its source.
TEST(ParameterTapers, LinearAndBinaryBothWays)
{
    const LinearTaper unit(0.0f, 1.0f);
    const LinearTaper wide(-12.0f, 12.0f);
    // A range of zero width would divide by zero. Every real value gives 0 here, and every
    // normalised value gives 3.
    const LinearTaper flat(3.0f, 3.0f);
    const BinaryTaper binary;
    struct ToNormalized {
        const ParameterTaper* taper;
        float real;
        double normalized;
    };
    // For wide, -6 lies at (-6 + 12) / 24 = 0.25. Values outside the range stop at its ends, and
    // NaN counts as the lower end. The binary taper takes any non-zero number as on, even -1, but
    // NaN as off.
    const ToNormalized toNormalized[] = {
        {&unit, 0.25f, 0.25},  {&unit, -1.0f, 0.0},   {&unit, 2.0f, 1.0},      {&unit, NAN, 0.0},
        {&unit, INFINITY, 1.0}, {&wide, 0.0f, 0.5},   {&wide, -6.0f, 0.25},    {&wide, 12.0f, 1.0},
        {&flat, 3.0f, 0.0},    {&flat, 9.0f, 0.0},    {&binary, 0.0f, 0.0},    {&binary, 0.3f, 1.0},
        {&binary, -1.0f, 1.0}, {&binary, NAN, 0.0},
    };
    for (const ToNormalized& c : toNormalized) {
        SCOPED_TRACE(std::string(c.taper->Name()) + " " + std::to_string(c.real));
        EXPECT_EQ(c.taper->GetNormalizedValue(c.real), c.normalized);
        EXPECT_EQ(c.taper->Clone()->GetNormalizedValue(c.real), c.normalized);
    }
    struct ToReal {
        const ParameterTaper* taper;
        double normalized;
        float real;
    };
    // The binary taper switches at 0.5 inclusive: 0.49 is still off.
    const ToReal toReal[] = {
        {&unit, 0.5, 0.5f},     {&unit, -0.1, 0.0f},   {&unit, 1.5, 1.0f},     {&unit, NAN, 0.0f},
        {&wide, 0.25, -6.0f},   {&wide, 1.0, 12.0f},   {&flat, 0.7, 3.0f},     {&binary, 0.49, 0.0f},
        {&binary, 0.5, 1.0f},   {&binary, 1.0, 1.0f},  {&binary, NAN, 0.0f},
    };
    for (const ToReal& c : toReal) {
        SCOPED_TRACE(std::string(c.taper->Name()) + " " + std::to_string(c.normalized));
        EXPECT_EQ(c.taper->GetRealValue(c.normalized), c.real);
        EXPECT_EQ(c.taper->Clone()->GetRealValue(c.normalized), c.real);
    }
    EXPECT_STREQ(unit.Name(), "linear 0 to 1");
    EXPECT_STREQ(wide.Name(), "linear -12 to 12");
    EXPECT_STREQ(wide.Clone()->Name(), "linear -12 to 12");
    EXPECT_STREQ(binary.Name(), "binary");
}

TEST(HostTypes, CodesAndStemFormats)
{
    // The first character becomes the highest byte: Q, L, w, s are 0x51, 0x4C, 0x77, 0x73.
    EXPECT_EQ(hostTypeId("QLws"), 0x514C7773u);
    // Where char is signed, 0xFF is negative. It has to be widened as an unsigned byte, or its
    // sign bits would spill over the others.
    EXPECT_EQ(hostTypeId("\xFF\x01\x02\x03"), 0xFF010203u);
    EXPECT_EQ(hostStemChannelCount(StemFormatMono), 1);
    EXPECT_EQ(hostStemChannelCount(StemFormatStereo), 2);
    EXPECT_EQ(hostStemChannelCount(0x000C0008), 8);
}
