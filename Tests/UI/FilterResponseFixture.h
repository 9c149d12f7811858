#pragma once
// The filter-response evaluator wired as the product's editor wires it: the product's filter
// generators and "drvfilters" array in the shared tree, the equalizer's five band parameters on
// the real engine side (five bands by default, all "Off"), bridges to them under "ui", the
// sample-rate monitor, and the evaluator "ui.filter-response" with its five handles. Band values
// change as engine records reaching the bridges; the rate changes as the engine reports it.
//
// The reference response is the product of the sections' transfer functions in long double.
#include "CFilterResponse.h"
#include "CResourceReader.h"
#include "Filters/FilterTestSupport.h"
#include "ParamLayerObjectsFixture.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <string>
#include <vector>

extern "C" const unsigned char lumo_test_description_eqfilters[];
extern "C" const size_t lumo_test_description_eqfilters_size;

namespace lumo::bridgetest {

// The response of the cascade at angle omega (radians per sample), in long double.
inline std::complex<long double> referenceResponse(const CAudioFilterStack& stack, long double omega)
{
    const std::complex<long double> z1 = std::polar(1.0L, -omega);
    std::complex<long double> h = 1.0L;
    for (int i = 0; i < stack.getCount(); ++i) {
        const CAudioFilterStackItem& s = stack[i];
        std::complex<long double> num = 0.0L, den = 1.0L, zk = 1.0L;
        for (int k = 0; k < s.numCoeffs.getCount(); ++k, zk *= z1)
            num += static_cast<long double>(s.numCoeffs[k]) * zk;
        zk = z1;
        for (int k = 0; k < s.denCoeffs.getCount(); ++k, zk *= z1)
            den += static_cast<long double>(s.denCoeffs[k]) * zk;
        h *= num / den;
    }
    return h;
}

inline long double referenceDB(const CAudioFilterStack& stack, long double omega)
{
    return 10.0L * std::log10(std::norm(referenceResponse(stack, omega)));
}

class FilterResponseTest : public ParamLayerObjectsTest {
protected:
    static CObjectHandlers& responseHandlers(int which)
    {
        static CObjectHandlers tables[2];
        return tables[which];
    }

    void SetUp() override
    {
        ParamLayerObjectsTest::SetUp();
        CFilterResponse::registerHandlers(responseHandlers(0));
        CObject::registerHandlers(responseHandlers(1));
        creator(CFilterResponse::Tag, &CFilterResponse::create, &responseHandlers(0));
        for (const auto& [tag, create] : filtertest::FilterDesignerCreators)
            creator(tag, create, &responseHandlers(1));
        describe(bandCountInfo, 1, 0, 0.0, 32.0, "5");
        describe(modeInfo5, 1, 0, 0.0, 10.0, "0,0,0,0,0");
        describe(freqInfo, 1, 0, 20.0, 16000.0, "31.25,125,500,2000,8000");
        // The designers take the gain as a factor, the real value of the product's gain converter.
        describe(gainInfo5, 1, 0, 0.17, 5.7, "1,1,1,1,1");
        describe(bwInfo, 1, 0, 0.01, 7.0, "2,2,2,2,2");
        defined(BandCount, bandCountInfo);
        defined(EqMode, modeInfo5);
        defined(Freq, freqInfo);
        defined(EqGain, gainInfo5);
        defined(Bw, bwInfo);

        setRate(44100.0);
        freqBridge = bridge("eq-freq-bridge", Freq);
        gainBridge = bridge("eq-gain-bridge", EqGain);
        bwBridge = bridge("eq-bw-bridge", Bw);
        modeBridge = bridge("eq-mode-bridge", EqMode);
        countBridge = bridge("eq-band-count-bridge", BandCount);
        monitor = dynamic_cast<CSampleRateMonitor*>(addInitialised(
            ui, CSampleRateMonitor::Tag, "sample-rate-monitor", { { "interface-client", "ui.interface-client" } }));
        ASSERT_NE(monitor, nullptr);

        // The generators' description has its own "audio" folder, which the engine fixture's shared
        // tree already names: it becomes the shared tree of the editor's lookups from here on,
        // the engine side having resolved its own shared objects.
        CResourceReader::addMemoryResource(CString("eqfilters.xml"), lumo_test_description_eqfilters,
                                           static_cast<int>(lumo_test_description_eqfilters_size));
        engineShared = CObject::SharedObject.detach();
        filterShared = new CObject;
        filterShared->initRoot(nullptr);
        CObject::SharedObject = filterShared;
        ASSERT_EQ(firstLine(filterShared->loadXMLData(CString("eqfilters.xml"), true)), "");
        drvfilters = dynamic_cast<CAudioFilterGenArray*>(filterShared->findObject(CString("audio.drvfilters")));
        ASSERT_NE(drvfilters, nullptr);
        ASSERT_EQ(drvfilters->getRowCount(), 11);
        console.take();
    }

