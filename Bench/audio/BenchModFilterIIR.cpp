// The IIR filter stage module on a 512-sample block at 48 kHz, per sample, for a peaking band,
// Lo-pass 24 (two biquads) and Lo-pass 6 (one first-order section), beside a plain
// direct-form-I cascade over the very coefficients the module designed, on the same signal,
// and libsox's "equalizer" for the peaking band when libsox is installed.
//
// Rows report "ns/sample" per channel-sample; the ratio per section of the module to the plain
// cascade is read from two rows with the same name. The "change" rows time one design value
// change (the design and the update of its running section) of a peaking band and a Lo-shelf
// band as the equalizer designs them, at an ordinary band and at a narrow low band the ring
// bound widens.
#include "CAudioFilterGenArray.h"
#include "CAudioFilterLPHP1Gen.h"
#include "CAudioFilterMagnusGen.h"
#include "CAudioFilterRBJGen.h"
#include "CAudioFilterSerialGen.h"
#include "CAudioParamStorage.h"
#include "CConsole.h"
#include "CDCDAWContext.h"
#include "CModFilterIIRModule.h"
#include "ChainLiftBound.h"
#include "ModuleBenchSupport.h"

#include <benchmark/benchmark.h>
#if defined(LUMO_BENCH_HAVE_SOX)
#include <sox.h>
#endif

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace lumo;

namespace {

using bench::BlockLength;
using bench::noise;
using bench::Rate;
using bench::report;

enum class Kind { Peak, LowPass24, LowPass6, LowShelf };

// A generator of the product's kind, made under a root of its own.
class CGenerators {
public:
    CGenerators()
    {
        const std::pair<const char*, CObject* (*)()> tags[] = {
            { "audio:fltgen-lphp1", &CAudioFilterLPHP1Gen::create },
            { "audio:fltgen-magnus", &CAudioFilterMagnusGen::create },
            { "audio:fltgen-rbj", &CAudioFilterRBJGen::create },
            { "audio:fltgen-serial", &CAudioFilterSerialGen::create },
            { "audio:fltgen-serial-item", &CAudioFilterSerialGenItem::create },
            { "core:object", &CObject::create },
        };
        for (const auto& [tag, create] : tags)
            CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, &CObject::DefHandlers };
        root = new CObject;
        root->initRoot(nullptr);
        CObject::SharedObject = root;
        peak = make("audio:fltgen-magnus", "peak", { { "type", "1" } });
        lp12 = make("audio:fltgen-rbj", "lp12", { { "type", "0" }, { "is-gain-q", "true" } });
        lp6 = make("audio:fltgen-lphp1", "lp6", { { "type", "0" } });
        ls2 = make("audio:fltgen-rbj", "ls2", { { "type", "7" }, { "is-type2", "true" } });
        CObject* serial = nullptr;
        CObject::CAttributeMap none;
        if (root->addChild(serial, CString("audio:fltgen-serial"), CString("lp24"), true) == 0 && serial != nullptr) {
            for (const char* item : { "s1", "s2" }) {
                CObject::CAttributeMap attrs;
                attrs[CString("fltgen")] = CString("shared::lp12");
                attrs[CString("adjust-pow")] = CString("1.0,0.5,1.0");
                CObject* child = nullptr;
                serial->createChild(child, CString("audio:fltgen-serial-item"), CString(item), false, nullptr, &attrs);
            }
            serial->init();
            serial->initAttrs();
            serial->initChilds();
            lp24 = dynamic_cast<CAudioFilterGen*>(serial);
        }
    }
    // Made once for the whole run and kept, as the shared tree of the product is.
    static const CGenerators& get()
    {
        static const CGenerators* generators = new CGenerators;
        return *generators;
    }

    CAudioFilterGen* make(const char* tag, const char* name, std::vector<std::pair<const char*, const char*>> attrs)
    {
        CObject::CAttributeMap map;
        for (const auto& [k, v] : attrs)
            map[CString(k)] = CString(v);
        CObject* out = nullptr;
        if (long error = root->createChild(out, CString(tag), CString(name), false, nullptr, &map))
            isError(error);
        return dynamic_cast<CAudioFilterGen*>(out);
    }
    const CAudioFilterGen* of(Kind k) const
    {
        return k == Kind::Peak ? peak : k == Kind::LowPass24 ? lp24 : k == Kind::LowShelf ? ls2 : lp6;
    }

    CObject* root = nullptr;
    CAudioFilterGen* peak = nullptr;
    CAudioFilterGen* lp12 = nullptr;
    CAudioFilterGen* lp6 = nullptr;
    CAudioFilterGen* lp24 = nullptr;
    CAudioFilterGen* ls2 = nullptr;
};

