// The spectrum container's stored and imported spectra through real UI params: the five static
// params build the static views, their shift texts, visibility, colours and the title list;
// reference curves land in the data param and show; the import slots bind views to export
// slots, and the import titles come from the slot names, listed only when asked for.
#include "CSpectrumData.h"
#include "SpectrumSlotsFixture.h"

#include <cmath>

namespace lumo::bridgetest {
namespace {

CString slotsAttrText(CObject* object, const char* name)
{
    CAttribute* attr = object->findAttribute(CString(name));
    CString text;
    if (attr != nullptr)
        attr->getStringConst(text, CString());
    return attr != nullptr ? text : CString("<none>");
}

int slotsViewCount(CSpectrumContainer* container)
{
    int views = 0;
    for (int i = 0; i < container->getChilds().getCount(); ++i)
        if (dynamic_cast<CSpectrum*>(container->getChilds()[i].get()) != nullptr)
            ++views;
    return views;
}

using SpectrumContainerSlotsTest = SpectrumSlotsTest;

// ---- Stored spectra ----

TEST_F(SpectrumContainerSlotsTest, FewerThanFiveStaticParamsMakeNoStaticView)
{
    std::vector<const char*> four = staticHandles();
    four.pop_back();
    ASSERT_EQ(makeContainer(four), "");
    drain();
    ASSERT_EQ(writeReal("ui-param-static-enable", 0, 1.0), "");
    EXPECT_EQ(firstLine(container->updateStaticSpectrums()), "");
    ASSERT_EQ(container->staticRecords.getCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(container->staticRecords[i].spectrum, nullptr) << i;
        EXPECT_FALSE(container->staticRecords[i].isEnabled) << i;
    }
    // The main record's primary and secondary view only.
    EXPECT_EQ(slotsViewCount(container), 2);
    EXPECT_EQ(staticList->getChilds().getCount(), 0);
}

TEST_F(SpectrumContainerSlotsTest, FiveStaticParamsMakeOneStoredViewPerSlot)
{
    ASSERT_EQ(makeContainer(staticHandles()), "");
    drain();
    EXPECT_EQ(slotsViewCount(container), 6);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CSpectrumContainer::CSpectrumStruct& record = container->staticRecords[i];
        ASSERT_NE(record.spectrum, nullptr);
        EXPECT_EQ(record.secondarySpectrum, nullptr);
        EXPECT_EQ(container->getStaticSpectrum(i), record.spectrum);
        EXPECT_TRUE(record.spectrum->getIsStatic());
        EXPECT_EQ(slotsAttrText(record.spectrum, "viz-name"), CString(""));
        EXPECT_EQ(slotsAttrText(record.spectrum, "z-index"), CString("100 ^"));
        // The colour param's defaults 0..3; every slot is off by default.
        EXPECT_EQ(record.spectrum->getIntAttribute(CString("color-index")), i);
        EXPECT_EQ(record.spectrum->getIntAttribute(CString("is-hidden")), 1);
        EXPECT_FALSE(record.isVisible);
    }
    EXPECT_EQ(container->getStaticSpectrum(-1), nullptr);
    EXPECT_EQ(container->getStaticSpectrum(4), nullptr);
    // Colour 2.5 rounds away from zero.
    ASSERT_EQ(writeReal("ui-param-static-color", 1, 2.5), "");
    EXPECT_EQ(container->staticRecords[1].colorIndex, 3);
    EXPECT_EQ(container->staticRecords[1].spectrum->getIntAttribute(CString("color-index")), 3);
}

// The whole text must be a number: "3." and "3 dB" are no shift.
TEST_F(SpectrumContainerSlotsTest, ShiftTextsParseAsAWholeNumber)
{
    ASSERT_EQ(makeContainer(staticHandles()), "");
    drain();
    const struct {
        const char* text;
        double shift;
    } cases[] = {{"3,5", 3.5}, {"-2e1", -20.0}, {"1.25", 1.25}, {"+4", 4.0}, {"loud", 0.0},
                 {"3.", 0.0},  {"3 dB", 0.0},   {"-6", -6.0},   {"", 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(writeText("ui-param-static-shift", 2, c.text), "");
        CString back;
        handleOf("ui-param-static-shift")->getStringValue(2, back, -1, -1, 0);
        ASSERT_EQ(str(back), c.text);
        EXPECT_EQ(container->staticRecords[2].gainShift, c.shift);
        ASSERT_NE(container->staticRecords[2].spectrum, nullptr);
        EXPECT_EQ(container->staticRecords[2].spectrum->getDoubleAttribute(CString("gain-shift")), c.shift);
    }
}

TEST_F(SpectrumContainerSlotsTest, AReferenceCurveShowsWithItsTitleInTheSlotsColour)
{
    ASSERT_EQ(makeContainer(staticHandles()), "");
    drain();
    ASSERT_EQ(firstLine(container->predefSnapshot(2, 3)), "");
    drain();
    // The enable param went to 1 in its own group and came back.
    EXPECT_EQ(handleOf("ui-param-static-enable")->getRealValue(2, -1)[0], 1.0);
    const CBuffer<unsigned char, 48>* raw = handleOf("ui-param-static-data")->getRawDataValue(2, 0);
    ASSERT_NE(raw, nullptr);
    CSpectrumData data;
    ASSERT_EQ(firstLine(data.loadSet(*raw)), "");
    EXPECT_EQ(data.blockLength, 4096);
    EXPECT_EQ(data.sampleRate, 44100.0);
    EXPECT_EQ(str(data.groupName), "1");
    EXPECT_EQ(str(data.channelNames), "C");
    CSpectrum* view = container->getStaticSpectrum(2);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getChannelCount(), 1);
    EXPECT_TRUE(view->getChannelHasData(0));
    EXPECT_EQ(view->getIntAttribute(CString("is-hidden")), 0);
    EXPECT_EQ(labelsOf(staticList), (std::vector<std::string>{"C/CustomSpec3"}));
    for (int i : {0, 1, 3})
        EXPECT_EQ(container->getStaticSpectrum(i)->getChannelHasData(0), false) << i;
}

// The levels stored for a reference curve, read back from the parameter's element (codes of
// 200/4095 dB).
TEST_F(SpectrumContainerSlotsTest, ReferenceCurvesStoreTheirLevelsPerBin)
{
    ASSERT_EQ(makeContainer(staticHandles()), "");
    drain();
    const struct {
        int type;
        double bin1, bin93, bin2048;
    } cases[] = {{0, -45.0, -45.0, -45.0},         {1, -25.388, -45.006, -58.388},  {2, -5.776, -45.011, -71.776},
                 {3, -113.134, -44.996, -55.607}, {4, -81.578, -44.999, -57.432}, {5, -58.309, -45.002, -57.542}};
    const double step = 200.0 / 4095.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(firstLine(container->predefSnapshot(1, c.type)), "");
        drain();
        const CBuffer<unsigned char, 48>* raw = handleOf("ui-param-static-data")->getRawDataValue(1, 0);
        ASSERT_NE(raw, nullptr);
        CSpectrumData data;
        ASSERT_EQ(firstLine(data.loadSet(*raw)), "");
        CAudioVizDataSpectrum record;
        CString group, channels;
        data.get(record, group, channels);
        ASSERT_EQ(record.getValueCount(), 2049);
        // The set hands levels back as magnitudes.
        auto dB = [&record](int bin) { return 20.0 * std::log10(record.values[bin]); };
        EXPECT_NEAR(dB(0), c.bin1, step / 2 + 1e-3);
        EXPECT_NEAR(dB(1), c.bin1, step / 2 + 1e-3);
        EXPECT_NEAR(dB(93), c.bin93, step / 2 + 1e-3);
        EXPECT_NEAR(dB(2048), c.bin2048, step / 2 + 1e-3);
    }
}

