// Export slots between two instances of one process: claims, shown names, releases, readers and
// reference counts, the cleanup timeout and the refused parameter values. Each instance is an
// engine root with its environment, parameter collector and visualisation collector; blocks
// are handed over as the block loop does it.
#include "AudioInterfaceFixture.h"
#include "CAudioVizSlotManager.h"
#include "CWriteSeqBuffer.h"
#include "VizTestSupport.h"

#include <limits>

namespace lumo::audiomsg {
namespace {

// One engine: its root owns the objects; the descriptions outlive the parameters.
struct Engine {
    // Members are destroyed in reverse order, so standing before root keeps these alive until the
    // parameters that refer to them are gone.
    CAudioParamInfo slotInfo, colorInfo, nameInfo, groupInfo;
    CObjectKeeper<CObject*> root;
    // These three point into the tree under root and dangle once root is reset.
    CAudioEnv* env = nullptr;
    CAudioParamCollector* params = nullptr;
    CAudioVizCollector* viz = nullptr;
};

// Holds two engines that meet in the process-wide slot manager. A test builds them with
// makeEngine, changes parameters with setValue, lets the change take effect with block, and looks
// at the outcome through the collector, the manager or readExport. Which engine runs its block
// first decides who gets a contested slot.
class VizExportTest : public AudioInterfaceTest {
protected:
    void TearDown() override
    {
        // The collectors go while the base fixture is still set up, and before the manager they
        // share is reset.
        second.root.reset();
        first.root.reset();
        AudioInterfaceTest::TearDown();
        // The process-wide manager goes with the last test's collectors.
        CAudioVizCollector::GlobalVizSlotManager.reset();
    }

    // Order matters here: the environment and the parameter collector must exist before the
    // objects that name them in their attributes, and the four parameters are defined before the
    // visualisation collector, which looks them up by name. The instance and group names are
    // passed as parameter defaults and appear in shown names such as "3: Inst (Grp)|color=123".
    void makeEngine(Engine& e, const char* instanceName, const char* groupName, double color)
    {
        CObject* root = new CObject;
        root->initRoot(nullptr);
        e.root = root;
        CObject* p = addInitialised(root, "test:folder", "plugin", {});
        e.env = dynamic_cast<CAudioEnv*>(addInitialised(p, "audio:audio-env", "audio-env", {}));
        e.params = dynamic_cast<CAudioParamCollector*>(
            addInitialised(p, "audio:param-collector", "param-collector", { { "env", "^audio-env" } }));
        // The value 0 means no export, and 1 to 48 stand for the slot indices 0 to 47. The tests
        // therefore set 3 and then ask for index 2.
        define(e, e.slotInfo, "plugin.modMain.export-slot", 0, 0.0, 48.0, "0");
        define(e, e.colorInfo, "plugin.modMain.export-color", 0, 0.0, 1e6, "0");
        define(e, e.nameInfo, "plugin.modMain.instance-name", 1, 0.0, CAudioParamInfo::ItemKeyMaximum, instanceName);
        define(e, e.groupInfo, GroupNamesParam, 1, 0.0, CAudioParamInfo::ItemKeyMaximum, groupName);
        // Group 0 alone gets the colour, so a slot exported by group 1 is shown with color=0.
        setValue(e, "plugin.modMain.export-color", 0, color);
        e.viz = dynamic_cast<CAudioVizCollector*>(addInitialised(
            p, "audio:viz-collector", "viz-collector",
            { { "env", "^audio-env" }, { "param-collector", "^param-collector" },
              { "export-slot-param", "plugin.modMain.export-slot" },
              { "export-color-param", "plugin.modMain.export-color" } }));
        ASSERT_NE(e.viz, nullptr);
    }

    void define(Engine& e, CAudioParamInfo& info, const char* name, int dataType, double lo, double hi,
                const char* defaults)
    {
        describe(info, 1, dataType, lo, hi, defaults);
        // A text parameter is left with the shared text converter as its single one; whatever
        // describe put there is cleared first, and the name is parsed before the description is
        // assigned.
        if (dataType == 1) {
            info.converterNames.clear();
            info.converters.clear();
            info.converterNames.add(CString("shared::audio.paramcvt.text"));
            EXPECT_EQ(firstLine(info.parseConverterNames()), "");
        }
        info.fullName = CString(name);
        e.params->getParam(CString(name))->assignParamInfo(info, nullptr, CAudioParamDist(nullptr, nullptr, true));
    }

