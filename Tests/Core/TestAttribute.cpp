// The attribute value: storing text under its most fitting type, the conversion matrix, the
// cache of converted forms and the owner bits that survive assignment.
#include "CAttribute.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace lumo {
namespace {

// Narrows each character to char, so it suits only text whose characters fit in one. The test with
// 0x20AC compares CString objects directly for that reason.
std::string text(const CString& s)
{
    std::string out;
    for (int i = 0; i < s.getLength(); ++i)
        out += static_cast<char>(s[i]);
    return out;
}

// Forces the String type by going through assignString. With assignOptimal the text "0" would
// become an Int, and the String rows of the matrix would no longer test conversion from text.
CAttribute stringAttr(const char* value)
{
    CAttribute a;
    a.assignString(CString(value));
    return a;
}

// ---- assignOptimal ----

struct OptimalCase {
    const char* input;
    CAttribute::EType type;
};

class AttributeAssignOptimal : public ::testing::TestWithParam<OptimalCase> {};

TEST_P(AttributeAssignOptimal, StoresMostFittingType)
{
    const OptimalCase& c = GetParam();
    CAttribute a;
    a.assignOptimal(CString(c.input));
    EXPECT_EQ(a.getType(), c.type) << "input '" << c.input << "'";
    // Whatever the type, the text form gives the input back.
    EXPECT_EQ(text(a.getString()), c.input);
    // Exactly the stored type's form bit is set after the assignment.
    CAttribute b;
    // A second, fresh attribute is needed because getString() on the first one may have added
    // FlagString to its flags, which would hide whether the assignment alone set exactly one bit.
    b.assignOptimal(CString(c.input));
    // Indexed by the numeric value of EType, so the entries must stand in the order of that enum,
    // with 0 for Undef at the end. For "12" the type Int picks FlagInt.
    const unsigned char expectedForm[] = {CAttribute::FlagBool, CAttribute::FlagDouble, CAttribute::FlagInt,
                                          CAttribute::FlagString, CAttribute::FlagPointer, 0};
    EXPECT_EQ(b.getFlags() & CAttribute::ValueFlags, expectedForm[c.type]) << "input '" << c.input << "'";
}

// Text gets a narrower type only if that type can give the same text back. "012" stays a String
// because the int 12 would read back as "12", and "1.5" stays one because a double prints as
// "1.5000". 2147483648 is one above INT_MAX and stays text too. The words true and false match
// only in lower case, and empty text becomes Undef.
INSTANTIATE_TEST_SUITE_P(
    Table, AttributeAssignOptimal,
    ::testing::Values(OptimalCase{"12", CAttribute::Int}, OptimalCase{"42", CAttribute::Int},
                      OptimalCase{"0", CAttribute::Int}, OptimalCase{"-1", CAttribute::Int},
                      OptimalCase{"-2147483648", CAttribute::Int}, OptimalCase{"2147483647", CAttribute::Int},
                      OptimalCase{"2147483648", CAttribute::String}, OptimalCase{"-2147483649", CAttribute::String},
                      OptimalCase{"4294967296", CAttribute::String}, OptimalCase{"012", CAttribute::String},
                      OptimalCase{"007", CAttribute::String}, OptimalCase{"0x10", CAttribute::String},
                      OptimalCase{"0x1A", CAttribute::String}, OptimalCase{"#10", CAttribute::String},
                      OptimalCase{"$1F", CAttribute::String}, OptimalCase{"-0", CAttribute::String},
                      OptimalCase{"+5", CAttribute::String}, OptimalCase{" 1", CAttribute::String},
                      OptimalCase{"1 ", CAttribute::String}, OptimalCase{"-", CAttribute::String},
                      OptimalCase{"1.5", CAttribute::String}, OptimalCase{"", CAttribute::Undef},
                      OptimalCase{"true", CAttribute::Bool}, OptimalCase{"false", CAttribute::Bool},
                      OptimalCase{"True", CAttribute::String}, OptimalCase{"FALSE", CAttribute::String},
                      OptimalCase{"truee", CAttribute::String}));

TEST(Attribute, AssignOptimalValues)
{
    CAttribute a;
    a = "12";
    // The default passed to each read differs from the expected result, so a failed conversion
    // cannot pass by returning it.
    EXPECT_EQ(a.getInt(-1), 12);
    a = "-2147483648";
    EXPECT_EQ(a.getInt(0), INT_MIN);
    a = "true";
    EXPECT_TRUE(a.getBool(false));
    a = "false";
    EXPECT_FALSE(a.getBool(true));
    // A fractional number stays text and converts on demand.
    a = "1.5";
    EXPECT_EQ(a.getType(), CAttribute::String);
    EXPECT_DOUBLE_EQ(a.getDouble(0.0), 1.5);
    // The int read of the text 0x1A understands the prefix; its bool read is not defined.
    a = "0x1A";
    EXPECT_EQ(a.getInt(0), 26);
    // Two reads with opposite defaults, each returning its own default, prove that no bool value
    // is defined for this text.
    EXPECT_TRUE(a.getBool(true));
    EXPECT_FALSE(a.getBool(false));
}

TEST(Attribute, WideTextIsStoredAsString)
{
    CString wide;
    wchar_t* w = wide.setLengthInitWideChar(2);
    w[0] = 0x31;
    w[1] = 0x20AC;
    CAttribute a;
    a.assignOptimal(wide);
    EXPECT_EQ(a.getType(), CAttribute::String);
    // Compares the whole CString because text() would cut 0x20AC down to one char.
    EXPECT_TRUE(a.getString() == wide);
    // Digits held as 32-bit characters still make an Int.
    CString wideDigits;
    // The buffer pointer has to be fetched anew, since the earlier one belongs to the other
    // string.
    w = wideDigits.setLengthInitWideChar(2);
    w[0] = '4';
    w[1] = '2';
    a.assignOptimal(wideDigits);
    EXPECT_EQ(a.getType(), CAttribute::Int);
    EXPECT_EQ(a.getInt(0), 42);
}

// ---- The conversion matrix ----

// What a read of one form gives: not defined (the caller's default), or a value.
struct Expect {
    bool defined;
    double number; // bool as 0/1, int and double values
    // Read only in the string column when defined is true. A row there must use textValue() or
    // undefined(); value() leaves this null, and a std::string cannot be compared with a null
    // pointer.
    const char* str = nullptr;
};

Expect undefined() { return {false, 0.0, nullptr}; }
// A double holds every 32-bit int exactly, so INT_MIN and INT_MAX survive the trip through number
// and the cast back to int.
Expect value(double v) { return {true, v, nullptr}; }
Expect textValue(const char* s) { return {true, 0.0, s}; }

struct MatrixCase {
    // Shown in the trace of a failure. The test name is built from the row index instead, because
    // gtest names allow only letters, digits and underscores, and the labels contain spaces and
    // signs.
    const char* label;
    // Called four times per row, once for each kind of read, so it must leave the same value in a
    // new attribute each time.
    std::function<void(CAttribute&)> store;
    Expect asBool;
    Expect asDouble;
    Expect asInt;
    Expect asString;
};

class AttributeConversion : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(AttributeConversion, Matrix)
{
    const MatrixCase& c = GetParam();
    SCOPED_TRACE(c.label);
    {
        // Every block starts with its own attribute, so a form cached by one read cannot help or
        // spoil the next kind of read.
        CAttribute a;
        c.store(a);
        // The opposite defaults tell a real value from a fallback: a defined result is the same in
        // both reads, an undefined one follows the default. The double and int blocks use the same
        // method.
        const bool t = a.getBool(true);
        const bool f = a.getBool(false);
        if (c.asBool.defined) {
            EXPECT_EQ(t, c.asBool.number != 0);
            EXPECT_EQ(f, c.asBool.number != 0);
        } else {
            EXPECT_TRUE(t);
            EXPECT_FALSE(f);
        }
    }
    {
        CAttribute a;
        c.store(a);
        // No row stores 1e300 or -1e300, so getting one of them back can only mean that the
        // default was returned.
        const double hi = a.getDouble(1e300);
        const double lo = a.getDouble(-1e300);
        // NaN never equals itself, so a row that expects it needs isnan instead of EXPECT_EQ.
        if (c.asDouble.defined && std::isnan(c.asDouble.number)) {
            EXPECT_TRUE(std::isnan(hi));
            EXPECT_TRUE(std::isnan(lo));
        } else if (c.asDouble.defined) {
            EXPECT_EQ(hi, c.asDouble.number);
            EXPECT_EQ(lo, c.asDouble.number);
        } else {
            EXPECT_EQ(hi, 1e300);
            EXPECT_EQ(lo, -1e300);
        }
    }
    {
        CAttribute a;
        c.store(a);
        const int hi = a.getInt(123456);
        const int lo = a.getInt(-123456);
        if (c.asInt.defined) {
            EXPECT_EQ(hi, static_cast<int>(c.asInt.number));
            EXPECT_EQ(lo, static_cast<int>(c.asInt.number));
        } else {
            EXPECT_EQ(hi, 123456);
            EXPECT_EQ(lo, -123456);
        }
    }
    {
        CAttribute a;
        c.store(a);
        // Starts with other content so that the check fails if getStringConst leaves the output
        // untouched instead of writing the value or the default.
        CString out("junk");
        a.getStringConst(out, CString("<default>"));
        EXPECT_EQ(text(out), c.asString.defined ? c.asString.str : "<default>");
        // getString() takes no default and gives empty text when there is no string form, as for a
        // pointer. It comes after getStringConst because it may store the converted text in the
        // attribute.
        EXPECT_EQ(text(a.getString()), c.asString.defined ? c.asString.str : "");
    }
}

// Being at namespace scope, these constants can be used inside the captureless lambdas of the
// table below.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// Doubles round half away from zero when read as int, so 2.5 gives 3 and -2.25 gives -2, and they
// saturate at the int limits. Their text has four decimals, and -0.00004 loses its minus sign. A
// double has no bool form, and a Bool has no double form. Text "1,5" reads as 1.5, while "0x10"
// reads as int 16 but not as a double. Undef counts as defined: it reads as 0 or empty text, not
// as the default. The pointer row uses a static variable so that the stored address outlives the
// lambda.
INSTANTIATE_TEST_SUITE_P(
    Table, AttributeConversion,
    ::testing::Values(
        MatrixCase{"Bool true", [](CAttribute& a) { a.assignBool(true); }, value(1), undefined(), value(1),
                   textValue("true")},
        MatrixCase{"Bool false", [](CAttribute& a) { a.assignBool(false); }, value(0), undefined(), value(0),
                   textValue("false")},
        MatrixCase{"Double 0.5", [](CAttribute& a) { a = 0.5; }, undefined(), value(0.5), value(1),
                   textValue("0.5000")},
        MatrixCase{"Double 2.5", [](CAttribute& a) { a = 2.5; }, undefined(), value(2.5), value(3), textValue("2.5000")},
        MatrixCase{"Double -2.5", [](CAttribute& a) { a = -2.5; }, undefined(), value(-2.5), value(-3),
                   textValue("-2.5000")},
        MatrixCase{"Double -2.25", [](CAttribute& a) { a = -2.25; }, undefined(), value(-2.25), value(-2),
                   textValue("-2.2500")},
        MatrixCase{"Double 1.5", [](CAttribute& a) { a = 1.5; }, undefined(), value(1.5), value(2), textValue("1.5000")},
        MatrixCase{"Double -0.25", [](CAttribute& a) { a = -0.25; }, undefined(), value(-0.25), value(0),
                   textValue("-0.2500")},
        MatrixCase{"Double 0", [](CAttribute& a) { a = 0.0; }, undefined(), value(0), value(0), textValue("0.0000")},
        MatrixCase{"Double 0.00004", [](CAttribute& a) { a = 0.00004; }, undefined(), value(0.00004), value(0),
                   textValue("0.0000")},
        MatrixCase{"Double -0.00004", [](CAttribute& a) { a = -0.00004; }, undefined(), value(-0.00004), value(0),
                   textValue("0.0000")},
        MatrixCase{"Double 1.23456", [](CAttribute& a) { a = 1.23456; }, undefined(), value(1.23456), value(1),
                   textValue("1.2346")},
        MatrixCase{"Double 2147483647.4", [](CAttribute& a) { a = 2147483647.4; }, undefined(), value(2147483647.4),
                   value(INT_MAX), textValue("2147483647.4000")},
        // Non-finite and out-of-range doubles have defined results.
        MatrixCase{"Double NaN", [](CAttribute& a) { a = NaN; }, undefined(), {true, NaN, nullptr}, undefined(),
                   textValue("nan")},
        MatrixCase{"Double +inf", [](CAttribute& a) { a = Inf; }, undefined(), value(Inf), value(INT_MAX),
                   textValue("inf")},
        MatrixCase{"Double -inf", [](CAttribute& a) { a = -Inf; }, undefined(), value(-Inf), value(INT_MIN),
                   textValue("-inf")},
        MatrixCase{"Double 1e10", [](CAttribute& a) { a = 1e10; }, undefined(), value(1e10), value(INT_MAX),
                   textValue("10000000000.0000")},
        MatrixCase{"Double -1e10", [](CAttribute& a) { a = -1e10; }, undefined(), value(-1e10), value(INT_MIN),
                   textValue("-10000000000.0000")},
        MatrixCase{"Double 1e20", [](CAttribute& a) { a = 1e20; }, undefined(), value(1e20), value(INT_MAX),
                   textValue("100000000000000000000.0000")},
        MatrixCase{"Int 7", [](CAttribute& a) { a = 7; }, value(1), value(7), value(7), textValue("7")},
        MatrixCase{"Int 0", [](CAttribute& a) { a = 0; }, value(0), value(0), value(0), textValue("0")},
        MatrixCase{"Int -15", [](CAttribute& a) { a = -15; }, value(1), value(-15), value(-15), textValue("-15")},
        MatrixCase{"Int min", [](CAttribute& a) { a = INT_MIN; }, value(1), value(INT_MIN), value(INT_MIN),
                   textValue("-2147483648")},
        MatrixCase{"String 1", [](CAttribute& a) { a = stringAttr("1"); }, value(1), value(1), value(1),
                   textValue("1")},
        MatrixCase{"String 0", [](CAttribute& a) { a = stringAttr("0"); }, value(0), value(0), value(0),
                   textValue("0")},
        MatrixCase{"String true", [](CAttribute& a) { a = stringAttr("true"); }, value(1), undefined(), undefined(),
                   textValue("true")},
        MatrixCase{"String false", [](CAttribute& a) { a = stringAttr("false"); }, value(0), undefined(), undefined(),
                   textValue("false")},
        MatrixCase{"String True", [](CAttribute& a) { a = stringAttr("True"); }, undefined(), undefined(), undefined(),
                   textValue("True")},
        MatrixCase{"String 0x10", [](CAttribute& a) { a = stringAttr("0x10"); }, undefined(), undefined(), value(16),
                   textValue("0x10")},
        MatrixCase{"String 1.5", [](CAttribute& a) { a = stringAttr("1.5"); }, undefined(), value(1.5), undefined(),
                   textValue("1.5")},
        MatrixCase{"String 1,5", [](CAttribute& a) { a = stringAttr("1,5"); }, undefined(), value(1.5), undefined(),
                   textValue("1,5")},
        MatrixCase{"String abc", [](CAttribute& a) { a = stringAttr("abc"); }, undefined(), undefined(), undefined(),
                   textValue("abc")},
        MatrixCase{"String empty", [](CAttribute& a) { a = stringAttr(""); }, undefined(), undefined(), undefined(),
                   textValue("")},
        MatrixCase{"Pointer", [](CAttribute& a) { static int x; a.assignPointer(&x); }, undefined(), undefined(),
                   undefined(), undefined()},
        MatrixCase{"Undef", [](CAttribute&) {}, value(0), value(0), value(0), textValue("")}),
    [](const ::testing::TestParamInfo<MatrixCase>& info) { return "Case" + std::to_string(info.index); });

TEST(Attribute, HugeDoubleTextKeepsFourDecimals)
{
    CAttribute a;
    a = -1e300;
    EXPECT_EQ(a.getInt(0), INT_MIN);
    const std::string s = text(a.getString());
    // Stops the test here if the text is too short, since size() - 5 below is unsigned and would
    // wrap around.
    ASSERT_GT(s.size(), 6u);
    EXPECT_EQ(s[0], '-');
    EXPECT_EQ(s.substr(s.size() - 5), ".0000");
    // Only digits, the sign and the point may occur, which rules out exponent notation such as
    // 1e+300.
    EXPECT_EQ(s.find_first_not_of("-0123456789."), std::string::npos);
}

// ---- The cache of converted forms ----

TEST(Attribute, FailedConversionIsRetriedSuccessfulOneIsKept)
{
    CAttribute a = stringAttr("maybe");
    EXPECT_TRUE(a.getBool(true));
    // A failed read must leave the form bit clear; otherwise a later read would take the fallback
    // for a converted value.
    EXPECT_EQ(a.getFlags() & CAttribute::FlagBool, 0);
    a.assignString(CString("1"));
    EXPECT_TRUE(a.getBool(false));
    EXPECT_NE(a.getFlags() & CAttribute::FlagBool, 0);
    EXPECT_EQ(a.getInt(0), 1);
    EXPECT_DOUBLE_EQ(a.getDouble(0), 1.0);
    // After one successful read of each kind, the text "1" and its three converted forms are all
    // held at once.
    EXPECT_EQ(a.getFlags() & CAttribute::ValueFlags,
              CAttribute::FlagString | CAttribute::FlagBool | CAttribute::FlagInt | CAttribute::FlagDouble);
    // A new value drops every converted form.
    a = 5;
    EXPECT_EQ(a.getFlags() & CAttribute::ValueFlags, CAttribute::FlagInt);
    // The text must be made from the new int. A leftover from the previous value would give "1".
    EXPECT_EQ(text(a.getString()), "5");
}

TEST(Attribute, GetStringKeepsTheTextGetStringConstDoesNot)
{
    CAttribute a;
    a = 0.5;
    CString out;
    a.getStringConst(out, CString());
    EXPECT_EQ(text(out), "0.5000");
    EXPECT_EQ(a.getFlags() & CAttribute::FlagString, 0);
    // The text went only into the caller's string, so the attribute has neither the form bit nor a
    // text object of its own.
    EXPECT_EQ(a.getOwnedString(), nullptr);
    const CString& kept = a.getString();
    // The returned reference is the attribute's own text object, and a repeated call returns that
    // same object rather than a new conversion.
    EXPECT_EQ(&kept, a.getOwnedString());
    EXPECT_EQ(&a.getString(), &kept);
    a = 0.25;
    // The kept text of 0.5 must not survive the new value, so a fresh conversion is expected here.
    EXPECT_EQ(text(a.getString()), "0.2500");
}

// ---- Assignment and copying ----

TEST(Attribute, OwnerBitsSurviveEveryAssignment)
{
    auto handler = [](CObject*, CAttribute&) -> long { return 0; };
    CAttribute a;
    a.setPending(true);
    a.cacheHandler(handler);
    // These run one after another on the same attribute, so each starts from the type and cached
    // forms left by the one before. The last source has no owner bits, which must not clear those
    // of the target.
    const std::function<void(CAttribute&)> assignments[] = {
        [](CAttribute& x) { x = 1; },
        [](CAttribute& x) { x = 1.5; },
        [](CAttribute& x) { x.assignBool(true); },
        [](CAttribute& x) { x = "text"; },
        [](CAttribute& x) { x = ""; },
        [](CAttribute& x) { x.assignPointer(&x); },
        [](CAttribute& x) { x.assignValues(stringAttr("copied")); },
    };
    for (const auto& assign : assignments) {
        assign(a);
        EXPECT_TRUE(a.isPending());
        EXPECT_TRUE(a.hasCachedHandler());
        // The plus sign turns the captureless lambda into a plain function pointer, which can be
        // compared with the stored one.
        EXPECT_EQ(a.handler, +handler);
    }
}

TEST(Attribute, AssignValuesCopiesValueNotOwnerState)
{
    CAttribute source = stringAttr("alpha");
    source.setPending(true);
    source.cacheHandler([](CObject*, CAttribute&) -> long { return 1; });
    source.getBool(false); // a failed conversion caches nothing

    CAttribute target;
    target = 3;
    target.getString(); // target owns a text object that the copy reuses
    target.assignValues(source);
    EXPECT_EQ(target.getType(), CAttribute::String);
    // The pending mark and the cached handler belong to the attribute that holds them. The source
    // has both, and neither may reach the target.
    EXPECT_FALSE(target.isPending());
    EXPECT_FALSE(target.hasCachedHandler());
    EXPECT_EQ(text(target.getString()), "alpha");
    // A deep copy: changing the source leaves the target alone.
    source.assignString(CString("beta"));
    EXPECT_EQ(text(target.getString()), "alpha");
    // Each attribute must own a separate text object; a shared one would let a change in the
    // source show through in the target.
    EXPECT_NE(target.getOwnedString(), source.getOwnedString());

    // The copy constructor starts without owner bits.
    CAttribute copy(source);
    EXPECT_FALSE(copy.isPending());
    EXPECT_FALSE(copy.hasCachedHandler());
    EXPECT_EQ(text(copy.getString()), "beta");
}

TEST(Attribute, AssignValuesFromNonStringDropsConvertedText)
{
    CAttribute source;
    source = 2.5;
    // These two reads give the source a text and an int form besides its double, so the copy below
    // has both to choose from.
    source.getString();
    source.getInt(0);
    CAttribute target = stringAttr("old");
    target.assignValues(source);
    EXPECT_EQ(target.getType(), CAttribute::Double);
    // The int form travels with the double, while the converted text is left behind. FlagString
    // must also be clear because the target's former text "old" no longer matches its value.
    EXPECT_EQ(target.getFlags() & CAttribute::ValueFlags, CAttribute::FlagDouble | CAttribute::FlagInt);
    EXPECT_EQ(target.getInt(0), 3);
    EXPECT_EQ(text(target.getString()), "2.5000");

    int x = 0;
    CAttribute pointer;
    pointer.assignPointer(&x);
    target.assignValues(pointer);
    EXPECT_EQ(target.getType(), CAttribute::Pointer);
    // The address itself is copied, not the object it points to, and the copy constructor below
    // must do the same.
    EXPECT_EQ(target.getPointer(), &x);
    CAttribute copy(pointer);
    EXPECT_EQ(copy.getPointer(), &x);
}

TEST(Attribute, SelfAssignmentKeepsTheValue)
{
    CAttribute a = stringAttr("self");
    // Source and target share one text object here, so clearing the target before reading the
    // source would lose "self".
    a.assignValues(a);
    EXPECT_EQ(text(a.getString()), "self");
    // The argument refers to the attribute's own text, so it must be read completely before the
    // old value is dropped.
    a.assignOptimal(a.getString());
    EXPECT_EQ(a.getType(), CAttribute::String);
    EXPECT_EQ(text(a.getString()), "self");
    a = 12;
    // Here the argument is text converted from the int 12 and kept in the attribute. Parsing must
    // finish before that converted form is discarded, and it leads back to the Int 12.
    a.assignOptimal(a.getString());
    EXPECT_EQ(a.getType(), CAttribute::Int);
    EXPECT_EQ(a.getInt(0), 12);
}

} // namespace
} // namespace lumo
