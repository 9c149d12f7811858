// The visualisation road per record: the audio thread's submission into the collector's queue,
// and the editor's side, the "viz-data" reply written by the collector and read back record by
// record as the exchange reads it, for meters and for spectra of 2049 bins (taken from and
// given back to a recycled store, as the analyser's are). A batch of 64 records goes each way.
#include "AtomicLifo.h"
#include "CAudioParamDef.h"
#include "CAudioVizCollector.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "ParamBenchInstance.h"

#include <benchmark/benchmark.h>

using namespace lumo;

namespace {

constexpr int Batch = 64;
// A spectrum record uses 2049 doubles of a 4096-double block, so each block takes 4096 * 8 = 32768
// bytes.
constexpr int Bins = 2049;
constexpr int BinCapacity = 4096;

class BinStore : public CAudioVizBinStore {
public:
    BinStore()
    {
        // Allocates 128 blocks up front, twice what one batch of 64 spectra takes, so that no
        // block is allocated while records are being made.
        for (int i = 0; i < 2 * Batch; ++i)
            free.push(CMemoryBlockPoolAllocator::allocmem(BinCapacity * sizeof(double)));
    }
    ~BinStore() override
    {
        // pop gives null once the list is empty, which ends the loop. Only blocks that have been
        // pushed back are freed here.
        while (void* block = free.pop())
            CMemoryBlockPoolAllocator::freemem_inner(block);
    }
    // The requested capacity is ignored because every block has the same size; a caller must not
    // need more than BinCapacity doubles.
    double* takeBins(int) override { return static_cast<double*>(free.pop()); }
    void recycleBins(double* bins, int) override { free.push(bins); }

private:
    AtomicLifo free;
};

// An instance with its collector and one listened source.
struct VizRecordsInstance : bench::ParamBenchRoot {
    VizRecordsInstance()
    {
        // The type names must be registered before addChild and createChild ask for them below.
        // Building another instance assigns the same entries again.
        CObject::Creators[CString("audio:param")] = CObject::CObjectCreator{ &CAudioParamDef::create, &CObject::DefHandlers };
        CObject::Creators[CString("audio:viz-collector")] =
            CObject::CObjectCreator{ &CAudioVizCollector::create, &CObject::DefHandlers };
        CObject::Creators[CString("bench:folder")] = CObject::CObjectCreator{ &CObject::create, &CObject::DefHandlers };
        CObject* top = new CObject;
        top->initRoot(nullptr);
        CObject::SharedObject = top;
        CObject* audio = nullptr;
        CObject* enable = nullptr;
        // A nonzero result means failure. The || stops at the first one, so audio is not
        // dereferenced unless it was created.
        if (top->addChild(audio, CString("bench:folder"), CString("audio"), false) ||
            audio->addChild(enable, CString("audio:param"), CString("param-enable-viz"), false))
            std::abort();
        CObject::CAttributeMap attrs;
        attrs[CString("env")] = CString("^audio-env");
        attrs[CString("param-collector")] = CString("^param-collector");
        CObject* made = nullptr;
        if (root->createChild(made, CString("audio:viz-collector"), CString("viz-collector"), false, nullptr, &attrs))
            std::abort();
        // The cast relies on the creator registered above for "audio:viz-collector".
        viz = static_cast<CAudioVizCollector*>(made);
        source = viz->getViz(CString("modSpectrum"));
        // One local listener, as applied at a block hand-over.
        source->attachments = 1;
    }
    ~VizRecordsInstance()
    {
        // root belongs to the base, which is destroyed after this struct's members. Resetting it
        // here takes the collector down while store, which spectrum records point to, still
        // exists.
        root.reset();
        CObject::SharedObject = nullptr;
    }

    CAudioVizData* record(bool spectrum)
    {
        if (!spectrum) {
            auto* m = new CAudioVizDataMeter;
            m->level = 0.5;
            m->peak = 0.75;
            return m;
        }
        auto* s = new CAudioVizDataSpectrum;
        // The record gets the store's address along with the block, so that it can give the block
        // back.
        s->adoptBins(store.takeBins(BinCapacity), Bins, BinCapacity, &store);
        // Fills all 2049 bins in use with the ramp 0 to 2048, replacing whatever a recycled block
        // held.
        for (int i = 0; i < Bins; ++i)
            s->values[i] = i;
        return s;
    }

    long reply(CWriteSeqBuffer& writer) { return viz->requestVizData(writer, 30.0); }

    BinStore store;
    CAudioVizCollector* viz = nullptr;
    CAudioViz* source = nullptr;
};

void submit(benchmark::State& state, bool spectrum)
{
    // Built before the timed loop, so the set-up is not measured.
    VizRecordsInstance instance;
    CWriteSeqBuffer writer(4096);
    for (auto _ : state) {
        // Making the records is kept out of the timing, which covers just the 64 submitVizData
        // calls.
        state.PauseTiming();
        CAudioVizData* records[Batch];
        for (auto& r : records)
            r = instance.record(spectrum);
        state.ResumeTiming();
        for (auto* r : records)
            instance.viz->submitVizData(instance.source, r);
        state.PauseTiming();
        writer.clear();
        instance.reply(writer);
        state.ResumeTiming();
    }
    // Counts records rather than batches: 1000 iterations report 64000 items.
    state.SetItemsProcessed(state.iterations() * Batch);
}

void deliver(benchmark::State& state, bool spectrum)
{
    VizRecordsInstance instance;
    CWriteSeqBuffer writer(4096);
    CBuffer<unsigned char, 48> bytes;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < Batch; ++i)
            instance.viz->submitVizData(instance.source, instance.record(spectrum));
        writer.clear();
        state.ResumeTiming();
        // The engine writes the reply; the editor reads every record of it.
        if (instance.reply(writer) != 0)
            std::abort();
        writer.moveToBuffer(bytes);
        CMemoryReader reader(bytes);
        double time = 0.0;
        int count = 0;
        CString name;
        // The reader is sequential, so these reads must follow the reply's order: time, record
        // count, name, then the records.
        if (reader.readDouble(time) || reader.readInt32(count) || reader.readString(name))
            std::abort();
        for (int i = 0; i < count; ++i) {
            // Declared inside the loop, so that the keeper's destruction is timed with each
            // record.
            CPtrKeeper<CAudioVizData*> record;
            if (CAudioVizData::createAndLoad(reader, record) != 0)
                std::abort();
            // Keeps the compiler from discarding the loaded record as unused.
            benchmark::DoNotOptimize(record.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * Batch);
}

// BENCHMARK takes a function of the state alone, so each wrapper fixes the record kind.
void BM_VizSubmitMeter(benchmark::State& state) { submit(state, false); }
void BM_VizSubmitSpectrum2049(benchmark::State& state) { submit(state, true); }
void BM_VizDeliverMeter(benchmark::State& state) { deliver(state, false); }
void BM_VizDeliverSpectrum2049(benchmark::State& state) { deliver(state, true); }

} // namespace

BENCHMARK(BM_VizSubmitMeter);
BENCHMARK(BM_VizSubmitSpectrum2049);
BENCHMARK(BM_VizDeliverMeter);
BENCHMARK(BM_VizDeliverSpectrum2049);