    // Writes one element of one group. The shown slot names follow such a change at once, whereas
    // a slot is claimed or released in the engine's next block.
    static void setValue(Engine& e, const char* name, int group, double value)
    {
        CAudioParam* param = e.params->getParam(CString(name));
        const std::vector<double> values{ value };
        param->setElements(change(param->getInfo()->storageInfo, group, 0, values), nullptr, CAudioParamDist());
    }

    // A host block of one engine at that time.
    static void block(Engine& e, double time)
    {
        CPtrKeeper<CAudioVizCollector::CAttachmentList*> changes;
        CPtrKeeper<CAudioEventList*> events;
        bool exportDirty = false;
        {
            // The time and the attachment changes are taken under the environment's lock. The
            // inner scope releases it before updateAttachments does the actual work with changes
            // and exportDirty.
            CSyncKeeperSpin keeper(&e.env->envLock);
            e.env->timePosition = time;
            e.env->blockEndTime = time;
            e.viz->acquireLatestAttachments(changes, exportDirty);
        }
        e.params->takePendingEvents(events);
        e.viz->updateAttachments(changes, exportDirty);
        e.params->distributeEvents(events);
    }

    // The export groups of a reply as "name level slot time", newest first as written.
    static Strings readExport(Engine& e)
    {
        CWriteSeqBuffer writer(256);
        EXPECT_EQ(firstLine(e.viz->requestVizData(writer, 30.0)), "");
        CBuffer<unsigned char, 48> bytes;
        writer.moveToBuffer(bytes);
        Strings items;
        viztest::forEachReplyRecord(streamtest::bytesOf(bytes), [&](const std::string& name, CAudioVizData& record) {
            // A record of another class reads as level -1 instead of crashing. Level and time are
            // cut to whole numbers to keep the expected strings short.
            const auto* m = dynamic_cast<CAudioVizDataMeter*>(&record);
            items.push_back(name + " " + std::to_string(static_cast<int>(m != nullptr ? m->level : -1)) + " s" +
                            std::to_string(record.exportSlot) + " t" + std::to_string(static_cast<int>(record.time)));
        });
        return items;
    }

    // The tests hand the new record to submitVizData and do not delete it themselves.
    static CAudioVizDataMeter* meter(double level, int group = 0)
    {
        auto* m = new CAudioVizDataMeter;
        m->level = level;
        m->group = group;
        return m;
    }

    // Fetched anew on each call because TearDown resets the global between tests.
    CAudioVizSlotManager* manager() const { return CAudioVizCollector::GlobalVizSlotManager.get(); }