// One module designed for kind, fed the same block every call.
struct CBenchModule {
    // The band's frequency (Hz), linear gain and bandwidth (octaves).
    explicit CBenchModule(Kind kind, double f = 1000.0, double gain = 2.0, double bw = 1.0)
    {
        module.dspContext = &context;
        module.blockManager = context.getBlockManager(0);
        module.sampleRate = Rate;
        module.valueNames[CString("freq")] = 0;
        module.valueNames[CString("gain")] = 1;
        module.valueNames[CString("bw")] = 2;
        for (double v : { f, gain, bw })
            module.valueStorages.add() = storage(v);
        module.typeIndex = 0;
        module.generator = CGenerators::get().of(kind);
        module.readValues();
        module.calcFilter();
        input = std::make_unique<bench::CModuleInput>(module, BlockLength);
    }

    const CAudioParamStorage* storage(double value) { return values.storage(value); }

    void step()
    {
        module.process();
        dspblk out(module.outputs[0].data);
        checksum += out.data()[BlockLength - 1];
        out.release();
    }

    CDCDAWContext context;
    bench::CSlotValues values;
    CModFilterIIRModule module;
    std::unique_ptr<bench::CModuleInput> input;
    double checksum = 0.0;
};

void BM_FilterIIR(benchmark::State& state, Kind kind)
{
    CBenchModule b(kind);
    if (b.module.getStageCount() == 0) {
        state.SkipWithError("no section designed");
        return;
    }
    for (auto _ : state)
        b.step();
    benchmark::DoNotOptimize(b.checksum);
    state.counters["sections"] = b.module.getStageCount();
    report(state);
}

