// The product's cabinet as an instance's engine shows it: the product's description, creator
// table and embedded impulse set in-process, an instance core started as the host binding starts
// it, and the status text the convolver writes to "cab-status", which the editor's cabinet
// selector displays. The expected texts come from the impulse files' own headers.
// Before any header that opens lumo::testing, whose name it would take for ::testing.
#include "TestAppDataFolders.h"

#include "Application.h"
#include "CAppDataLocal.h"
#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioParamSync.h"
#include "CAudioWrapper.h"
#include "CFileSet.h"
#include "CMemoryReader.h"
#include "CResourceReader.h"
#include "CSyncKeeper.h"
#include "ErrorCodes.h"
#include "ProductTestResources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumo {
namespace {

using producttest::ProductResources;

constexpr int Channels = 2;
constexpr int BlockLength = 512;

std::string str(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.getLength(); ++i)
        out += static_cast<char>(text[i]);
    return out;
}

// What a wave file's header announces: the "fmt " fields and the frames of "data".
struct WaveHeader {
    uint32_t rate = 0;
    int bits = 0;
    int64_t frames = -1;
};

uint32_t little(const unsigned char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Walks the RIFF chunks by hand; frames stay -1 when a chunk is missing or runs past the end.
WaveHeader headerOf(const unsigned char* bytes, int size)
{
    WaveHeader header;
    int blockAlign = 0;
    int64_t dataBytes = -1;
    if (size < 12 || std::string(reinterpret_cast<const char*>(bytes), 4) != "RIFF")
        return header;
    for (int at = 12; at + 8 <= size;) {
        const std::string id(reinterpret_cast<const char*>(bytes + at), 4);
        const int64_t length = little(bytes + at + 4, 4);
        if (at + 8 + length > size)
            return header;
        if (id == "fmt " && length >= 16) {
            header.rate = little(bytes + at + 12, 4);
            blockAlign = static_cast<int>(little(bytes + at + 20, 2));
            header.bits = static_cast<int>(little(bytes + at + 22, 2));
        } else if (id == "data") {
            dataBytes = length;
        }
        at += 8 + static_cast<int>(length) + static_cast<int>(length & 1);
    }
    if (blockAlign > 0 && dataBytes >= 0)
        header.frames = dataBytes / blockAlign;
    return header;
}

// The status the cabinet must show for a file of that header: the whole file's length in
// milliseconds, rounded half away from zero, written as seconds with three decimals.
std::string loadedText(const WaveHeader& header)
{
    const long long ms = std::llround(static_cast<double>(header.frames) / header.rate * 1000.0);
    char text[96];
    std::snprintf(text, sizeof text, "Loaded (%u, %d-bit, %lld.%03lld s)", header.rate, header.bits, ms / 1000,
                  ms % 1000);
    return text;
}

// An instance core with no host behind it, started as the host binding starts one for a stereo
// host.
class ProductCore : public CAudioWrapper {
public:
    void setAutomationValue(int, double) override { }
    void updateProgramDisplay() override { }
    void performBeginParamEdit(int) override { }
    void performEndParamEdit(int) override { }

    void start(double rate)
    {
        {
            CSyncKeeper keeper(routingLock);
            inputChannelLabels.add(CString("L"));
            inputChannelLabels.add(CString("R"));
            updateRouting(true, nullptr, nullptr);
        }
        setInputFormat(Channels, false, false, 0, false, false);
        setOutputChannelCount(Channels);
        setOutputFormat(false, false, Channels);
        updateSampleRate(rate);
        startProcessing();
    }

    // One host block of a quiet sine; false when the output is not finite.
    bool processBlock()
    {
        std::vector<float> in(BlockLength), out[Channels];
        for (int i = 0; i < BlockLength; ++i)
            in[static_cast<size_t>(i)] = static_cast<float>(0.1 * std::sin(0.05 * (i + 1)));
        void* inputs[Channels] = {in.data(), in.data()};
        void* outputs[Channels] = {};
        for (int c = 0; c < Channels; ++c) {
            out[c].assign(BlockLength, 0.0f);
            outputs[c] = out[c].data();
        }
        performProcess(inputs, outputs, BlockLength);
        for (const std::vector<float>& channel : out)
            for (float x : channel)
                if (!std::isfinite(x))
                    return false;
        return true;
    }

    CAudioParam* param(const char* name) { return getParamCollector()->getParam(CString(name)); }

    std::string cabinetStatus()
    {
        CAudioParam* status = param("plugin.modMain.modDravel.cab-status");
        CAudioParamSync sync(status, nullptr);
        return str(status->getStringElement(0, 0, sync));
    }
};

class ProductCabinet : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefs = apptest::makePrefsFolders("lumo-product-cabinet");
        ASSERT_FALSE(prefs.empty());
        AppDataLocal.reset();
        savedCreators = CObject::Creators;
        CObject::Creators.clear();
        const long error = AppInit(CApplication::Creators, ProductResources);
        ASSERT_EQ(str(getErrorChainText(error)), "");
        CMemoryReader reader(ProductTest_Impulses, static_cast<int>(ProductTest_Impulses_size));
        ASSERT_EQ(str(getErrorChainText(impulses.loadSetFromStream(&reader))), "");
    }

    void TearDown() override
    {
        core.reset();
        AppDeinit();
        for (const CApplication::CResourceInfo* row = ProductResources; row->data != nullptr; ++row)
            CResourceReader::MemoryResList.erase(CString(row->name));
        CObject::SharedObject = nullptr;
        CObject::Creators = savedCreators;
        CApplication::ObjectHandlers.clear();
        AppDataLocal.reset();
        std::filesystem::remove_all(prefs);
    }

    WaveHeader entryHeader(int id) const
    {
        const unsigned char* bytes = nullptr;
        int size = 0;
        EXPECT_TRUE(impulses.getFile(id, bytes, size)) << id;
        return bytes != nullptr ? headerOf(bytes, size) : WaveHeader();
    }

    apptest::SavedEnv savedUser{"LUMO_PREFS_USER"};
    apptest::SavedEnv savedLocal{"LUMO_PREFS_LOCAL"};
    std::filesystem::path prefs;
    CMap<CString, CObject::CObjectCreator> savedCreators;
    CFileSet impulses;
    std::unique_ptr<ProductCore> core;
};

