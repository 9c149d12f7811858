// Loading compiled descriptions: a generated description of 5,000 elements (50 groups of 99
// items, four attributes each) loaded in place as an embedded resource and from a file, and the
// checks every load makes before it builds anything. The counter "per element" is the time of
// one load divided by the 5,000 elements.
#include "CConsole.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CObjectTemplateData.h"
#include "CResourceReader.h"
#include "CompiledDescription.h"
#include "ErrorCodes.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace lumo;

constexpr int DescriptionsGroups = 50;
constexpr int ItemsPerGroup = 99;
// Works out as 50 * (1 + 99) = 5000. The root record is written too but not counted.
constexpr int Elements = DescriptionsGroups * (1 + ItemsPerGroup);

// The compiled form, texts by first use, as the compiler lays out its records.
class Generator {
public:
    // Nodes are built first, because writing them is what fills the text table; the text block can
    // be laid out only once every text has its index. The final order is header, text block, node
    // records.
    std::vector<unsigned char> make()
    {
        // Claims index 0 for the empty text, which the root record then uses for both of its
        // leading texts.
        text("");
        std::vector<unsigned char> nodes;
        u16(nodes, text(""));
        u16(nodes, text(""));
        nodes.push_back(0);
        u16(nodes, 0);
        u16(nodes, DescriptionsGroups);
        for (int g = 0; g < DescriptionsGroups; ++g) {
            u16(nodes, text("bench:object"));
            u16(nodes, text("group" + std::to_string(g)));
            // The child count closes the record and the children follow directly, so the 99 item
            // records must come right after their group.
            element(nodes, g, ItemsPerGroup);
            for (int i = 0; i < ItemsPerGroup; ++i) {
                u16(nodes, text("bench:object"));
                u16(nodes, text("item" + std::to_string(i)));
                element(nodes, i, 0);
            }
        }
        // Starts as a table of one 4-byte offset per text, counted from the start of the block.
        // With the 286 distinct texts made here the table takes 1144 bytes, so the offsets begin
        // 1144 (the empty text, just its zero byte), 1145 ("bench:object") and 1158 ("group0").
        std::vector<unsigned char> block(4 * texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            put32(block, 4 * i, static_cast<uint32_t>(block.size()));
            block.insert(block.end(), texts[i].begin(), texts[i].end());
            block.push_back(0);
        }
        std::vector<unsigned char> out(8);
        put32(out, 0, static_cast<uint32_t>(texts.size()));
        // The size includes the offset table, so the node records start at 8 plus this value.
        put32(out, 4, static_cast<uint32_t>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
        out.insert(out.end(), nodes.begin(), nodes.end());
        return out;
    }

private:
    void element(std::vector<unsigned char>& out, int i, int children)
    {
        out.push_back(0);
        u16(out, 4);
        // For i = 23 this gives "30", "Item 23", "true" and "#ff8030". Widths and colours repeat,
        // so many elements share the same text index.
        const std::string values[4] = {std::to_string(10 * (i % 20)), "Item " + std::to_string(i), i % 3 ? "true" : "false",
                                       "#ff80" + std::to_string(i % 10) + "0"};
        const char* names[4] = {"width", "label", "visible", "color"};
        for (int a = 0; a < 4; ++a) {
            u16(out, text(names[a]));
            u16(out, text(values[a]));
        }
        u16(out, children);
    }
    // Returns the index of an equal text already in the table, or appends it. The linear search is
    // paid only during setup.
    int text(const std::string& s)
    {
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == s)
                return static_cast<int>(i);
        texts.push_back(s);
        return static_cast<int>(texts.size() - 1);
    }
    // Low byte first; anything above 65535 would lose its upper bits, so text indexes and counts
    // must stay below that.
    static void u16(std::vector<unsigned char>& out, int v)
    {
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
    }
    // Overwrites four bytes that must already exist, low byte first; it never grows the vector.
    static void put32(std::vector<unsigned char>& out, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }

    std::vector<std::string> texts;
};

// The description registered as an embedded resource and written to a file; objects of its tag
// are plain objects made without a log line; the log goes nowhere.
class Environment {
public:
    Environment() : bytes(Generator().make())
    {
        CObject::registerHandlers(CObject::DefHandlers);
        CObject::Creators[CString("bench:object")] = CObject::CObjectCreator{&CObject::create, &CObject::DefHandlers};
        CConsole::setLogFileName("/dev/null");
        CResourceReader::addMemoryResource(CString("bench.xml"), bytes.data(), static_cast<int>(bytes.size()));
        const char* base = std::getenv("TMPDIR");
        path = std::string(base != nullptr && base[0] != 0 ? base : "/tmp") + "/lumo-bench-description-XXXXXX";
        // mkstemp replaces the X characters inside path itself, so path then holds the real file
        // name.
        const int fd = mkstemp(path.data());
        if (fd >= 0) {
            if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                path.clear();
            close(fd);
        } else
            path.clear();
    }
    ~Environment()
    {
        if (!path.empty())
            unlink(path.c_str());
    }

    std::vector<unsigned char> bytes;
    // Empty when the file could not be created or fully written; BM_LoadFromFile checks this
    // before loading.
    std::string path;
};

Environment& environment()
{
    static Environment env;
    return env;
}

void load(benchmark::State& state, const CString& name)
{
    // Builds the shared environment before the loop, so its setup is not timed.
    environment();
    for (auto _ : state) {
        auto* root = new CObject;
        root->initRoot(new CNotifyServer);
        const long error = root->loadXMLData(name, true);
        if (error != 0) {
            CString text;
            isError(error, text, false);
            // Does not leave the function, so the root is still released below.
            state.SkipWithError(text.convertToASCII().getASCIIPtr());
        }
        // Only the release is left out of the time; creating the root and its notify server counts
        // as part of the load.
        state.PauseTiming();
        root->release();
        state.ResumeTiming();
    }
    // The inverted rate gives time per element: a 5 ms load shows as 1 µs.
    state.counters["per element"] =
        benchmark::Counter(Elements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LoadInPlace(benchmark::State& state)
{
    load(state, CString("bench.xml"));
}

void BM_LoadFromFile(benchmark::State& state)
{
    if (environment().path.empty()) {
        state.SkipWithError("no temporary file");
        return;
    }
    load(state, CString(environment().path.c_str()));
}

// What every load pays before it builds: decoding the texts and checking the records.
void BM_DecodeAndCheck(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = environment().bytes;
    for (auto _ : state) {
        // A new pool for each pass, so no texts decoded earlier are found in it.
        CPtrKeeperRef<CObject::CStringMap*> pool(new CObject::CStringMap);
        int offset = 0;
        long error = borrowDescriptionPool(*pool, bytes.data(), static_cast<int>(bytes.size()), offset);
        // Runs only if the pool was decoded, since offset then marks where the node records begin
        // and the length shrinks by the same amount.
        if (error == 0)
            error = checkDescriptionNodes(bytes.data() + offset, static_cast<int>(bytes.size()) - offset, *pool, offset);
        if (isError(error))
            state.SkipWithError("damaged description");
        benchmark::DoNotOptimize(pool.get());
    }
    state.counters["per element"] =
        benchmark::Counter(Elements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Registration alone does not build the environment; the first benchmark that runs does.
BENCHMARK(BM_LoadInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndCheck)->Unit(benchmark::kMicrosecond);

} // namespace