// The plain cascade: direct form I over the designed sections, zero-padded to biquads.
void BM_PlainCascade(benchmark::State& state, Kind kind)
{
    CBenchModule b(kind);
    struct Section {
        double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    std::vector<Section> sections;
    const CAudioFilterStack& stack = b.module.filterStackForTests();
    for (int j = 0; j < stack.getCount(); ++j) {
        double n[3] = {}, d[2] = {};
        for (int i = 0; i < stack[j].numCoeffs.getCount(); ++i)
            n[i] = stack[j].numCoeffs[i];
        for (int i = 0; i < stack[j].denCoeffs.getCount(); ++i)
            d[i] = stack[j].denCoeffs[i];
        sections.push_back({ n[0], n[1], n[2], d[0], d[1] });
    }
    const std::vector<double> in = noise();
    std::vector<double> out(BlockLength);
    for (auto _ : state) {
        const double* src = in.data();
        for (Section& s : sections) {
            double x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
            for (int i = 0; i < BlockLength; ++i) {
                const double x = src[i];
                const double y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                out[i] = y;
            }
            s.x1 = x1;
            s.x2 = x2;
            s.y1 = y1;
            s.y2 = y2;
            src = out.data();
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["sections"] = static_cast<double>(sections.size());
    report(state);
}

// One change of a design value: the design and the update kernel of the running section.
void BM_FilterIIRChange(benchmark::State& state, Kind kind, double f, double gain, double bw)
{
    CBenchModule b(kind, f, gain, bw);
    if (b.module.getStageCount() == 0) {
        state.SkipWithError("no section designed");
        return;
    }
    for (auto _ : state)
        b.module.calcFilter();
    benchmark::DoNotOptimize(b.module.filterStackForTests()[0].numCoeffs[0]);
}

BENCHMARK_CAPTURE(BM_FilterIIRChange, peak_1kHz_1oct, Kind::Peak, 1000.0, 2.0, 1.0);
BENCHMARK_CAPTURE(BM_FilterIIRChange, peak_cut_1kHz_1oct, Kind::Peak, 1000.0, 0.5, 1.0);
BENCHMARK_CAPTURE(BM_FilterIIRChange, peak_20Hz_001oct_held, Kind::Peak, 20.0, 0.18197008586099836, 0.01);
BENCHMARK_CAPTURE(BM_FilterIIRChange, lowshelf_1kHz_1oct, Kind::LowShelf, 1000.0, 2.0, 1.0);
BENCHMARK_CAPTURE(BM_FilterIIRChange, lowshelf_20Hz_001oct_held, Kind::LowShelf, 20.0, 0.18197008586099836, 0.01);
// The widest low bands, whose lower edges are held from lagging: the peaking band designs up to
// three times more to narrow it.
BENCHMARK_CAPTURE(BM_FilterIIRChange, peak_20Hz_7oct_lag_held, Kind::Peak, 20.0, 5.623413251903491, 7.0);
BENCHMARK_CAPTURE(BM_FilterIIRChange, peak_cut_20Hz_7oct_lag_held, Kind::Peak, 20.0, 0.17782794100389228, 7.0);
BENCHMARK_CAPTURE(BM_FilterIIRChange, lowshelf_20Hz_7oct_lag_held, Kind::LowShelf, 20.0, 0.17782794100389228, 7.0);

// What one band of a chain adds to a change of any band of its equalizer: the asks of all `bands`
// bands summed (alike, of the kind), and the scale the bound asks. Every band of the chain does it,
// so a change costs the chain `bands` times this.
void BM_ChainLiftScale(benchmark::State& state, Kind kind, int bands)
{
    const CAudioFilterGen* gen = CGenerators::get().of(kind);
    CMap<CString, int32_t> names;
    names[CString("freq")] = 0;
    names[CString("gain")] = 1;
    names[CString("bw")] = 2;
    double v[3] = { 20.0, 0.17782794100389228, 0.01 };
    CAudioFilterGen::CParams params;
    params.nameMap = &names;
    params.values = v;
    params.valueCount = 3;
    double scale = 0.0;
    for (auto _ : state) {
        CChainAsk ask;
        for (int b = 0; b < bands; ++b)
            addBandAsk(ask, *gen, Rate, params, 1);
        scale = chainLiftScale(ask, 76.97);
        benchmark::DoNotOptimize(scale);
    }
    state.counters["scale"] = scale;
}

BENCHMARK_CAPTURE(BM_ChainLiftScale, peak_5, Kind::Peak, 5);
BENCHMARK_CAPTURE(BM_ChainLiftScale, peak_32, Kind::Peak, 32);
BENCHMARK_CAPTURE(BM_ChainLiftScale, lowshelf_32, Kind::LowShelf, 32);
BENCHMARK_CAPTURE(BM_ChainLiftScale, lowpass24_32, Kind::LowPass24, 32);

BENCHMARK_CAPTURE(BM_FilterIIR, peak, Kind::Peak);
BENCHMARK_CAPTURE(BM_PlainCascade, peak, Kind::Peak);
BENCHMARK_CAPTURE(BM_FilterIIR, lowpass24, Kind::LowPass24);
BENCHMARK_CAPTURE(BM_PlainCascade, lowpass24, Kind::LowPass24);
BENCHMARK_CAPTURE(BM_FilterIIR, lowpass6, Kind::LowPass6);
BENCHMARK_CAPTURE(BM_PlainCascade, lowpass6, Kind::LowPass6);

#if defined(LUMO_BENCH_HAVE_SOX)
// libsox's "equalizer" effect (a peaking biquad) at 1 kHz, one octave, +6.02 dB: the same band
// as the module's peak row, flowing 32-bit integer samples converted from the same signal
// before the loop.
void BM_SoxEqualizer(benchmark::State& state)
{
    static const bool started = sox_init() == SOX_SUCCESS;
    const sox_effect_handler_t* handler = started ? sox_find_effect("equalizer") : nullptr;
    sox_effect_t* effect = handler != nullptr ? sox_create_effect(handler) : nullptr;
    char freq[] = "1000", width[] = "1o", gain[] = "6.0206";
    char* args[] = { freq, width, gain };
    if (effect == nullptr || sox_effect_options(effect, 3, args) != SOX_SUCCESS) {
        state.SkipWithError("no sox equalizer");
        return;
    }
    effect->in_signal.rate = Rate;
    effect->in_signal.channels = 1;
    effect->in_signal.precision = 32;
    effect->out_signal = effect->in_signal;
    if (effect->handler.start(effect) != SOX_SUCCESS) {
        state.SkipWithError("the sox equalizer did not start");
        return;
    }
    const std::vector<double> x = noise();
    std::vector<sox_sample_t> in(BlockLength), out(BlockLength);
    for (int i = 0; i < BlockLength; ++i)
        in[i] = static_cast<sox_sample_t>(x[i] * 0.25 * 2147483647.0);
    for (auto _ : state) {
        size_t isamp = BlockLength, osamp = BlockLength;
        effect->handler.flow(effect, in.data(), out.data(), &isamp, &osamp);
        benchmark::DoNotOptimize(out[BlockLength - 1]);
    }
    effect->handler.stop(effect);
    effect->handler.kill(effect);
    sox_delete_effect(effect);
    report(state);
}
BENCHMARK(BM_SoxEqualizer);
#endif

} // namespace

