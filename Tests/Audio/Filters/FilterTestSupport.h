#pragma once
// Support of the filter generator tests: a shared tree with the generator tags registered, a
// console that keeps the log lines, a parameter record built from name/value pairs, the
// response of a stack evaluated from its sections, and the product's generators and arrays
// loaded from their compiled fixture (Tests/Audio/Filters/data).
#include "CResourceReader.h"
#include "FilterDesignerCreators.h"
#include "TestObjectFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace lumo::filtertest {

using objtest::CaptureConsole;
using testsupport::errorLines;
using testsupport::str;

// The values of one design, in the order given.
class Values {
public:
    Values(std::initializer_list<std::pair<const char*, double>> entries)
    {
        for (const auto& [name, value] : entries) {
            names[CString(name)] = static_cast<int32_t>(values.size());
            values.push_back(value);
        }
        params.nameMap = &names;
        params.values = values.data();
        params.valueCount = static_cast<int32_t>(values.size());
    }
    Values(const Values&) = delete;
    Values& operator=(const Values&) = delete;

    CMap<CString, int32_t> names;
    std::vector<double> values;
    CAudioFilterGen::CParams params;
};

// The cascade's response at f Hz.
inline std::complex<double> response(const CAudioFilterStack& stack, double f, double fs)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * 3.141592653589793 * f / fs);
    std::complex<double> h = 1.0;
    for (int i = 0; i < stack.getCount(); ++i) {
        const CAudioFilterStackItem& s = stack[i];
        std::complex<double> num = 0.0, den = 1.0, zk = 1.0;
        for (int k = 0; k < s.numCoeffs.getCount(); ++k, zk *= z1)
            num += s.numCoeffs[k] * zk;
        zk = z1;
        for (int k = 0; k < s.denCoeffs.getCount(); ++k, zk *= z1)
            den += s.denCoeffs[k] * zk;
        h *= num / den;
    }
    return h;
}

inline double responseDB(const CAudioFilterStack& stack, double f, double fs)
{
    return 20.0 * std::log10(std::abs(response(stack, f, fs)));
}

// 200 frequencies spaced logarithmically from 10 Hz to just below half the rate.
inline std::vector<double> logFrequencies(double fs)
{
    std::vector<double> f;
    for (int i = 0; i < 200; ++i)
        f.push_back(10.0 * std::pow(0.4999 * fs / 10.0, i / 199.0));
    return f;
}

// A shared tree whose root takes the generators, with the creators of their tags.
class FilterTreeTest : public ::testing::Test {
protected:
    static CObjectHandlers& handlers()
    {
        static CObjectHandlers h;
        return h;
    }

    void SetUp() override
    {
        CObject::registerHandlers(CObject::DefHandlers);
        CObject::registerHandlers(handlers());
        CObject::Creators[CString("core:object")] = CObject::CObjectCreator{&CObject::create, &handlers()};
        registered.push_back("core:object");
        for (const auto& [tag, create] : FilterDesignerCreators) {
            CObject::Creators[CString(tag)] = CObject::CObjectCreator{create, &handlers()};
            registered.push_back(tag);
        }
        shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        CConsole::Console = &console;
    }

    void TearDown() override
    {
        CObject::SharedObject = nullptr;
        for (const char* tag : registered)
            CObject::Creators.erase(CString(tag));
        CConsole::Console = nullptr;
    }

    // A child made by tag with its attributes, not yet initialised.
    using Attrs = std::vector<std::pair<const char*, const char*>>;

    template <class T = CObject>
    T* add(CObject* parent, const char* tag, const char* name, const Attrs& attrs = {})
    {
        CObject* child = nullptr;
        EXPECT_EQ(parent->addChild(child, CString(tag), CString(name), false), 0);
        for (const auto& [key, value] : attrs)
            child->setAttribute(CString(key), CString(value), false);
        return dynamic_cast<T*>(child);
    }

    // A generator made and initialised; its init must succeed.
    template <class T>
    T* make(const char* tag, const Attrs& attrs)
    {
        static int serial = 0;
        const std::string name = "gen" + std::to_string(++serial);
        T* gen = add<T>(shared, tag, name.c_str(), attrs);
        const std::vector<std::string> lines = errorLines(gen->init());
        EXPECT_TRUE(lines.empty()) << lines.front();
        return gen;
    }

    CObject* shared = nullptr;
    CaptureConsole console;
    std::vector<const char*> registered;
};

} // namespace lumo::filtertest

extern "C" const unsigned char lumo_test_description_filters[];
extern "C" const size_t lumo_test_description_filters_size;

namespace lumo::filtertest {

// The shared tree holding the product's generators under "audio.flt" and its two arrays,
// "audio.fltarray.std" and "audio.drvfilters".
class ProductFiltersTest : public FilterTreeTest {
protected:
    void SetUp() override
    {
        FilterTreeTest::SetUp();
        CResourceReader::addMemoryResource(CString("filters.xml"), lumo_test_description_filters,
                                           static_cast<int>(lumo_test_description_filters_size));
        const std::vector<std::string> lines = errorLines(shared->loadXMLData(CString("filters.xml"), true));
        EXPECT_TRUE(lines.empty()) << lines.front();
    }
    void TearDown() override
    {
        CResourceReader::MemoryResList.erase(CString("filters.xml"));
        FilterTreeTest::TearDown();
    }

    template <class T>
    T* find(const char* name) const
    {
        return dynamic_cast<T*>(shared->findObject(CString(name)));
    }
    const CAudioFilterGen* generator(const char* name) const { return find<CAudioFilterGen>(name); }
};

} // namespace lumo::filtertest
