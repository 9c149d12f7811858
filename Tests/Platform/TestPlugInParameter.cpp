// Plug-in parameters and their manager: values from both sides, the sink, display texts.
#include "LinearTaper.h"
#include "PlugInParameterManager.h"
#include "PlugInTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumo;
using Calls = std::vector<std::string>;

namespace {

// Shows real values as percent; reads "N%".
class PercentDisplay : public ParameterDisplayDelegate {
public:
    // The display holds no state, so a newly made one serves as an exact clone.
    std::unique_ptr<ParameterDisplayDelegate> Clone() const override { return std::make_unique<PercentDisplay>(); }
    // Rounds to the nearest whole percent before the cast, which alone would cut towards zero. A
    // value of 0.5 becomes 50.0, then 50, then "50%".
    bool ValueToString(float value, std::string* text) const override
    {
        *text = std::to_string(static_cast<int>(std::lround(value * 100.0f))) + "%";
        return true;
    }
    // Cuts the full text to at most maxLength characters, so 1.0 with a limit of 2 gives "100%"
    // and then "10". A limit of 0 would leave an empty text here, so a caller that means "no
    // limit" by 0 has to use the other overload.
    bool ValueToString(float value, int32_t maxLength, std::string* text) const override
    {
        ValueToString(value, text);
        text->resize(std::min(text->size(), static_cast<size_t>(maxLength)));
        return true;
    }
    // Accepts a text only when it ends in a percent sign and leaves the output alone otherwise.
    // "25%" loses its last character, reads as 25 and is stored as 0.25.
    bool StringToValue(const std::string& text, float* value) const override
    {
        if (text.empty() || text.back() != '%')
            return false;
        *value = std::stof(text.substr(0, text.size() - 1)) / 100.0f;
        return true;
    }
};

// Builds a parameter named after its identifier, "Drive" becoming "Drive name". With null as the
// fourth argument the parameter reports the taper "linear 0 to 1", and a null display leaves it to
// its own number texts.
std::unique_ptr<PlugInParameter> makeParameter(const char* id, float defaultValue,
                                               std::unique_ptr<ParameterDisplayDelegate> display = nullptr)
{
    return std::make_unique<PlugInParameter>(id, std::string(id) + " name", defaultValue, nullptr, std::move(display),
                                             true);
}

} // namespace

