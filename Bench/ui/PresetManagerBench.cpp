// The preset manager's costs: storing its shared banks and reloading them (the "alst" export and
// write, the store's notification, the reload and the rebuild of both lists), 4 banks of 32 and 16
// of 128 presets shaped like the product's (24 stored values each), beside zlib compressing and
// inflating the same bytes; and one rebuild of the lists with 128 preset rows (a frame is 25 ms).
#include "CAppDataLocal.h"
#include "CNotifyServer.h"
#include "CColor.h"
#include "CObjectKeeper.h"
#include "CPaletteObject.h"
#include "CResourceReader.h"
#include "CStdEventBridge.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "CPresetManager.h"
#include "CTextView.h"
#include "CValueList.h"
#include "CWindowSharedData.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "PresetBankFill.h"
#include "TextTestFont.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

using namespace lumo;

// The manager with the two lists of the product's window.
class BenchPresetManager : public CPresetManager {
public:
    static CObject* create() { return new BenchPresetManager; }

    long initChilds() override
    {
        for (const char* list : { "banks", "presets" }) {
            const std::string values = std::string(list) + "-values";
            CObject* made = nullptr;
            if (const long error = createChild(made, CString("ui:value-list-manual"), CString(values.c_str()), false,
                                               nullptr, nullptr))
                return error;
            CObject::CAttributeMap attrs;
            attrs[CString("text-source")] = CString(("^" + values).c_str());
            attrs[CString("text-source-single-value")] = CString("-1");
            attrs[CString("is-paragraph-selectable")] = CString("true");
            attrs[CString("no-items-title")] = CString("<no items>");
            if (const long error = createChild(made, CString(CTextView::Tag), CString(list), false, nullptr, &attrs))
                return error;
        }
        return CPresetManager::initChilds();
    }
};

class BenchPalette : public CPaletteObject {
public:
    static CObject* create() { return new BenchPalette; }
};

// A scratch Preferences folder, the editor's event bridge on the loop and a manager following key, whose banks are bankCount x presetCount.
class PresetManagerRig {
public:
    PresetManagerRig(const char* key, int bankCount, int presetCount)
    {
        static bool once = false;
        if (!once) {
            bench::useFreshPreferenceFolders("/tmp/lumo-bench-preset-manager-XXXXXX", true);
            CObject::registerHandlers(CObject::DefHandlers);
            CPresetManager::registerHandlers(table(0));
            CTextView::registerHandlers(table(1));
            CValueList::registerHandlers(table(2));
            CView::registerHandlers(table(3));
            CStdEventBridge::registerHandlers(table(4));
            creator(CPresetManager::Tag, &BenchPresetManager::create, &table(0));
            creator(CTextView::Tag, &CTextView::create, &table(1));
            creator("ui:value-list-manual", &CValueList::create, &table(2));
            creator(CView::Tag, &CView::create, &table(3));
            creator(CStdEventBridge::Tag, &CStdEventBridge::create, &table(4));
            creator(CWindowSharedData::Tag, &CWindowSharedData::create, &CObject::DefHandlers);
            creator("core:object", &CObject::create, &CObject::DefHandlers);
            creator("bench:palette", &BenchPalette::create, &CObject::DefHandlers);
            loop().bindToCurrentThread();
            loop().makeMain();
            // With a shared tree, initialised objects keep taking children; it holds the palette.
            auto* sharedTree = new CObject;
            sharedTree->initRoot(nullptr);
            CObject::SharedObject = sharedTree;
            static CAppData::CByteBuffer paletteBytes;
            CWriteSeqBuffer paletteOut(1024);
            const std::vector<unsigned char> greys(CColor::TableBytes, 9);
            if (isError(paletteOut.writeInt32(1)) || isError(paletteOut.writeInt32(1)) ||
                isError(paletteOut.writeString(CString("Default"))) || isError(paletteOut.writeDouble(1.0)) ||
                isError(paletteOut.write(greys.data(), CColor::TableBytes)) || isError(paletteOut.writeInt32(0)))
                std::abort();
            paletteOut.moveToBuffer(paletteBytes);
            CResourceReader::addMemoryResource(CString("plt/bench"), paletteBytes.getPtr(), paletteBytes.getCapacity());
            CObject* palettes = nullptr;
            CObject* palette = nullptr;
            CAttribute file;
            file = CString("plt/bench");
            if (isError(sharedTree->createChild(palettes, CString("core:object"), CString("pal"), false, nullptr, nullptr)) ||
                isError(palettes->addChild(palette, CString("bench:palette"), CString("bench"), false)) ||
                isError(static_cast<BenchPalette*>(palette)->attrFile(file)))
                std::abort();
            once = true;
        }
        bench::storePresetBanks(CString(key), bankCount, presetCount, payload);
        CObject* root = new CObject;
        root->initRoot(CNotifyServer::createRegistered());
        keeper = root;
        CObject* ui = nullptr;
        CObject* shared = nullptr;
        CObject* window = nullptr;
        CObject::CAttributeMap viewAttrs;
        viewAttrs[CString("is-root-view")] = CString("true");
        viewAttrs[CString("palette")] = CString("bench");
        viewAttrs[CString("width")] = CString("640");
        viewAttrs[CString("height")] = CString("360");
        CObject::CAttributeMap attrs;
        attrs[CString("store-name")] = CString(key);
        attrs[CString("bank-list-path")] = CString("banks");
        attrs[CString("preset-list-path")] = CString("presets");
        if (isError(root->createChild(ui, CString(CStdEventBridge::Tag), CString("ui"), false, nullptr, nullptr)) ||
            isError(ui->createChild(shared, CString(CWindowSharedData::Tag), CString("window-shared-data"), false,
                                    nullptr, nullptr)) ||
            isError(ui->createChild(window, CString(CView::Tag), CString("main"), false, nullptr, &viewAttrs)) ||
            isError(window->createChild(manager, CString(CPresetManager::Tag), CString("pm"), false, nullptr, &attrs)))
            std::abort();
    }
    static MainLoop& loop()
    {
        static ManualLoopClock clock;
        static MainLoop main{ &clock };
        return main;
    }
    static CObjectHandlers& table(int which)
    {
        static CObjectHandlers tables[5];
        return tables[which];
    }
    static void creator(const char* tag, CObject* (*create)(), CObjectHandlers* handlers)
    {
        CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, handlers };
    }

    CAppData::CByteBuffer payload;
    CObjectKeeper<CObject*> keeper;
    BenchPresetManager* manager = nullptr;
};