TEST_F(ProductCabinet, TheDefaultImpulseReportsItsRateDepthAndLength)
{
    const WaveHeader first = entryHeader(1);
    ASSERT_EQ(first.rate, 44100u);
    ASSERT_EQ(first.bits, 24);
    ASSERT_GE(first.frames, 10048);
    ASSERT_LE(first.frames, 30208);

    core = std::make_unique<ProductCore>();
    ASSERT_EQ(str(getErrorChainText(core->init())), "");
    core->postInit();
    core->start(48000.0);
    ASSERT_TRUE(core->processBlock());
    // The default "cab-index" is 1: the first entry of the set, at the host's 48 kHz.
    const std::string status = core->cabinetStatus();
    EXPECT_EQ(status, loadedText(first));
    EXPECT_EQ(status.rfind("Loaded (44100, 24-bit, 0.", 0), 0u) << status;
}

TEST_F(ProductCabinet, EachIndexReportsItsOwnEntry)
{
    core = std::make_unique<ProductCore>();
    ASSERT_EQ(str(getErrorChainText(core->init())), "");
    core->postInit();
    core->start(48000.0);
    ASSERT_TRUE(core->processBlock());
    CAudioParam* index = core->param("plugin.modMain.modDravel.cab-index");
    // Entries of different lengths, so that a neighbour's status would not pass.
    ASSERT_NE(loadedText(entryHeader(1)), loadedText(entryHeader(2)));
    ASSERT_NE(loadedText(entryHeader(2)), loadedText(entryHeader(61)));
    for (const int id : {2, 61, 1}) {
        SCOPED_TRACE(id);
        index->setSingleElement(id, nullptr, nullptr);
        ASSERT_TRUE(core->processBlock());
        EXPECT_EQ(core->cabinetStatus(), loadedText(entryHeader(id)));
    }
}

} // namespace
} // namespace lumo