TEST_F(SpectrumContainerSlotsTest, AnUnknownReferenceTypeStoresNothingAndLeavesTheSlotOff)
{
    ASSERT_EQ(makeContainer(staticHandles()), "");
    drain();
    for (int type : {6, -1}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(firstLine(container->predefSnapshot(0, type)), "");
        drain();
        const CBuffer<unsigned char, 48>* raw = handleOf("ui-param-static-data")->getRawDataValue(0, 0);
        EXPECT_TRUE(raw == nullptr || raw->getCapacity() == 0);
        EXPECT_EQ(handleOf("ui-param-static-enable")->getRealValue(0, -1)[0], 0.0);
        EXPECT_EQ(history(), Strings());
    }
}

// Titles follow the slots that are visible and show a curve, in slot order; an enable of exactly
// 0.5 hides; a hidden slot keeps its view and curve.
TEST_F(SpectrumContainerSlotsTest, TheTitleListHoldsTheVisibleSlotsWithACurve)
{
    ASSERT_EQ(makeContainer(staticHandles()), "");
    drain();
    ASSERT_EQ(firstLine(container->predefSnapshot(0, 0)), "");
    ASSERT_EQ(firstLine(container->predefSnapshot(2, 1)), "");
    drain();
    // Slot 3 shown without a curve gets no title.
    ASSERT_EQ(writeReal("ui-param-static-enable", 3, 1.0), "");
    EXPECT_EQ(labelsOf(staticList), (std::vector<std::string>{"A/CustomSpec1", "C/CustomSpec3"}));
    EXPECT_EQ(container->staticRecords[3].spectrum->getIntAttribute(CString("is-hidden")), 0);

    ASSERT_EQ(writeText("ui-param-static-name", 2, "Pink"), "");
    EXPECT_EQ(labelsOf(staticList), (std::vector<std::string>{"A/CustomSpec1", "Pink/CustomSpec3"}));

    ASSERT_EQ(writeReal("ui-param-static-enable", 0, 0.5), "");
    EXPECT_EQ(labelsOf(staticList), (std::vector<std::string>{"Pink/CustomSpec3"}));
    CSpectrum* hidden = container->getStaticSpectrum(0);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->getIntAttribute(CString("is-hidden")), 1);
    EXPECT_TRUE(hidden->getChannelHasData(0));

    ASSERT_EQ(writeReal("ui-param-static-enable", 0, 0.51), "");
    ASSERT_EQ(writeReal("ui-param-static-color", 0, 7.0), "");
    EXPECT_EQ(labelsOf(staticList), (std::vector<std::string>{"A/CustomSpec8", "Pink/CustomSpec3"}));
    EXPECT_EQ(container->getStaticSpectrum(0), hidden);
}

