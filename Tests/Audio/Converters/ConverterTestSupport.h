/*
 * Builds a working set of value converters in a test's shared object tree and gives tests the
 * means to add more and to describe ranges. SetUp fills two handler tables, publishes creators
 * that point at them in the static CObject::Creators, and then makes the converters as children of
 * one folder. Tests fill a CAudioParamInfo through range and pass it with a call, since a
 * converter takes its bounds from that description. TearDown takes the tags out of the registry
 * again before the base fixture is torn down, because the registry outlives the fixture's tables.
 */
#pragma once
// The product's converters under "audio.paramcvt" of a test shared tree, made from their tags
// with the product's attributes, and one-component descriptions of a given range to convert
// through.
#include "CAudioParamConverterBW.h"
#include "CAudioParamConverterEnum.h"
#include "CAudioParamConverterFreq.h"
#include "CAudioParamConverterGain.h"
#include "CAudioParamConverterPercent.h"
#include "CAudioParamConverterRatio.h"
#include "CAudioParamConverterReal.h"
#include "CAudioParamConverterText.h"
#include "CAudioParamConverterTime.h"
#include "ParamTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace lumo::paramtest {

using Attrs = std::initializer_list<std::pair<const char*, const char*>>;
using Names = std::vector<std::string>;

inline Names names(const CStructArray<CString, 32>& list)
{
    Names out;
    for (int i = 0; i < list.getCount(); ++i)
        out.push_back(str(list[i]));
    return out;
}

class ConverterTest : public ParamModelTest {
protected:
    struct Tag {
        const char* tag;
        CObject* (*create)();
        // Chooses enumHandlers instead of baseHandlers at registration; in the table below only
        // the enumeration converter sets it.
        bool ownHandlers;
    };
    // SetUp and TearDown both walk this table, so a tag added here is registered and removed
    // without a second list to keep in step.
    static constexpr Tag Tags[] = {
        { "audio:cvt-bw", &CAudioParamConverterBW::create, false },
        { "audio:cvt-enum", &CAudioParamConverterEnum::create, true },
        { "audio:cvt-freq", &CAudioParamConverterFreq::create, false },
        { "audio:cvt-gain", &CAudioParamConverterGain::create, false },
        { "audio:cvt-percent", &CAudioParamConverterPercent::create, false },
        { "audio:cvt-ratio", &CAudioParamConverterRatio::create, false },
        { "audio:cvt-real", &CAudioParamConverterReal::create, false },
        { "audio:cvt-text", &CAudioParamConverterText::create, false },
        { "audio:cvt-time", &CAudioParamConverterTime::create, false },
    };

    void SetUp() override
    {
        ParamModelTest::SetUp();
        // The tables are filled before the loop below publishes their addresses, so an object
        // created from a tag finds its handlers in place.
        CAudioParamConverter::registerHandlers(baseHandlers);
        CAudioParamConverterEnum::registerHandlers(enumHandlers);
        for (const Tag& t : Tags)
            CObject::Creators[CString(t.tag)] =
                CObject::CObjectCreator{ t.create, t.ownHandlers ? &enumHandlers : &baseHandlers };
        folder = CObject::SharedObject->findObject(CString("audio.paramcvt"));
        // The product's ten, as its shared description sets them.
        gain = make<CAudioParamConverterGain>("audio:cvt-gain", "gain",
            { { "label", "dB" }, { "scale-power", "1.0" }, { "scale-threshold", "-1.0" }, { "decimals", "1" } });
        // Power 1.0 leaves the logarithmic travel unbent and threshold -1.0 leaves it without a
        // split, so positions follow one logarithmic curve from lo to hi.
        freq = make<CAudioParamConverterFreq>("audio:cvt-freq", "freq",
            { { "label", "Hz" }, { "scale-power", "1.0" }, { "scale-threshold", "-1.0" } });
        bw = make<CAudioParamConverterBW>("audio:cvt-bw", "bw", { { "label", "Oct" } });
        ratio = make<CAudioParamConverterRatio>("audio:cvt-ratio", "ratio", { { "decimals", "2" } });
        real = make<CAudioParamConverterReal>("audio:cvt-real", "real", { { "decimals", "2" } });
        percent = make<CAudioParamConverterPercent>("audio:cvt-percent", "percent", { { "label", "%" } });
        // The scale is the real value of one shown unit: with 0.001 a value of 0.0123 is shown as
        // 12.3 and a typed 50 is read as 0.05.
        time = make<CAudioParamConverterTime>("audio:cvt-time", "time",
            { { "label", "ms" }, { "is-log", "false" }, { "scale", "0.001" }, { "is-exact", "false" },
              { "is-precise", "false" } });
        // This one has no names of its own, so it depends on the description's state names and
        // shows plain numbers where there are none; the next one brings Off and On itself.
        enumeration = make<CAudioParamConverterEnum>("audio:cvt-enum", "enum", { { "is-discrete", "true" } });
        enable = make<CAudioParamConverterEnum>("audio:cvt-enum", "enum-enable",
            { { "is-discrete", "true" }, { "state-names", "Off;On" } });
        text = make<CAudioParamConverterText>("audio:cvt-text", "text", { { "is-discrete", "true" } });
    }

