#pragma once
// The IIR filter stage node in the module harness: the product's generators, arrays and filter
// node definitions (Tests/Audio/Processes/data/filterdefs.xml, under "fmods"), one mono node
// built per case with its slot values set beforehand, and the least-squares amplitude of a
// steady sine in what it gave.
#include "ModuleHarness.h"

#include "CAudioParamConverterGain.h"
#include "CAudioParamFilterInvertDef.h"
#include "CModFilterIIR.h"
#include "CModFilterIIRDef.h"
#include "Filters/FilterDesignerCreators.h"

#include <cmath>
#include <string>
#include <vector>

extern "C" const unsigned char lumo_test_description_filterdefs[];
extern "C" const size_t lumo_test_description_filterdefs_size;

namespace lumo::moduletest {

class ModFilterIIRTest : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        const auto add = [this](const char* tag, CObject* (*create)()) {
            CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, &CObject::DefHandlers };
            moduleTags.push_back(tag);
        };
        for (const auto& [tag, create] : filtertest::FilterDesignerCreators)
            add(tag, create);
        add("audio:modFilterIIR", &CModFilterIIR_create);
        add(InvertTag, &CAudioParamFilterInvertDef::create);
        CAudioParamConverter::registerHandlers(gainHandlers);
        CObject::Creators[CString("audio:cvt-gain")] =
            CObject::CObjectCreator{ &CAudioParamConverterGain::create, &gainHandlers };
        moduleTags.push_back("audio:cvt-gain");
        CResourceReader::addMemoryResource(CString("filterdefs.xml"), lumo_test_description_filterdefs,
                                           static_cast<int>(lumo_test_description_filterdefs_size));
        ASSERT_EQ(firstLine(CObject::SharedObject->loadXMLData(CString("filterdefs.xml"), true)), "");
    }
    void TearDown() override
    {
        CResourceReader::MemoryResList.erase(CString("filterdefs.xml"));
        ModuleTest::TearDown();
    }

    const CAudioProcessDefBase* filterDef(const char* name) const
    {
        return dynamic_cast<const CAudioProcessDefBase*>(
            CObject::SharedObject->findObject(CString("fmods.") + CString(name)));
    }

    // A mono filter node of definition def with its slot values set before the graph is built.
    CModuleGraph& build(const char* def, double type, double freq, double gain, double bw, double rate = 48000.0)
    {
        prefix = "plugin.f" + std::to_string(graphs.size());
        node = makeModuleOf(prefix.c_str(), filterDef(def));
        const char* typeName = std::string(def) == "drv" ? ".mode" : ".index";
        setParam((prefix + typeName).c_str(), type);
        setParam((prefix + ".freq").c_str(), freq);
        setParam((prefix + ".gain").c_str(), gain);
        setParam((prefix + ".bw").c_str(), bw);
        return graphOf(node, { descriptor(0, 0, 0) }, {}, 4, rate);
    }
    void set(const char* slot, double value) { setParam((prefix + "." + slot).c_str(), value); }
    CModFilterIIRModule* module() { return moduleOf<CModFilterIIRModule>(node, 0); }

    static constexpr const char* InvertTag = "audio:param-filter-invert";
    CObjectHandlers gainHandlers;
    std::string prefix;
    CAudioProcessBase* node = nullptr;
};

// The amplitude of the sine of angular frequency w that fits y[from..] best (least squares).
inline double fittedAmplitude(const std::vector<double>& y, size_t from, double w)
{
    long double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t t = from; t < y.size(); ++t) {
        const long double sv = std::sin(w * t), cv = std::cos(w * t);
        ss += sv * sv;
        cc += cv * cv;
        sc += sv * cv;
        ys += y[t] * sv;
        yc += y[t] * cv;
    }
    const long double det = ss * cc - sc * sc;
    const long double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    return static_cast<double>(std::sqrt(a * a + b * b));
}

} // namespace lumo::moduletest