void BM_PresetManagerStoreAndReload(benchmark::State& state)
{
    const int banks = static_cast<int>(state.range(0));
    const int presets = static_cast<int>(state.range(1));
    const std::string key = "bench-manager-" + std::to_string(banks) + "x" + std::to_string(presets);
    PresetManagerRig rig(key.c_str(), banks, presets);
    for (auto _ : state) {
        // The write notifies the manager's listener, which posts the reload; the loop runs it.
        rig.manager->storeSharedBanks();
        PresetManagerRig::loop().pump();
    }
    if (rig.manager->getSharedBanks().getCount() != banks)
        state.SkipWithError("banks missing");
    state.counters["bytes"] = rig.payload.getCapacity();
}
BENCHMARK(BM_PresetManagerStoreAndReload)->Args({4, 32})->Args({16, 128})->Unit(benchmark::kMillisecond);

// The reference: zlib compressing (default level) and inflating the same payload.
void BM_PresetManagerZlibSamePayload(benchmark::State& state)
{
    CAudioPresetBank::CBankList list;
    bench::fillPresetBanks(list, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CWriteSeqBuffer out(1 << 20);
    if (isError(CAudioPresetBank::exportList(out, list)))
        std::abort();
    CAppData::CByteBuffer payload;
    out.moveToBuffer(payload);
    std::vector<Bytef> packed(compressBound(static_cast<uLong>(payload.getCapacity())));
    std::vector<Bytef> plain(static_cast<size_t>(payload.getCapacity()));
    for (auto _ : state) {
        uLongf packedSize = static_cast<uLongf>(packed.size());
        uLongf plainSize = static_cast<uLongf>(plain.size());
        if (compress(packed.data(), &packedSize, payload.getPtr(), static_cast<uLong>(payload.getCapacity())) != Z_OK ||
            uncompress(plain.data(), &plainSize, packed.data(), packedSize) != Z_OK)
            state.SkipWithError("zlib failed");
        benchmark::DoNotOptimize(plain.data());
    }
    state.counters["bytes"] = payload.getCapacity();
}
BENCHMARK(BM_PresetManagerZlibSamePayload)->Args({4, 32})->Args({16, 128})->Unit(benchmark::kMillisecond);

// One rebuild with 128 preset rows: two banks of 128 shown in turn, so every rebuild gives the
// preset list new rows.
void BM_PresetManagerRebuild128(benchmark::State& state)
{
    PresetManagerRig rig("bench-manager-rebuild", 2, 128);
    CTextEditor& banks = *rig.manager->getBankList()->getEditor();
    int row = 2;
    for (auto _ : state) {
        banks.selectParagraph(row);
        row = row == 2 ? 3 : 2;
        if (rig.manager->onPresetUpdate() != 0)
            state.SkipWithError("rebuild failed");
    }
    if (rig.manager->getPresetRowCount() != 128)
        state.SkipWithError("the rows are not there");
}
BENCHMARK(BM_PresetManagerRebuild128)->Unit(benchmark::kMicrosecond);

// Opening a list of n rows in the preset list (its rows given to the list, the list measured and
// what shows of it laid out), for n = 100 and 100,000: a list costs what it shows plus its texts,
// so the second stays far from a thousand times the first. A bank holds at most 1,024 presets and
// this rig follows no engine registry, so the rows are given where the manager gives a bank's:
// to the preset list's value list, followed by the manager's selection update. The reference
// ("whole") lays every row out, as the list did before it followed what shows. The rows and an
// empty list are given in turn, so every opening makes the rows anew. "laid-out" is the rows with
// lines; "peak-KB" what malloc held after the first opening beyond before it (the pools keep what
// they took, so that is the opening's peak), "KB-per-row" that per row.
void BM_PresetManagerOpenRows(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const bool whole = state.range(1) != 0;
    const std::string key = "bench-manager-open-" + std::to_string(rows) + (whole ? "-whole" : "");
    PresetManagerRig rig(key.c_str(), 0, 0);
    CPresetManager::Strings names;
    names.setItemCount(rows);
    for (int i = 0; i < rows; ++i)
        names[i] = CString("Row ") + CString::itos(i + 1);
    const CPresetManager::Strings none{};
    auto* presetValues = dynamic_cast<CValueList*>(rig.manager->findObject(CString(".presets-values")));
    if (presetValues == nullptr)
        std::abort();
    // The rig's lists have no window to lay them out in: the list is given the band its view sets
    // for the product's box (284 pixels shown, as much again above and below).
    // Nor a font: the synthetic one of the text tests, rows 13 pixels high.
    static texttest::TextTestFont font;
    CTextView& presetList = *rig.manager->getPresetList();
    CTextEditor& presetRows = *presetList.getEditor();
    if (presetRows.setFontObject(font.getFontObject()) != 0)
        std::abort();
    constexpr double Shown = 284;
    const auto open = [&](const CPresetManager::Strings& given) {
        if (whole)
            presetRows.clearLayoutBand();
        else
            presetRows.setLayoutBand(-Shown, 2 * Shown);
        if (presetValues->setValues(given) != 0 || presetList.updateSelectedParagraph(false) != 0)
            state.SkipWithError("the rows were not taken");
        presetRows.update();
    };
    const struct mallinfo2 before = mallinfo2();
    open(names);
    const struct mallinfo2 after = mallinfo2();
    const double grown = static_cast<double>(after.uordblks) - static_cast<double>(before.uordblks) +
                         static_cast<double>(after.hblkhd) - static_cast<double>(before.hblkhd);
    if (rig.manager->getPresetRowCount() != rows)
        state.SkipWithError("the rows are not there");
    const int laidOut = presetRows.getLaidOutParagraphCount();
    bool empty = true;
    for (auto _ : state) {
        open(empty ? none : names);
        empty = !empty;
    }
    state.counters["laid-out"] = laidOut;
    state.counters["peak-KB"] = grown / 1024;
    state.counters["KB-per-row"] = grown / 1024 / rows;
    state.SetLabel(whole ? "whole" : "what shows");
}
BENCHMARK(BM_PresetManagerOpenRows)
    ->Args({100, 0})
    ->Args({100000, 0})
    ->Args({100, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
