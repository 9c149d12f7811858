// The product's spectrum display as the editor description builds it: the container in the
// equalizer display with its primary and secondary view, their settings, live records, the
// inactivity drop, freezing, the stored forms and the reference curves.
#include "CButton.h"
#include "CFileReader.h"
#include "CFileReplacer.h"
#include "CIntervalTimer.h"
#include "CMinMax.h"
#include "COutputStream.h"
#include "CParamGroupSelector.h"
#include "CSpectrumContainer.h"
#include "CSpectrumData.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "CVizExchange.h"
#include "ProductEditorTree.h"
#include "SpectrumRawParam.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

namespace lumo::producttest {

namespace {

constexpr const char* SpectrumContainerPath = "ui.main-window.eq-display.main-container.cs-container.switched-view";

CString spectrumAttrText(CObject* object, const char* name)
{
    CAttribute* attr = object->findAttribute(CString(name));
    return attr != nullptr ? attr->getString() : CString("<none>");
}

// A record of the analyser's form: bins of one magnitude, 48 kHz, the given block length.
void spectrumFillRecord(CAudioVizDataSpectrum& record, int channel, int group, int blockLength, double magnitude)
{
    record.type = CAudioVizData::TypeSpectrum;
    record.channel = channel;
    record.group = group;
    record.sampleRate = 48000.0;
    record.blockSize = blockLength;
    record.mode = 0;
    record.timeSpan = 1.0;
    record.sizeValues(blockLength / 2 + 1);
    for (int i = 0; i < blockLength / 2 + 1; ++i)
        record.values[i] = magnitude;
}

class ProductSpectrum : public ProductEditorTree {
protected:
    void SetUp() override
    {
        ProductEditorTree::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(openEditor());
        frame(4);
        container = find<CSpectrumContainer>(SpectrumContainerPath);
        ASSERT_NE(container, nullptr);
        primary = container->mainRecord.spectrum;
        secondary = container->mainRecord.secondarySpectrum;
        ASSERT_NE(primary, nullptr);
        ASSERT_NE(secondary, nullptr);
        // This tree has no engine behind the range's two parameters: the range takes the
        // parameters' defaults by hand.
        auto* levels = find<CMinMax>("ui.main-window.eq-display.min-max-spectrum");
        ASSERT_NE(levels, nullptr);
        ASSERT_EQ(levels->setAttribute(CString("min"), -36.0, true), 0);
        ASSERT_EQ(levels->setAttribute(CString("max"), 36.0, true), 0);
    }

    // Both views with the channels C and D in their channel lists (what the routing lists show
    // for a stereo group), all cleared.
    CValueList* twoChannels()
    {
        CValueList* list = nullptr;
        for (CSpectrum* view : {secondary, primary})
            list = channelList(view);
        return list;
    }

    CValueList* channelList(CSpectrum* view)
    {
        auto* list = dynamic_cast<CValueList*>(view->findObject(CString(".audio-channel-list")));
        EXPECT_NE(list, nullptr);
        if (list == nullptr)
            return nullptr;
        CValueList::Strings values;
        values.add(CString("C"));
        values.add(CString("D"));
        EXPECT_EQ(firstLine(list->setValues(values)), "");
        frame();
        return list;
    }

    int currentGroup() { return find<CParamGroupSelector>("ui.groupsel")->getGroupIndex(); }

    void feed(CSpectrum* view, int channel, int group, double magnitude = 0.5, const char* name = nullptr)
    {
        CAudioVizDataSpectrum record;
        spectrumFillRecord(record, channel, group, 2048, magnitude);
        view->onData(name != nullptr ? CString(name) : spectrumAttrText(view, "viz-name"), &record);
    }

    static std::string firstLine(long error)
    {
        const std::vector<std::string> lines = testsupport::errorLines(error);
        return lines.empty() ? std::string() : lines[0];
    }

