// Arbitrary bytes as the user's impulse file of the cabinet convolver (index 0, the file named
// by "filename"), through the whole reload: read, cut, resampled to the 48 kHz host, measured
// and installed. Each input first loads a small valid impulse, so that the fuzzed one also
// meets running convolvers, then the fuzzed file. Whatever the bytes, the status reads one of
// the two texts, a failed load keeps the impulse before it, and either gives finite output for a
// finite input. Loads finish in the block that asks for them, so that each input runs alike.
#include "FuzzSupport.h"

#include "CAudioEnv.h"
#include "CAudioParam.h"
#include "CAudioParamAllocDef.h"
#include "CAudioParamCollector.h"
#include "CAudioParamConverter.h"
#include "CAudioParamConverterReal.h"
#include "CAudioParamDef.h"
#include "CAudioParamDist.h"
#include "CAudioParamSync.h"
#include "CAudioProcessEnv.h"
#include "CAudioProcessPortData.h"
#include "CConsole.h"
#include "CDCDAWContext.h"
#include "CModBankedConvolver.h"
#include "CModBankedConvolverDef.h"
#include "CResourceReader.h"
#include "ErrorCodes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" const unsigned char lumo_fuzz_cabinet_tree[];
extern "C" const size_t lumo_fuzz_cabinet_tree_size;

using namespace lumo;
using fuzz::check;

namespace {

constexpr double Rate = 48000.0;
constexpr int Channels = 2;
constexpr int Block = 256;
const char* const LoadError = "[B]Load error[/B]";

std::string scratch(const char* kind)
{
    return "/tmp/lumo-fuzz-cabinet-" + std::to_string(getpid()) + "-" + kind + ".wav";
}

void writeFile(const std::string& path, const void* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    check(f != nullptr);
    check(size == 0 || std::fwrite(data, 1, size, f) == size);
    check(std::fclose(f) == 0);
}

// A mono 16-bit file of 64 decaying samples at the host's rate.
std::string validImpulse()
{
    auto le = [](std::string& out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string data;
    for (int n = 0; n < 64; ++n)
        le(data, static_cast<uint16_t>(static_cast<int16_t>(20000.0 * std::exp(-n / 9.0) * std::cos(0.5 * n))), 2);
    std::string out = "RIFF";
    le(out, static_cast<uint32_t>(4 + 24 + 8 + data.size()), 4);
    out += "WAVEfmt ";
    le(out, 16, 4);
    le(out, 1, 2);
    le(out, 1, 2);
    le(out, 48000, 4);
    le(out, 96000, 4);
    le(out, 2, 2);
    le(out, 16, 2);
    out += "data";
    le(out, static_cast<uint32_t>(data.size()), 4);
    return out + data;
}

class Environment {
public:
    Environment()
    {
        CConsole::setLogFileName("/dev/null");
        CObject::registerHandlers(CObject::DefHandlers);
        CAudioParamConverter::registerHandlers(converterHandlers);
        const std::pair<const char*, CObject* (*)()> tags[] = {
            { "core:object", &CObject::create },
            { "audio:audio-env", &CAudioEnv::create },
            { "audio:param-collector", &CAudioParamCollector::create },
            { "audio:param", &CAudioParamDef::create },
            { "audio:param-alloc", &CAudioParamAllocDef::create },
            { "audio:modBankedConvolver", &CModBankedConvolver_create },
        };
        for (const auto& [tag, create] : tags)
            CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, &CObject::DefHandlers };
        CObject::Creators[CString("audio:cvt-real")] =
            CObject::CObjectCreator{ &CAudioParamConverterReal::create, &converterHandlers };
        auto* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        CResourceReader::addMemoryResource(CString("cabinet.xml"), lumo_fuzz_cabinet_tree,
                                           static_cast<int>(lumo_fuzz_cabinet_tree_size));
        check(shared->loadXMLData(CString("cabinet.xml"), true) == 0);
        def = dynamic_cast<const CAudioProcessDefBase*>(shared->findObject(CString("fuzz.cab")));
        check(def != nullptr);

        root = new CObject;
        root->initRoot(nullptr);
        CObject* plugin = add(root, "core:object", "plugin");
        env = dynamic_cast<CAudioEnv*>(add(plugin, "audio:audio-env", "audio-env"));
        collector = dynamic_cast<CAudioParamCollector*>(
            add(plugin, "audio:param-collector", "param-collector", { { "env", "^audio-env" } }));
        check(env != nullptr && collector != nullptr);
        // The node's parameters, made as its first creation would make them.
        def->createParams(name, collector);
        filename = collector->getParam(CString("plugin.cab.filename"));
        status = collector->getParam(CString("plugin.cab.cab-status"));
        check(filename != nullptr && status != nullptr);

        const std::string valid = validImpulse();
        writeFile(validPath, valid.data(), valid.size());
    }

    static CObject* add(CObject* parent, const char* tag, const char* childName,
                        std::initializer_list<std::pair<const char*, const char*>> attrs = {})
    {
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key)] = CString(value);
        CObject* child = nullptr;
        check(parent->createChild(child, CString(tag), CString(childName), false, nullptr, &map) == 0);
        return child;
    }

    CObjectHandlers converterHandlers;
    const CAudioProcessDefBase* def = nullptr;
    CObject* root = nullptr;
    CAudioEnv* env = nullptr;
    CAudioParamCollector* collector = nullptr;
    CString name{ "plugin.cab" };
    CAudioParam* filename = nullptr;
    CAudioParam* status = nullptr;
    const std::string validPath = scratch("valid");
    const std::string fuzzPath = scratch("input");
};