TEST(PlugInParameter, ValuesFromThePlugInReachTheSinkAndFromTheHostDoNot)
{
    // Declared ahead of the manager, so it is destroyed after it and outlives the sink pointer the
    // manager is given.
    test::RecordingHost host;
    PlugInParameterManager manager;
    ASSERT_EQ(manager.AddParameter(makeParameter("Drive", 0.25f)), 0);
    // This reference is used again after a second parameter has been added, so adding must not
    // move the parameters already held.
    PlugInParameter& drive = *manager.GetParameter(0);
    EXPECT_EQ(drive.GetNormalizedDefaultValue(), 0.25);
    EXPECT_STREQ(drive.TaperName(), "linear 0 to 1");
    // Without a sink nothing is reported, but the value is kept.
    drive.SetNormalizedValue(0.5);
    EXPECT_EQ(drive.GetNormalizedValue(), 0.5);
    manager.SetSink(&host);

    // One write and its expected outcome. The steps share one parameter, so their order matters:
    // "nan ignored" expects 0.0 only because "clamped low" left that value behind.
    struct Step {
        const char* name;
        bool fromHost;
        double value;
        double after;
        Calls calls;
    };
    const Step steps[] = {
        {"plug-in value", false, 0.75, 0.75, {"set Drive 0.750000"}},
        {"clamped high", false, 3.0, 1.0, {"set Drive 1.000000"}},
        {"clamped low", false, -3.0, 0.0, {"set Drive 0.000000"}},
        {"nan ignored", false, NAN, 0.0, {}},
        {"infinity ignored", false, -INFINITY, 0.0, {}},
        {"host value", true, 0.4, 0.4, {}},
        {"host value clamped", true, 1.2, 1.0, {}},
        {"host nan ignored", true, NAN, 1.0, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        host.calls.clear();
        // A host update answers whether the value was usable, not whether it was stored as given:
        // 1.2 is accepted and kept as 1.0, while NaN is refused and the earlier value stays.
        if (step.fromHost)
            EXPECT_EQ(drive.UpdateNormalizedValue(step.value), std::isfinite(step.value));
        else
            drive.SetNormalizedValue(step.value);
        EXPECT_EQ(drive.GetNormalizedValue(), step.after);
        EXPECT_EQ(host.calls, step.calls);
    }
    host.calls.clear();
    drive.Touch();
    drive.SetNormalizedValue(0.5);
    drive.Release();
    EXPECT_EQ(host.calls, (Calls{"touch Drive", "set Drive 0.500000", "release Drive"}));
    // A parameter added later reports to the same sink; after the sink goes, nothing does.
    ASSERT_EQ(manager.AddParameter(makeParameter("Tone", 0.0f)), 0);
    host.calls.clear();
    manager.GetParameterByID("Tone")->Touch();
    manager.SetSink(nullptr);
    drive.Touch();
    EXPECT_EQ(host.calls, Calls{"touch Tone"});
}

TEST(PlugInParameter, DisplayTexts)
{
    const auto plain = makeParameter("Plain", 0.0f);
    const auto percent = makeParameter("Percent", 0.0f, std::make_unique<PercentDisplay>());
    struct ToText {
        const PlugInParameter* parameter;
        double value;
        int32_t maxLength;
        const char* text;
    };
    // A limit of 0 means the whole text and a positive one cuts it, so 0.125 reads "0.125" or, at
    // three characters, "0.1". The value 5.0 is clamped before it is turned into text and reads
    // "1".
    const ToText toText[] = {
        {plain.get(), 0.125, 0, "0.125"}, {plain.get(), 0.125, 3, "0.1"}, {plain.get(), 5.0, 0, "1"},
        {percent.get(), 0.5, 0, "50%"},   {percent.get(), 1.0, 2, "10"},
    };
    for (const ToText& c : toText) {
        std::string text;
        ASSERT_TRUE(c.parameter->GetValueString(c.value, c.maxLength, &text));
        EXPECT_EQ(text, c.text);
    }
    struct FromText {
        const PlugInParameter* parameter;
        const char* text;
        bool ok;
        double value;
    };
    // A number beyond the range is clamped, "7" giving 1.0, but a text that is not wholly a finite
    // number is refused. "0.25x" fails on its tail and "1e999" on overflow.
    const FromText fromText[] = {
        {plain.get(), "0.25", true, 0.25}, {plain.get(), "7", true, 1.0},   {plain.get(), "0.25x", false, 0},
        {plain.get(), "", false, 0},       {plain.get(), "1e999", false, 0}, {plain.get(), "nan", false, 0},
        {percent.get(), "25%", true, 0.25}, {percent.get(), "25", false, 0},
    };
    for (const FromText& c : fromText) {
        SCOPED_TRACE(c.text);
        // Lies outside the normalized range of 0 to 1, so finding it unchanged afterwards proves
        // that a refused text wrote nothing.
        double value = -1.0;
        EXPECT_EQ(c.parameter->GetValueFromString(c.text, &value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -1.0);
    }
}

TEST(PlugInParameterManager, RefusesNullAndDuplicatesAndFindsByIndexAndIdentifier)
{
    PlugInParameterManager manager;
    EXPECT_EQ(manager.AddParameter(nullptr), HostResults::Refused);
    ASSERT_EQ(manager.AddParameter(makeParameter("A", 0.0f)), 0);
    // The second addition returns 0 as well, so the result is a status and not the index of the
    // new parameter.
    ASSERT_EQ(manager.AddParameter(makeParameter("B", 0.0f)), 0);
    // The identifier alone makes a duplicate; the different default value does not help, and the
    // count stays at 2.
    EXPECT_EQ(manager.AddParameter(makeParameter("A", 1.0f)), HostResults::Refused);
    EXPECT_EQ(manager.NumParameters(), 2);
    EXPECT_STREQ(manager.GetParameter(1)->Identifier(), "B");
    EXPECT_EQ(manager.GetParameter(2), nullptr);
    EXPECT_EQ(manager.GetParameter(-1), nullptr);
    EXPECT_EQ(manager.GetParameterByID("B"), manager.GetParameter(1));
    EXPECT_EQ(manager.GetParameterByID("C"), nullptr);
    EXPECT_EQ(manager.GetParameterByID(nullptr), nullptr);
    manager.RemoveAllParameters();
    EXPECT_EQ(manager.NumParameters(), 0);
}