    void TearDown() override
    {
        if (engineShared != nullptr) {
            filterSharedKeeper = CObject::SharedObject.detach();
            CObject::SharedObject = engineShared;
        }
        base->setDataProvider(nullptr);
        ParamLayerObjectsTest::TearDown();
        filterSharedKeeper.reset();
        CResourceReader::MemoryResList.erase(CString("eqfilters.xml"));
        for (const char* tag : { CFilterResponse::Tag, "audio:fltgen-array", "audio:fltgen-array-item",
                                 "audio:fltgen-bypass", "audio:fltgen-lphp1", "audio:fltgen-magnus", "audio:fltgen-rbj",
                                 "audio:fltgen-serial", "audio:fltgen-serial-item" })
            CObject::Creators.erase(CString(tag));
    }

    // The engine reports a new rate; the client, the monitor and the evaluator follow.
    void setRate(double rate)
    {
        provider.rate = rate;
        base->setDataProvider(&provider);
        client->requestSampleRate();
        drain();
    }

    // The evaluator as the product describes it, with its five handles in the product's order.
    CFilterResponse* makeResponse(const char* name = "filter-response", const char* splines = "",
                                  const char* monitorPath = "^sample-rate-monitor")
    {
        auto* response = dynamic_cast<CFilterResponse*>(addInitialised(
            ui, CFilterResponse::Tag, name,
            { { "combo-mode", "sum" }, { "combo-mode-peak", "max" }, { "filter-count", "1" },
              { "inactive-timeout", "0.250" }, { "spline-filters", splines }, { "use-channel-routing", "false" },
              { "gen-array", "shared::audio.drvfilters" }, { "gen-array-points", "" },
              { "sample-rate-monitor", monitorPath } }));
        if (response == nullptr)
            return nullptr;
        freqParam = handle(response, "freq-param", { { "bridge", "ui.eq-freq-bridge" }, { "genname", "freq" }, { "is-spline", "false" } });
        gainParam = handle(response, "gain-param", { { "bridge", "ui.eq-gain-bridge" }, { "genname", "gain" }, { "is-spline", "false" } });
        bwParam = handle(response, "bw-param", { { "bridge", "ui.eq-bw-bridge" }, { "genname", "bw" }, { "is-spline", "false" } });
        countParam = handle(response, "filter-count-param", { { "bridge", "ui.eq-band-count-bridge" } });
        typeParam = handle(response, "filter-type-param", { { "bridge", "ui.eq-mode-bridge" } });
        return response;
    }

    // Band values as engine records (group 0).
    void setBand(int band, double type, double freq, double gain, double bw)
    {
        modeBridge->onParamChange(change(modeInfo5.storageInfo, 0, band, { type }));
        freqBridge->onParamChange(change(freqInfo.storageInfo, 0, band, { freq }));
        gainBridge->onParamChange(change(gainInfo5.storageInfo, 0, band, { gain }));
        bwBridge->onParamChange(change(bwInfo.storageInfo, 0, band, { bw }));
    }
    void setBandCount(double count)
    {
        countBridge->onParamChange(change(bandCountInfo.storageInfo, 0, 0, { count }));
    }

    // The sections row type designs for these values at rate fs.
    void design(CAudioFilterStack& stack, int type, double freq, double gain, double bw, double fs)
    {
        filtertest::Values values{ { "freq", freq }, { "gain", gain }, { "bw", bw } };
        drvfilters->getFilterGenerator(type)->generate(stack, fs, values.params, nullptr);
    }

    static std::vector<double> values(const CBuffer<double, 48>* buffer)
    {
        std::vector<double> out;
        if (buffer != nullptr)
            out.assign(buffer->getPtr(), buffer->getPtr() + buffer->getCapacity());
        return out;
    }

    static constexpr const char* BandCount = "plugin.modMain.eq-params.band-count";
    static constexpr const char* EqMode = "plugin.modMain.eq-params.mode";
    static constexpr const char* Freq = "plugin.modMain.eq-params.freq";
    static constexpr const char* EqGain = "plugin.modMain.eq-params.gain";
    static constexpr const char* Bw = "plugin.modMain.eq-params.bw";

    RecordingProvider provider;
    CObject* engineShared = nullptr;
    CObject* filterShared = nullptr;
    CObjectKeeper<CObject*> filterSharedKeeper;
    CAudioFilterGenArray* drvfilters = nullptr;
    CAudioParamInfo bandCountInfo, modeInfo5, freqInfo, gainInfo5, bwInfo;
    CParamBridge *freqBridge = nullptr, *gainBridge = nullptr, *bwBridge = nullptr, *modeBridge = nullptr,
                 *countBridge = nullptr;
    CSampleRateMonitor* monitor = nullptr;
    CUIParam *freqParam = nullptr, *gainParam = nullptr, *bwParam = nullptr, *countParam = nullptr,
             *typeParam = nullptr;
};

} // namespace lumo::bridgetest