    Engine first, second;
};

TEST_F(VizExportTest, TheFirstClaimWinsTheFirstNameIsShownAndAReleaseHandsTheSlotOver)
{
    makeEngine(first, "Inst", "Grp", 123);
    makeEngine(second, "Other", "Side", 7);
    ASSERT_NE(manager(), nullptr);
    EXPECT_EQ(second.viz->getCollectorId(), first.viz->getCollectorId() + 1);
    setValue(first, "plugin.modMain.export-slot", 0, 3);
    setValue(second, "plugin.modMain.export-slot", 0, 3);
    // Neither engine has run a block yet, so this name comes from the parameter changes alone: the
    // first to name the slot is shown.
    EXPECT_EQ(str(manager()->getShownName(2)), "3: Inst (Grp)|color=123");
    block(first, 1.0);
    block(second, 1.0);
    EXPECT_NE(first.viz->getHeldSlot(0), nullptr);
    EXPECT_EQ(second.viz->getHeldSlot(0), nullptr);
    // Losing the claim is remembered as a failed acquisition, and the retry at 1.1 fails as well
    // while the first engine holds the slot.
    EXPECT_TRUE(second.viz->isAcquisitionFailed());
    block(second, 1.1);
    EXPECT_EQ(second.viz->getHeldSlot(0), nullptr);

    // Taken before the release, so that the later comparison shows that the release moved the
    // serial on.
    const int serial = manager()->getChangeSerial();
    setValue(first, "plugin.modMain.export-slot", 0, 0);
    block(first, 1.2);
    EXPECT_EQ(first.viz->getHeldSlot(0), nullptr);
    EXPECT_GT(manager()->getChangeSerial(), serial);
    EXPECT_EQ(str(manager()->getShownName(2)), "3: Other (Side)|color=7");
    // The second engine's parameter has not changed since its failed claim; the release by the
    // other engine is what makes this block claim again.
    block(second, 1.3);
    EXPECT_NE(second.viz->getHeldSlot(0), nullptr);
    EXPECT_FALSE(second.viz->isAcquisitionFailed());
}

TEST_F(VizExportTest, AWaitingCollectorClaimsAfterAReleaseAlsoWhenTheOwnersNameWasNotShown)
{
    makeEngine(first, "Inst", "Grp", 1);
    makeEngine(second, "Other", "Side", 2);
    // The second names the slot first, the first claims it first.
    setValue(second, "plugin.modMain.export-slot", 0, 5);
    // Naming and owning part ways here. The second engine's name is shown because it was set
    // first, but the first engine owns the slot because its block runs first. Its release
    // therefore leaves the shown name as it was, and the waiting collector must still learn that
    // the slot is free.
    setValue(first, "plugin.modMain.export-slot", 0, 5);
    block(first, 1.0);
    block(second, 1.0);
    EXPECT_EQ(second.viz->getHeldSlot(0), nullptr);
    setValue(first, "plugin.modMain.export-slot", 0, 0);
    block(first, 1.1);
    block(second, 1.2);
    EXPECT_NE(second.viz->getHeldSlot(0), nullptr);
}

TEST_F(VizExportTest, SlotNamesAreListedByAscendingSlotAndAReleasedCollectorLeavesThem)
{
    makeEngine(first, "Inst", "Grp", 123);
    makeEngine(second, "Other", "Side", 7);
    // No block runs in this test, since listing names needs no claim. Index 47 is named by both
    // engines, and the first one's entry is shown because it was set earlier.
    setValue(first, "plugin.modMain.export-slot", 0, 3);
    setValue(first, "plugin.modMain.export-slot", 1, 48);
    setValue(second, "plugin.modMain.export-slot", 0, 1);
    setValue(second, "plugin.modMain.export-slot", 1, 48);
    CWriteSeqBuffer writer(256);
    // The second collector is asked, yet the reply also has the other engine's slots, because the
    // names are kept in the shared manager. The reply is a count followed by an index and a text
    // per slot.
    ASSERT_EQ(firstLine(second.viz->requestExportSlotNames(writer)), "");
    CBuffer<unsigned char, 48> bytes;
    writer.moveToBuffer(bytes);
    // Group 1 of the first is named by the group-names parameter's second default.
    const Bytes expected = ByteTable()
                               .i32(3)
                               .i32(0)
                               .text("1: Other (Side)|color=7")
                               .i32(2)
                               .text("3: Inst (Grp)|color=123")
                               .i32(47)
                               .text("48: Inst (Grp)|color=0");
    EXPECT_EQ(streamtest::bytesOf(bytes), expected);

    // The second never owned slot 47, but its entry there must not outlive it.
    const int serial = manager()->getChangeSerial();
    // Destroying the engine withdraws its names. Index 47 falls to the second engine's entry,
    // while index 2 has no other and becomes empty. first.viz must not be used after this.
    first.root.reset();
    EXPECT_EQ(str(manager()->getShownName(47)), "48: Other (Side)|color=0");
    EXPECT_EQ(str(manager()->getShownName(2)), "");
    EXPECT_GT(manager()->getChangeSerial(), serial);
}

TEST_F(VizExportTest, ParameterValuesOutsideTheSlotsMeanNoExport)
{
    makeEngine(first, "Inst", "Grp", 1);
    // 49 lies just above the last slot and 1e12 beyond the range of an int. NaN fails every
    // ordered comparison, and converting it or an out-of-range double to int is undefined in C++,
    // so the range has to be tested on the double.
    for (double value : { 49.0, -3.0, 1e12, std::numeric_limits<double>::quiet_NaN(), 0.0 }) {
        setValue(first, "plugin.modMain.export-slot", 0, value);
        block(first, 1.0);
        EXPECT_EQ(first.viz->getExportSlot(0), -1) << value;
        EXPECT_EQ(first.viz->getHeldSlot(0), nullptr) << value;
    }
    CWriteSeqBuffer writer(256);
    ASSERT_EQ(firstLine(first.viz->requestExportSlotNames(writer)), "");
    // An empty list is its count alone, a 32-bit zero.
    EXPECT_EQ(writer.getWriteSize(), 4);
}

TEST_F(VizExportTest, ReadersGetNewestFirstNeverTwiceAndTheEntryGoesAfterItsLastReader)
{
    makeEngine(first, "Inst", "Grp", 1);
    makeEngine(second, "Other", "Side", 2);
    setValue(first, "plugin.modMain.export-slot", 0, 3);
    // An editor of each instance listens to the first's source through slot index 2, before the
    // owner claims it: the pending listens wait in the slot.
    first.viz->attachExportViz(2, CString("modMeter"));
    second.viz->attachExportViz(2, CString("modMeter"));
    CAudioViz* source = first.viz->getViz(CString("modMeter"));
    // Only the owner's block runs, and it claims the slot and picks up both waiting listens. The
    // export listeners count in attachments as well as in the per-group number.
    block(first, 1.0);
    EXPECT_EQ(source->attachments, 2);
    EXPECT_EQ(source->exportAttachmentsPerGroup[0], 2);
    {
        // Having a listener switches the source's enable parameter to 1; the fallback of -1 would
        // show a missing element. The braces end the sync object before records are submitted.
        CAudioParam* enable = first.params->getParam(CString("modMeter-enable"));
        CAudioParamSync sync(enable, nullptr);
        EXPECT_EQ(sync.getStorage().getElementValue(0, 0, -1.0), 1.0);
    }
    // Export-only: nothing is queued locally.
    for (int level : { 1, 2, 3 })
        first.viz->submitVizData(source, meter(level));
    EXPECT_EQ(first.viz->getQueuedCount(source), 0);
    CAudioVizSlot* slot = manager()->getSlot(2);
    EXPECT_EQ(slot->getEntryCount(CString("modMeter")), 3);

    EXPECT_EQ(readExport(second), (Strings{ "modMeter 3 s2 t0", "modMeter 2 s2 t0", "modMeter 1 s2 t0" }));
    // What a reader has received is not sent to it again, but the three entries stay in the slot
    // because the first engine has yet to read them.
    EXPECT_EQ(readExport(second), Strings{});
    EXPECT_EQ(slot->getEntryCount(CString("modMeter")), 3);
    first.viz->submitVizData(source, meter(4));
    EXPECT_EQ(readExport(second), Strings{ "modMeter 4 s2 t0" });
    // The second reader completes the reference count of every entry.
    EXPECT_EQ(readExport(first),
              (Strings{ "modMeter 4 s2 t0", "modMeter 3 s2 t0", "modMeter 2 s2 t0", "modMeter 1 s2 t0" }));
    EXPECT_EQ(slot->getEntryCount(CString("modMeter")), 0);
}

TEST_F(VizExportTest, AnEntryReadByOneOfTwoReadersIsDroppedAfterTheTimeout)
{
    makeEngine(first, "Inst", "Grp", 1);
    makeEngine(second, "Other", "Side", 2);
    setValue(first, "plugin.modMain.export-slot", 0, 3);
    first.viz->attachExportViz(2, CString("modMeter"));
    second.viz->attachExportViz(2, CString("modMeter"));
    CAudioViz* source = first.viz->getViz(CString("modMeter"));
    block(first, 10.0);
    first.viz->submitVizData(source, meter(1));
    EXPECT_EQ(readExport(second), Strings{ "modMeter 1 s2 t0" });
    CAudioVizSlot* slot = manager()->getSlot(2);
    // The entry dates from the block at 10.0. At 10.75 its age is exactly 0.75, which is still
    // kept, and at 10.76 it is past the limit. The owner's block does the cleanup.
    block(first, 10.75);
    EXPECT_EQ(slot->getEntryCount(CString("modMeter")), 1);
    block(first, 10.76);
    EXPECT_EQ(slot->getEntryCount(CString("modMeter")), 0);

    // A source with a local listener as well exports a copy and keeps the record locally.
    first.viz->attachViz(source);
    // The new local listener counts from this block on, so the record must be submitted after it.
    block(first, 11.0);
    first.viz->submitVizData(source, meter(5));
    EXPECT_EQ(first.viz->getQueuedCount(source), 1);
    EXPECT_EQ(slot->getEntryCount(CString("modMeter")), 1);
    // The last export listener leaving takes the source's list with it.
    first.viz->detachExportViz(2, CString("modMeter"));
    second.viz->detachExportViz(2, CString("modMeter"));
    // The detached listeners leave the source in the owner's next block. The entry is then about
    // 0.1 old and nobody has read it, so its removal comes from the detaching, not from the
    // timeout or the reference count.
    block(first, 11.1);
    EXPECT_EQ(source->exportAttachments, 0);
    EXPECT_EQ(source->attachments, 1);
    EXPECT_EQ(slot->getEntryCount(CString("modMeter")), 0);
}

} // namespace
} // namespace lumo::audiomsg