    void TearDown() override
    {
        // The registered entries hold the addresses of baseHandlers and enumHandlers, which die
        // with this fixture object. Left in the static registry, they would dangle in the next
        // test.
        for (const Tag& t : Tags)
            CObject::Creators.erase(CString(t.tag));
        ParamModelTest::TearDown();
    }

    // A converter made under "audio.paramcvt" through every phase; the error of the first
    // failing one.
    long makeConverter(CObject*& out, const char* tag, const char* name, Attrs attrs)
    {
        return makeChild(out, folder, tag, name, attrs);
    }

    template <class T>
    T* make(const char* tag, const char* name, Attrs attrs)
    {
        CObject* made = nullptr;
        // The checks are non-fatal because googletest's ASSERT macros need a function that returns
        // void. After a failure the result can be null, so a caller has to check the pointer
        // before using it.
        EXPECT_EQ(firstLine(makeConverter(made, tag, name, attrs)), "") << name;
        T* typed = dynamic_cast<T*>(made);
        EXPECT_NE(typed, nullptr) << name;
        return typed;
    }

    // The power attribute that bends a converter's travel, read by init: a power at or below 0 is
    // refused with the attribute's message from the converter's source file, an unreadable one
    // means no bend, others are read. The converter takes one other attribute beside it.
    template <class T>
    void expectCurvePowerRead(const char* tag, std::pair<const char*, const char*> other, const char* attribute,
                              const char* sourceFile, double (T::*power)() const)
    {
        struct Case {
            const char* power;
            bool refused;
            double read;
        };
        // The unreadable 'steep' falls back to 1.0, the power of an unbent travel, whereas 0 and
        // -2 are readable numbers outside the accepted range and have to fail.
        const Case cases[] = { { "0", true, 0 }, { "-2", true, 0 }, { "0.5", false, 0.5 }, { "steep", false, 1.0 } };
        int n = 0;
        for (const Case& c : cases) {
            // The running number keeps the names apart, as in centre-power0 and centre-power1,
            // because the cases all become children of the same folder.
            const std::string name = std::string(attribute) + std::to_string(n++);
            SCOPED_TRACE(name + " = " + c.power);
            CObject* made = nullptr;
            const std::vector<std::string> lines =
                streamtest::allLines(makeConverter(made, tag, name.c_str(), { other, { attribute, c.power } }));
            if (!c.refused) {
                EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines[0]);
                const auto* accepted = dynamic_cast<const T*>(made);
                ASSERT_NE(accepted, nullptr);
                EXPECT_EQ((accepted->*power)(), c.read);
                continue;
            }
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[0], std::string("Invalid '") + attribute + "' attribute value " + c.power + " specified.");
            // rfind with start position 0 can match only at the beginning, so this is a
            // starts-with test; the rest of the line is not compared.
            EXPECT_EQ(lines[1].rfind(std::string(sourceFile) + "( ", 0), 0u) << lines[1];
        }
    }

    // A one-component description of that range, with the state names given.
    static void range(CAudioParamInfo& info, double lo, double hi, std::vector<std::pair<const char*, const char*>> states = {})
    {
        // Clearing first lets one description serve case after case; otherwise component 0 would
        // keep the bounds of the first call. lo may lie above hi, which describes a falling range.
        info.minValues.clear();
        info.maxValues.clear();
        info.minValues.add(lo);
        info.maxValues.add(hi);
        info.stateNames.clear();
        info.stateShortNames.clear();
        // Names and short names are added in pairs, so one index means the same state in both
        // lists.
        for (const auto& [name, shortName] : states) {
            info.stateNames.add(CString(name));
            info.stateShortNames.add(CString(shortName));
        }
    }

    CObjectHandlers baseHandlers;
    CObjectHandlers enumHandlers;
    CObject* folder = nullptr;
    CAudioParamConverterGain* gain = nullptr;
    CAudioParamConverterFreq* freq = nullptr;
    CAudioParamConverterBW* bw = nullptr;
    CAudioParamConverterRatio* ratio = nullptr;
    CAudioParamConverterReal* real = nullptr;
    CAudioParamConverterPercent* percent = nullptr;
    CAudioParamConverterTime* time = nullptr;
    CAudioParamConverterEnum* enumeration = nullptr;
    CAudioParamConverterEnum* enable = nullptr;
    CAudioParamConverterText* text = nullptr;
};

} // namespace lumo::paramtest