Environment& environment()
{
    static Environment* e = new Environment;
    return *e;
}

// One node on a stereo input with a sink behind it, and the block pools they use: made and
// dropped with each input, so that no pooled block outlives the run.
class Graph {
public:
    explicit Graph(Environment& e)
    {
        processEnv.audioEnv = e.env;
        processEnv.dspContext = &context;
        processEnv.paramCollector = e.collector;
        pool = context.getBlockManager(0);
        check(e.def->createProcess(node, &e.name, &processEnv, 0, 0, pool, false, false) == 0);
        source = new CAudioProcessPortData(0, &node->configChangeCount);
        node->mainInput->portDataObjs.add(source);
        node->updatePortDataObjsList();
        CAudioBlock d[Channels];
        for (int c = 0; c < Channels; ++c)
            d[c].id = c;
        source->initConfig(Rate, d, Channels);
        sink.blockManager = pool;
        node->attachDownlink(&sink, 0, 0);
    }
    ~Graph() { node->disconnect(); }

    // One sub-block of a finite input; true when every output sample is finite, and, with
    // silent set, exactly 0.
    bool run(int t, bool silent)
    {
        for (int c = 0; c < Channels; ++c) {
            double* block = pool->allocSamples(Block).data();
            for (int i = 0; i < Block; ++i)
                block[i] = 0.5 * std::sin(0.01 * (t + i) * (c + 1));
            source->channels[c].data = block;
        }
        source->blockLength = Block;
        node->process();
        sink.acquireInputData();
        bool fine = sink.mainInput->channelCount == Channels;
        for (int j = 0; fine && j < Channels; ++j) {
            const double* out = sink.mainInput->channelPtrs[j]->data;
            fine = out != nullptr;
            for (int i = 0; fine && i < Block; ++i)
                fine = std::isfinite(out[i]) && (!silent || out[i] == 0.0);
        }
        sink.closeInputData();
        return fine;
    }

private:
    CDCDAWContext context;
    CAudioProcessEnv processEnv;
    CDSPBlockManager* pool = nullptr;
    CPtrKeeper<CAudioProcessBase*> node;
    CAudioProcessPortData* source = nullptr;
    CAudioProcessBase sink;
};

void nameFile(Environment& e, const std::string& path)
{
    e.filename->setStringElement(0, 0, CString(path.c_str()), nullptr, nullptr, CAudioParamDist(nullptr, nullptr, true));
}

std::string statusText(Environment& e)
{
    CAudioParamSync sync(e.status, nullptr);
    const CString text = e.status->getStringElement(0, 0, sync);
    std::string out;
    for (int i = 0; i < text.getLength(); ++i)
        out += static_cast<char>(text[i]);
    return out;
}

bool isLoadedText(const std::string& s)
{
    return s.rfind("Loaded (", 0) == 0 && s.size() > 10 && s.compare(s.size() - 3, 3, " s)") == 0 &&
           s.find("-bit, ") != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CModBankedConvolver::WaitForLoads = true;
    Environment& e = environment();
    writeFile(e.fuzzPath, data, size);
    Graph graph(e);
    nameFile(e, e.validPath);
    check(graph.run(0, false));
    check(isLoadedText(statusText(e)));

    nameFile(e, e.fuzzPath);
    const bool first = graph.run(Block, false);
    const std::string text = statusText(e);
    const bool failed = text == LoadError;
    check(failed || isLoadedText(text));
    check(first);
    for (int k = 2; k < 6; ++k)
        check(graph.run(k * Block, false));
    return 0;
}