// A snapshot needs a source view (the main record's secondary one with useSecondary) that has
// a summed curve: a live view with nothing summed must not switch on a slot that still holds an
// older curve.
TEST_F(SpectrumContainerSlotsTest, ASnapshotWithoutALiveCurveLeavesTheSlotAlone)
{
    ASSERT_EQ(makeContainer(staticHandles(), {{"viz-name-extra", ""}}), "");
    drain();
    ASSERT_EQ(firstLine(container->predefSnapshot(1, 2)), "");
    ASSERT_EQ(writeReal("ui-param-static-enable", 1, 0.0), "");
    const CBuffer<unsigned char, 48>* before = handleOf("ui-param-static-data")->getRawDataValue(1, 0);
    ASSERT_NE(before, nullptr);
    const std::vector<unsigned char> held(before->getPtr(), before->getPtr() + before->getCapacity());
    ASSERT_EQ(container->mainRecord.secondarySpectrum, nullptr);
    ASSERT_NE(container->mainRecord.spectrum, nullptr);
    for (bool useSecondary : {true, false}) {
        SCOPED_TRACE(useSecondary);
        EXPECT_FALSE(container->isReadyToTakeSnapshot(useSecondary));
        ASSERT_EQ(firstLine(container->takeSnapshot(1, useSecondary)), "");
        drain();
        EXPECT_EQ(handleOf("ui-param-static-enable")->getRealValue(1, -1)[0], 0.0);
        const CBuffer<unsigned char, 48>* after = handleOf("ui-param-static-data")->getRawDataValue(1, 0);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(std::vector<unsigned char>(after->getPtr(), after->getPtr() + after->getCapacity()), held);
        EXPECT_EQ(labelsOf(staticList), std::vector<std::string>());
    }
}

// ---- Imported spectra ----

TEST_F(SpectrumContainerSlotsTest, ImportSlotsBindViewsToExportSlots)
{
    ASSERT_EQ(makeContainer(importHandles()), "");
    drain();
    // Three slot elements make three records, none bound, none with a secondary name yet.
    ASSERT_EQ(container->importRecords.getCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(container->importRecords[i].isEnabled) << i;
        EXPECT_EQ(container->importRecords[i].spectrum, nullptr) << i;
    }
    ASSERT_EQ(writeReal("ui-param-import-slots", 1, 3.0), "");
    const CSpectrumContainer::CSpectrumStruct& bound = container->importRecords[1];
    EXPECT_EQ(bound.exportSlot, 2);
    ASSERT_NE(bound.spectrum, nullptr);
    ASSERT_NE(bound.secondarySpectrum, nullptr);
    for (CSpectrum* view : {bound.spectrum, bound.secondarySpectrum}) {
        EXPECT_EQ(view->getIntAttribute(CString("export-slot")), 2);
        EXPECT_EQ(slotsAttrText(view, "z-index"), CString("1 ^"));
    }
    EXPECT_EQ(slotsAttrText(bound.secondarySpectrum, "viz-name"), CString("plugin.modMain.modSpectrum-sec"));

    // Slot 0 disables the record: its views go at the rebuild.
    ASSERT_EQ(writeReal("ui-param-import-slots", 1, 0.0), "");
    EXPECT_FALSE(container->importRecords[1].isEnabled);
    EXPECT_EQ(container->importRecords[1].spectrum, nullptr);
    EXPECT_EQ(slotsViewCount(container), 2);
}

