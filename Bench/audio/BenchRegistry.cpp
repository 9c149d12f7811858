// The host state chunk of a master registry with 231 members: capturing it and compressing it
// into one block, beside zlib compressing the same bytes alone (the pair's difference is the
// capture's share); and restoring it (block read, preset read, every item checked, imported and
// queued for the audio thread), beside zlib inflating the same block alone.
#include "CAudioEventList.h"
#include "CAudioParamInfo.h"
#include "CAudioParamRegistry.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "ParamBenchInstance.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace lumo;

namespace {

constexpr int MemberCount = 231;

// A master registry over "plugin.modMain" with 231 storable numeric members, every third with a
// second channel group; no undo history, so that repeated restores keep nothing.
struct RegistryInstance : bench::ParamBenchRoot {
    RegistryInstance()
    {
        CObject::Creators[CString("audio:param-registry")] =
            CObject::CObjectCreator{ &CAudioParamRegistry::create, &CObject::DefHandlers };
        CObject::CAttributeMap attrs;
        attrs[CString("param-collector")] = CString("^param-collector");
        attrs[CString("hierarchy")] = CString("plugin.modMain");
        attrs[CString("is-master")] = CString("true");
        attrs[CString("id")] = CString("DRVL");
        CObject* made = nullptr;
        if (long error = root->createChild(made, CString("audio:param-registry"), CString("param-registry"), false,
                                           nullptr, &attrs)) {
            CString text;
            isError(error, text, true);
            std::fprintf(stderr, "%s\n", text.convertToASCII().getASCIIPtr());
            std::abort();
        }
        master = static_cast<CAudioParamRegistry*>(made);
        for (int i = 0; i < MemberCount; ++i) {
            CAudioParamInfo& info = *infos.emplace_back(std::make_unique<CAudioParamInfo>());
            info.fullName = CString(("plugin.modMain.p" + std::to_string(i)).c_str());
            info.isStorable = true;
            info.defaultValues.setInfo(info.storageInfo);
            const double zero = 0.0;
            info.defaultValues.setDefElements(&zero, 1, nullptr);
            CAudioParam* param = collector->getParam(info.fullName);
            param->assignParamInfo(info, nullptr, CAudioParamDist(nullptr, nullptr, true));
            for (int g = 0; g < (i % 3 == 0 ? 2 : 1); ++g) {
                const double value = i * 0.125 - 3.0 + g;
                CAudioParamChangeData r;
                r.group = g;
                r.elementCount = 1;
                r.isReplacing = true;
                r.storageInfo = info.storageInfo;
                r.values = &value;
                param->setElements(r, nullptr, CAudioParamDist(nullptr, nullptr, true));
            }
        }
        collector->enableRegistries();
        dropPending();
        // And the instance name, which enabling resets.
        if (master->getMemberCount() != MemberCount + 1)
            std::abort();
    }

    void dropPending()
    {
        CPtrKeeper<CAudioEventList*> list;
        collector->takePendingEvents(list);
    }

    std::vector<std::unique_ptr<CAudioParamInfo>> infos;
    CAudioParamRegistry* master = nullptr;
};

RegistryInstance& registryInstance()
{
    static RegistryInstance made;
    return made;
}

std::vector<unsigned char> bytesOf(CWriteSeqBuffer& out)
{
    CBuffer<unsigned char, 48> bytes;
    out.moveToBuffer(bytes);
    return std::vector<unsigned char>(bytes.getPtr(), bytes.getPtr() + bytes.getCapacity());
}

// The preset form the capture writes, uncompressed.
const std::vector<unsigned char>& presetForm()
{
    static const std::vector<unsigned char> form = [] {
        CWriteSeqBuffer out(4096);
        if (registryInstance().master->acquirePreset(false, -1, -1, out))
            std::abort();
        return bytesOf(out);
    }();
    return form;
}

// The chunk as the host stores it: one compressed block tagged "aprs".
const std::vector<unsigned char>& chunk()
{
    static const std::vector<unsigned char> block = [] {
        const std::vector<unsigned char>& form = presetForm();
        CBuffer<unsigned char, 48> bytes;
        bytes.allocinit(static_cast<int>(form.size()));
        std::copy(form.begin(), form.end(), bytes.getPtr());
        CWriteSeqBuffer out(4096);
        if (out.writeCompressedData(bytes, CAudioPreset::FileTag))
            std::abort();
        return bytesOf(out);
    }();
    return block;
}

void BM_RegistryCaptureCompressed(benchmark::State& state)
{
    RegistryInstance& in = registryInstance();
    for (auto _ : state) {
        CWriteSeqBuffer form(4096);
        if (in.master->acquirePreset(false, -1, -1, form))
            state.SkipWithError("capture failed");
        CBuffer<unsigned char, 48> bytes;
        form.moveToBuffer(bytes);
        CWriteSeqBuffer out(4096);
        if (out.writeCompressedData(bytes, CAudioPreset::FileTag))
            state.SkipWithError("compression failed");
        benchmark::DoNotOptimize(out.getWriteSize());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(presetForm().size()));
}

// The reference: zlib compressing the captured bytes at the same level into a buffer that is
// already there.
void BM_RegistryCaptureZlibCompress(benchmark::State& state)
{
    const std::vector<unsigned char>& form = presetForm();
    std::vector<unsigned char> out(compressBound(static_cast<uLong>(form.size())));
    for (auto _ : state) {
        uLongf size = static_cast<uLongf>(out.size());
        if (compress2(out.data(), &size, form.data(), static_cast<uLong>(form.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
            state.SkipWithError("compress2 failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(form.size()));
}

void BM_RegistryRestoreChunk(benchmark::State& state)
{
    RegistryInstance& in = registryInstance();
    const std::vector<unsigned char>& block = chunk();
    for (auto _ : state) {
        CMemoryReader reader(block.data(), static_cast<int>(block.size()));
        CBuffer<unsigned char, 48> form;
        if (reader.readCompressedData(form, CAudioPreset::FileTag))
            state.SkipWithError("block read failed");
        CMemoryReader formReader(form);
        if (in.master->activatePreset(formReader, true, -1))
            state.SkipWithError("activation failed");
        state.PauseTiming();
        in.dropPending();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(presetForm().size()));
}

// The reference: zlib inflating the same block's data alone.
void BM_RegistryRestoreZlibInflate(benchmark::State& state)
{
    const std::vector<unsigned char>& block = chunk();
    std::vector<unsigned char> out(presetForm().size());
    for (auto _ : state) {
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &size, block.data() + 12, static_cast<uLong>(block.size() - 12)) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(presetForm().size()));
}

} // namespace

BENCHMARK(BM_RegistryCaptureCompressed);
BENCHMARK(BM_RegistryCaptureZlibCompress);
BENCHMARK(BM_RegistryRestoreChunk);
BENCHMARK(BM_RegistryRestoreZlibInflate);