    CSpectrumContainer* container = nullptr;
    CSpectrum* primary = nullptr;
    CSpectrum* secondary = nullptr;
};

} // namespace

// The description makes exactly the main record's two views, named from "spectrum", with the
// settings the container passes; the primary reads the container's source through the template.
TEST_F(ProductSpectrum, TheContainerMakesThePrimaryAndTheSecondaryView)
{
    int views = 0;
    for (int i = 0; i < container->getChilds().getCount(); ++i)
        if (auto* view = dynamic_cast<CSpectrum*>(container->getChilds()[i].get())) {
            ++views;
            EXPECT_EQ(view->getName().substr(0, 8), CString("spectrum"));
        }
    EXPECT_EQ(views, 2);
    EXPECT_EQ(spectrumAttrText(primary, "viz-name"), CString("plugin.modMain.modSpectrum"));
    EXPECT_EQ(spectrumAttrText(secondary, "viz-name"), CString("plugin.modMain.modSpectrum-sec"));
    EXPECT_EQ(secondary->getDoubleAttribute(CString("draw-opacity")), 0.55);
    EXPECT_NE(primary->getDoubleAttribute(CString("draw-opacity")), 0.55);
    for (CSpectrum* view : {primary, secondary}) {
        SCOPED_TRACE(testsupport::str(view->getFullName()));
        EXPECT_EQ(spectrumAttrText(view, "z-index"), CString("100 ^"));
        for (const char* name : {"color-index", "gain-shift", "is-hidden"})
            EXPECT_EQ(view->getDoubleAttribute(CString(name)), 0.0) << name;
        EXPECT_EQ(view->getIntAttribute(CString("export-slot")), -1);
        EXPECT_EQ(view->getIntAttribute(CString("export-group")), -1);
        EXPECT_FALSE(view->getIsStatic());
        ASSERT_NE(view->getUpdateTimer(), nullptr);
        EXPECT_NEAR(view->getUpdateTimer()->getDoubleAttribute(CString("interval")), 0.6, 1e-12);
        EXPECT_NE(view->findObject(CString(".ui-param-slope")), nullptr);
        EXPECT_NE(view->findObject(CString(".ui-param-smoothing")), nullptr);
        EXPECT_NE(view->findObject(CString(".ui-param-filled-display")), nullptr);
        EXPECT_EQ(view->getColorName(), CString("CustomSpec1"));
        EXPECT_NE(view->getCurveColor(), nullptr);
    }
    EXPECT_EQ(container->extraRecord.spectrum, nullptr);
    EXPECT_EQ(container->importRecords.getCount(), 0);
    ASSERT_EQ(container->staticRecords.getCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(container->staticRecords[i].spectrum, nullptr);
    EXPECT_EQ(container->getStaticSpectrum(-1), nullptr);
    EXPECT_EQ(container->getStaticSpectrum(4), nullptr);
}

// A static view made through the template takes the container's empty name over the link; the
// two init refusals name their reason.
TEST_F(ProductSpectrum, ViewsMadeFromTheTemplateCheckTheirSourceName)
{
    cptr<CSpectrum*> stored;
    ASSERT_EQ(firstLine(container->createSpectrum(stored, CString(), CString(), 2, -1, -1, true, -3.0, false)), "");
    ASSERT_NE(stored.get(), nullptr);
    EXPECT_TRUE(stored->getIsStatic());
    EXPECT_EQ(spectrumAttrText(stored.get(), "viz-name"), CString(""));
    EXPECT_EQ(stored->getUpdateTimer(), nullptr);
    EXPECT_EQ(stored->getIntAttribute(CString("is-hidden")), 1);
    EXPECT_EQ(stored->getBuilder()->gainShift, -3.0);
    cptr<CSpectrum*> imported;
    ASSERT_EQ(firstLine(container->createSpectrum(imported, CString(), CString(), 0, 2, -1, false, 0.0, true)), "");
    EXPECT_EQ(spectrumAttrText(imported.get(), "z-index"), CString("1 ^"));

    const struct {
        const char* name;
        const char* isStatic;
        const char* vizName;
        const char* message;
    } refusals[] = {
        {"live without a name", "false", "", "Visual object name is not defined."},
        {"static with a name", "true", "somewhere", "Visual object name is defined for static spectrum."},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        CObject::CAttributeMap attrs;
        attrs[CString("is-static")] = CString(refusal.isStatic);
        attrs[CString("viz-name")] = CString(refusal.vizName);
        CSpectrum* view = nullptr;
        const long error = container->createChild(view, CString("ui:spectrum"), CString("refused"), false, &attrs, nullptr);
        EXPECT_EQ(firstLine(error), refusal.message);
    }
}

// Own data counts only for the current group, lands at the curve index of its channel's name,
// and is dropped for a channel the list does not show or a source of another name.
TEST_F(ProductSpectrum, OwnDataGoesToTheChannelsCurveIndex)
{
    ASSERT_NE(twoChannels(), nullptr);
    ASSERT_EQ(primary->getChannelCount(), 2);
    const int group = currentGroup();
    feed(primary, 1, group);
    EXPECT_FALSE(primary->getChannelHasData(0));
    EXPECT_TRUE(primary->getChannelHasData(1));
    EXPECT_EQ(primary->getBuilder()->channelSpectra[1]->values.getCapacity(), 1025);
    feed(primary, 0, group + 1);
    feed(primary, 3, group);
    feed(primary, 0, group, 0.5, "plugin.modMain.other");
    EXPECT_FALSE(primary->getChannelHasData(0));
    feed(primary, 0, group);
    EXPECT_TRUE(primary->getChannelHasData(0));
    EXPECT_TRUE(primary->prepareDraw());
    EXPECT_TRUE(primary->isSpectrumSumAvailable());
    EXPECT_GT(primary->getBuilder()->points.getCount(), 0);
    primary->onClear();
    EXPECT_FALSE(primary->isSpectrumSumAvailable());
    EXPECT_EQ(primary->getBuilder()->channelSpectra[1]->values.getCapacity(), 1025);
}

// A view of an export slot grows its channels to the data's channel, and refuses channels the
// engine cannot have and data of other slots.
TEST_F(ProductSpectrum, ExportSlotDataGrowsTheChannelCount)
{
    cptr<CSpectrum*> imported;
    ASSERT_EQ(firstLine(container->createSpectrum(imported, CString(), CString(), 0, 2, -1, false, 0.0, true)), "");
    const CString name = spectrumAttrText(imported.get(), "viz-name");
    const struct {
        int channel;
        int slot;
        int count;
    } cases[] = {{5, 2, 6}, {2, 3, 6}, {16, 2, 6}, {-1, 2, 6}, {7, 2, 8}};
    for (const auto& c : cases) {
        CAudioVizDataSpectrum record;
        spectrumFillRecord(record, c.channel, 0, 1024, 0.25);
        record.exportSlot = c.slot;
        imported->onData(name, &record);
        EXPECT_EQ(imported->getChannelCount(), c.count) << c.channel << " in slot " << c.slot;
    }
    EXPECT_TRUE(imported->getChannelHasData(5));
    EXPECT_FALSE(imported->getChannelHasData(2));
}

// Channels silent for longer than the timeout go at a tick while the exchange runs; the last
// one going clears the view.
TEST_F(ProductSpectrum, SilentChannelsAreDroppedAtATick)
{
    ASSERT_NE(twoChannels(), nullptr);
    auto* exchange = find<CVizExchange>("ui.viz-exchange");
    ASSERT_NE(exchange, nullptr);
    exchange->startViz();
    const int group = currentGroup();
    feed(primary, 0, group);
    frame(10);
    feed(primary, 1, group);
    frame(16); // channel C silent for 0.65 s, D for 0.4 s
    ASSERT_EQ(primary->onUpdateTimer(), 0);
    EXPECT_FALSE(primary->getChannelHasData(0));
    EXPECT_TRUE(primary->getChannelHasData(1));
    frame(12);
    ASSERT_EQ(primary->onUpdateTimer(), 0);
    EXPECT_FALSE(primary->getChannelHasData(1));
    EXPECT_FALSE(primary->isSpectrumSumAvailable());
    // Without a running exchange nothing is dropped.
    exchange->stopViz();
    feed(primary, 0, group);
    frame(40);
    ASSERT_EQ(primary->onUpdateTimer(), 0);
    EXPECT_TRUE(primary->getChannelHasData(0));
}

// Freezing keeps the curve and defers a clear to the release; a group change unfreezes, clears
// and switches the freezing button off; the container passes a freeze to the main record only.
TEST_F(ProductSpectrum, FreezingKeepsTheCurveAndDefersTheClear)
{
    ASSERT_NE(twoChannels(), nullptr);
    auto* button = find<CButton>("ui.main-window.cabinet-panel.cab-enable");
    ASSERT_NE(button, nullptr);
    const int group = currentGroup();
    feed(primary, 0, group);
    feed(secondary, 0, group);
    CObject::CAttributeMap freeze;
    freeze[CString("source")] = button->getFullName();
    freeze[CString("state")] = CString("false");
    freeze[CString("index")] = CString("-1");
    ASSERT_EQ(firstLine(container->runEvent(CString("freeze"), freeze)), "");
    EXPECT_TRUE(primary->getIsFrozen());
    EXPECT_TRUE(secondary->getIsFrozen());
    feed(primary, 1, group);
    EXPECT_FALSE(primary->getChannelHasData(1));
    primary->onClear();
    EXPECT_TRUE(primary->getChannelHasData(0));
    freeze[CString("state")] = CString("true");
    ASSERT_EQ(firstLine(primary->runEvent(CString("freeze"), freeze)), "");
    EXPECT_FALSE(primary->getIsFrozen());
    EXPECT_FALSE(primary->getChannelHasData(0));
    // Unfrozen without a clear in between: the curve stays.
    EXPECT_TRUE(secondary->getChannelHasData(0));
    secondary->setIsFrozen(false);
    EXPECT_TRUE(secondary->getChannelHasData(0));

    // Indexes past the import records, or none readable without import records, reach nobody.
    for (const char* index : {"3", "x"}) {
        freeze[CString("state")] = CString("false");
        freeze[CString("index")] = CString(index);
        ASSERT_EQ(firstLine(container->runEvent(CString("freeze"), freeze)), "") << index;
        EXPECT_FALSE(primary->getIsFrozen()) << index;
    }

    ASSERT_EQ(button->setAttributePlain(CString("is-active"), 1, true), 0);
    freeze[CString("index")] = CString("-1");
    ASSERT_EQ(firstLine(container->runEvent(CString("freeze"), freeze)), "");
    ASSERT_EQ(firstLine(primary->onGroupChange()), "");
    EXPECT_FALSE(primary->getIsFrozen());
    EXPECT_EQ(button->getIntAttribute(CString("is-active")), 0);

    // A source that is no button changes nothing.
    freeze[CString("source")] = CString("ui.groupsel");
    EXPECT_NE(firstLine(primary->runEvent(CString("freeze"), freeze)), "");
    EXPECT_FALSE(primary->getIsFrozen());
}

// The builder gets the visible columns and the product's ranges; gain shift reaches it through
// the attribute.
TEST_F(ProductSpectrum, TheBuilderTakesTheViewsRangesAndColumns)
{
    CSpectrumBuilder* builder = primary->getBuilder();
    primary->prepareDraw();
    EXPECT_DOUBLE_EQ(builder->minFrequency, 20.0);
    EXPECT_NEAR(builder->maxFrequency, 16000.0, 1e-9);
    EXPECT_EQ(builder->pointCount, static_cast<int>(std::lround(primary->getClipRect().width)));
    EXPECT_GT(builder->pointCount, 100);
    EXPECT_EQ(builder->minLevel, -36.0);
    EXPECT_EQ(builder->maxLevel, 36.0);
    ASSERT_EQ(primary->setAttribute(CString("gain-shift"), 4.5, true), 0);
    EXPECT_EQ(builder->gainShift, 4.5);
    EXPECT_TRUE(primary->getIsRebuildPending());
    primary->prepareDraw();
    EXPECT_FALSE(primary->getIsRebuildPending());
}

// The view's storage through a parameter element: a snapshot and its reading back, and what an
// element that holds nothing readable does to a static view.
TEST_F(ProductSpectrum, SnapshotsGoThroughAParameterElement)
{
    ASSERT_NE(twoChannels(), nullptr);
    testsupport::CSpectrumRawParam param;
    ASSERT_EQ(firstLine(primary->storeToUIParam(&param, 1)), "");
    EXPECT_EQ(param.moves, 0); // no summed spectrum yet
    feed(primary, 0, currentGroup(), 0.25);
    primary->prepareDraw();
    ASSERT_EQ(firstLine(primary->storeToUIParam(&param, 1)), "");
    ASSERT_EQ(param.moves, 1);
    CSpectrumData stored;
    ASSERT_EQ(stored.loadSet(param.items[1]), 0);
    EXPECT_EQ(stored.blockLength, 2048);
    EXPECT_EQ(stored.valueCount, 1025);
    // The stored codes are the channels' summed level whatever the smoothing: 0.25 is -12.04 dB.
    EXPECT_EQ(stored.getCode(10), CSpectrumData::codeFromDecibels(20.0 * std::log10(0.25)));

    cptr<CSpectrum*> view;
    ASSERT_EQ(firstLine(container->createSpectrum(view, CString(), CString(), 0, -1, -1, true, 0.0, true)), "");
    ASSERT_EQ(firstLine(view->readFromUIParam(&param, 1)), "");
    ASSERT_EQ(view->getChannelCount(), 1);
    EXPECT_TRUE(view->getChannelHasData(0));
    EXPECT_EQ(view->getStaticSpectrumData()->blockSize, 2048);

    // Damaged and empty elements: no curve, success, the next slot goes on.
    param.items[2].allocinit(3);
    std::fill(param.items[2].getPtr(), param.items[2].getPtr() + 3, 0xFF);
    console.lines.clear();
    ASSERT_EQ(firstLine(view->readFromUIParam(&param, 2)), "");
    EXPECT_FALSE(view->getChannelHasData(0));
    EXPECT_FALSE(console.lines.empty());
    ASSERT_EQ(firstLine(view->readFromUIParam(&param, 1)), "");
    ASSERT_EQ(firstLine(view->readFromUIParam(&param, 7)), "");
    EXPECT_FALSE(view->getChannelHasData(0));
}

// Files: one compressed block tagged "aspc"; a file of another tag, or one whose spectrum does
// not read back, is refused and the element keeps what it held.
TEST_F(ProductSpectrum, SpectrumFilesAreCheckedBeforeTheyReachAParameter)
{
    const std::filesystem::path dir = prefs / "spectra";
    std::filesystem::create_directories(dir);
    const CString good((dir / "good.spc").string().c_str());
    ASSERT_NE(twoChannels(), nullptr);
    feed(primary, 0, currentGroup(), 0.5);
    ASSERT_EQ(firstLine(primary->storeToFile(good)), "");
    {
        std::FILE* f = std::fopen((dir / "good.spc").string().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char head[4] = {};
        EXPECT_EQ(std::fread(head, 1, 4, f), 4u);
        std::fclose(f);
        EXPECT_EQ(std::string(head, 4), "aspc");
    }
    testsupport::CSpectrumRawParam param;
    ASSERT_EQ(firstLine(primary->readFromFile(good, &param, 0)), "");
    ASSERT_EQ(param.moves, 1);
    CSpectrumData data;
    ASSERT_EQ(data.loadSet(param.items[0]), 0);
    EXPECT_EQ(data.getCode(3), CSpectrumData::codeFromMagnitude(0.5));

    // Blocks written here: a wrong tag, then good blocks holding sets that are not usable.
    auto writeBlock = [&](const char* name, int tag, CSpectrumData& set) {
        CBuffer<unsigned char, 48> bytes;
        EXPECT_EQ(set.storeSet(bytes), 0);
        CFileReplacer replacer;
        EXPECT_EQ(replacer.replace(CString((dir / name).string().c_str()),
                                   [&](COutputStream& s) { return s.writeCompressedData(bytes, tag); }),
                  0);
        return CString((dir / name).string().c_str());
    };
    CAudioVizDataSpectrum record;
    spectrumFillRecord(record, 0, 0, 1024, 0.5);
    CSpectrumData valid;
    valid.set(record, CString("1"), CString("L"), true);
    CSpectrumData oddLength;
    record.blockSize = 1000;
    oddLength.set(record, CString("1"), CString("L"), true);
    CSpectrumData noRate;
    record.blockSize = 1024;
    record.sampleRate = 0.0;
    noRate.set(record, CString("1"), CString("L"), true);
    // Faster than any wave file can state: damaged, though finite.
    CSpectrumData absurdRate;
    record.sampleRate = 1.8e303;
    absurdRate.set(record, CString("1"), CString("L"), true);
    const CString refused[] = {writeBlock("tag.spc", 0x12345678, valid), writeBlock("odd.spc", CSpectrum::SpectrumFileTag, oddLength),
                               writeBlock("rate.spc", CSpectrum::SpectrumFileTag, noRate),
                               writeBlock("absurd.spc", CSpectrum::SpectrumFileTag, absurdRate),
                               CString((dir / "missing.spc").string().c_str())};
    for (const CString& path : refused) {
        SCOPED_TRACE(testsupport::str(path));
        EXPECT_NE(firstLine(primary->readFromFile(path, &param, 0)), "");
        EXPECT_EQ(param.moves, 1);
    }
    ASSERT_EQ(data.loadSet(param.items[0]), 0);
    EXPECT_EQ(data.blockLength, 2048);

    // The fastest rate a wave file states still reads back.
    CSpectrumData fastest;
    record.sampleRate = CSpectrum::MaxSpectrumSampleRate;
    fastest.set(record, CString("1"), CString("L"), true);
    ASSERT_EQ(firstLine(primary->readFromFile(writeBlock("fastest.spc", CSpectrum::SpectrumFileTag, fastest), &param, 0)),
              "");
    EXPECT_EQ(param.moves, 2);
    ASSERT_EQ(data.loadSet(param.items[0]), 0);
    EXPECT_EQ(data.sampleRate, CSpectrum::MaxSpectrumSampleRate);

    // A view without channels has nothing to store, and an existing file stays as it was.
    const auto before = std::filesystem::file_size(dir / "good.spc");
    cptr<CSpectrum*> empty;
    ASSERT_EQ(firstLine(container->createSpectrum(empty, CString(), CString(), 0, 5, -1, false, 0.0, true)), "");
    EXPECT_EQ(firstLine(empty->storeToFile(good)), "Spectrum has no channel to store.");
    EXPECT_EQ(std::filesystem::file_size(dir / "good.spc"), before);
}

// A replacement that fails at any step (the new file not made, not written, not forced out or not
// renamed) leaves the stored spectrum's file with its bytes and no temporary file beside it, and
// the error comes back; the next store succeeds.
TEST_F(ProductSpectrum, AFailedStoreLeavesTheOldFile)
{
    const std::filesystem::path dir = prefs / "spectra-failing";
    std::filesystem::create_directories(dir);
    const CString path((dir / "kept.spc").string().c_str());
    ASSERT_NE(twoChannels(), nullptr);
    feed(primary, 0, currentGroup(), 0.5);
    ASSERT_EQ(firstLine(primary->storeToFile(path)), "");
    auto bytesOf = [](const std::filesystem::path& file) {
        std::FILE* f = std::fopen(file.string().c_str(), "rb");
        std::string out;
        if (f == nullptr)
            return out;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            out.append(buffer, n);
        std::fclose(f);
        return out;
    };
    const std::string before = bytesOf(dir / "kept.spc");
    ASSERT_FALSE(before.empty());
    // Other content, so that a replacement that went through would show.
    feed(primary, 0, currentGroup(), 0.125);
    using Step = CFileReplacer::Step;
    for (Step step : {Step::Open, Step::Write, Step::Flush, Step::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        primary->getFileReplacer().setFailingStep(step);
        EXPECT_NE(firstLine(primary->storeToFile(path)), "");
        EXPECT_EQ(bytesOf(dir / "kept.spc"), before);
        int files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir))
            ++files;
        EXPECT_EQ(files, 1);
    }
    primary->getFileReplacer().setFailingStep(Step::None);
    ASSERT_EQ(firstLine(primary->storeToFile(path)), "");
    EXPECT_NE(bytesOf(dir / "kept.spc"), before);
}

// Reference curves: the levels at bins 1, 93 and 2048 of each type, to three decimals.
TEST(SpectrumReference, LevelsAtThreeBins)
{
    const double bins[] = {1, 93, 2048};
    const struct {
        int type;
        double levels[3];
    } rows[] = {
        {0, {-45, -45, -45}},
        {1, {-25.388, -45.006, -58.388}},
        {2, {-5.776, -45.011, -71.776}},
        {3, {-113.134, -44.996, -55.607}},
        {4, {-81.578, -44.999, -57.432}},
        {5, {-58.309, -45.002, -57.542}},
    };
    for (const auto& row : rows)
        for (int i = 0; i < 3; ++i) {
            double level = 0.0;
            ASSERT_TRUE(CSpectrumContainer::referenceLevel(row.type, bins[i] * 44100.0 / 2.0 / 2048.0, level));
            EXPECT_NEAR(std::round(level * 1000.0) / 1000.0, row.levels[i], 1e-9) << row.type << " at " << bins[i];
        }
    double level = 0.0;
    EXPECT_FALSE(CSpectrumContainer::referenceLevel(6, 1000.0, level));
    EXPECT_FALSE(CSpectrumContainer::referenceLevel(-1, 1000.0, level));
}

// Without the stored-data parameter a reference curve or snapshot stores nothing and succeeds.
TEST_F(ProductSpectrum, TheProductsContainerHasNoStoredSlots)
{
    EXPECT_EQ(firstLine(container->predefSnapshot(0, 3)), "");
    EXPECT_EQ(firstLine(container->takeSnapshot(0, false)), "");
    EXPECT_EQ(firstLine(container->updateStaticSpectrums()), "");
    EXPECT_FALSE(container->isReadyToTakeSnapshot(false));
    EXPECT_EQ(firstLine(container->runEvent(CString("update-slot-names"))), "");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(container->staticRecords[i].spectrum, nullptr);
}

} // namespace lumo::producttest