// Titles and colours come from the slot names; the list is filled only while the show param is
// above 0.5, and listing does not decide visibility.
TEST_F(SpectrumContainerSlotsTest, ImportTitlesComeFromTheSlotNames)
{
    ASSERT_EQ(slotNames({{0, "Bass|color=5"}, {1, "Bass"}, {2, "Bass|color=x"}}), "");
    ASSERT_EQ(makeContainer(importHandles()), "");
    drain();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(writeReal("ui-param-import-slots", i, i + 1.0), "");
    EXPECT_EQ(labelsOf(importList), std::vector<std::string>());
    EXPECT_EQ(slotsViewCount(container), 8);

    ASSERT_EQ(writeReal("ui-param-show-import-spectrums", 0, 0.5), "");
    EXPECT_EQ(labelsOf(importList), std::vector<std::string>());

    ASSERT_EQ(writeReal("ui-param-show-import-spectrums", 0, 1.0), "");
    EXPECT_EQ(labelsOf(importList),
              (std::vector<std::string>{"Bass/CustomSpec6", "Bass/", "Bass|color=x/"}));

    // A disabled record loses its label; the rest keep their order.
    ASSERT_EQ(writeReal("ui-param-import-slots", 0, 0.0), "");
    EXPECT_EQ(labelsOf(importList), (std::vector<std::string>{"Bass/", "Bass|color=x/"}));

    // New names reach the labels through the exchange's announcement.
    ASSERT_EQ(slotNames({{1, "Kick|color=2"}, {2, "Snare"}}), "");
    drain();
    EXPECT_EQ(labelsOf(importList), (std::vector<std::string>{"Kick/CustomSpec3", "Snare/"}));
}

TEST_F(SpectrumContainerSlotsTest, ImportTitlesWithoutAShowParamNeedTheAlwaysShowAttribute)
{
    ASSERT_EQ(slotNames({{4, "Keys|color=0"}}), "");
    for (const char* always : {"false", "true"}) {
        SCOPED_TRACE(always);
        ASSERT_EQ(makeContainer({"ui-param-import-slots", "ui-param-import-color"},
                                {{"is-always-show-import-spectrums", always}}),
                  "");
        drain();
        ASSERT_EQ(writeReal("ui-param-import-slots", 0, 5.0), "");
        ASSERT_NE(container->importRecords[0].spectrum, nullptr);
        EXPECT_EQ(labelsOf(importList),
                  std::string(always) == "true" ? std::vector<std::string>{"Keys/CustomSpec1"} : std::vector<std::string>());
        container->release();
        container = nullptr;
        drain();
    }
}

TEST_F(SpectrumContainerSlotsTest, ColoursFromSlotNamesIgnoreTheColourParam)
{
    ASSERT_EQ(slotNames({{0, "Bass|color=5"}, {1, "Bass"}}), "");
    ASSERT_EQ(makeContainer(importHandles(), {{"is-extract-import-color-from-slot-name", "true"}}), "");
    drain();
    ASSERT_EQ(writeReal("ui-param-import-slots", 0, 1.0), "");
    ASSERT_EQ(writeReal("ui-param-import-slots", 1, 2.0), "");
    EXPECT_EQ(container->importRecords[0].colorIndex, 5);
    EXPECT_EQ(container->importRecords[1].colorIndex, 0);
    ASSERT_EQ(writeReal("ui-param-import-color", 2, 9.0), "");
    ASSERT_EQ(writeReal("ui-param-import-color", 3, 11.0), "");
    EXPECT_EQ(container->importRecords[0].colorIndex, 5);
    EXPECT_EQ(container->importRecords[1].colorIndex, 0);
    // Element 0 still colours the main record.
    ASSERT_EQ(writeReal("ui-param-import-color", 0, 4.0), "");
    EXPECT_EQ(container->mainRecord.spectrum->getIntAttribute(CString("color-index")), 4);
}

// New slot names without a slot param change nothing and succeed.
TEST_F(SpectrumContainerSlotsTest, NewSlotNamesNeedASlotParam)
{
    ASSERT_EQ(makeContainer({"ui-param-import-color", "ui-param-show-import-spectrums"}), "");
    drain();
    const int views = slotsViewCount(container);
    ASSERT_EQ(slotNames({{0, "Bass|color=5"}}), "");
    drain();
    CObject::CAttributeMap none;
    EXPECT_EQ(firstLine(container->runEvent(CString("update-slot-names"), none)), "");
    EXPECT_EQ(slotsViewCount(container), views);
    EXPECT_EQ(labelsOf(importList), std::vector<std::string>());
    for (int i = 0; i < container->importRecords.getCount(); ++i)
        EXPECT_FALSE(container->importRecords[i].isEnabled) << i;
}

} // namespace
} // namespace lumo::bridgetest
