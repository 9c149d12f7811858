// The surface's held updates let go by its one-shot unhold timer, made from the interval timer's
// run-time template as the product describes it ("ui:interval-timer", interval 1 s, over an
// update timer at the editor's frame rate): the params stay held until "unhold-time" (0.2 s, not
// the template's interval) has passed on the editor clock, then the engine's echo reaches the
// records again; a second unhold flushes the pending one.
#include "CResourceReader.h"
#include "CUpdateTimerGroup.h"
#include "TestControlSurfaceFixture.h"

extern "C" const unsigned char lumo_test_description_editorhelpers[];
extern "C" const size_t lumo_test_description_editorhelpers_size;

namespace lumo::cstest {
namespace {

// The editor's update timer group, ticking on the loop's timer (the manual clock).
class CSurfaceUnholdTimerGroup : public CUpdateTimerGroup {
public:
    static CObject* create() { return new CSurfaceUnholdTimerGroup; }
    CSurfaceUnholdTimerGroup() { attributes[CString("timer-tag")] = CString("core:timer"); }
};

class ControlSurfaceUnholdTest : public ControlSurfaceTest {
protected:
    static CObjectHandlers& unholdGroupTable()
    {
        static CObjectHandlers table;
        return table;
    }

    void SetUp() override
    {
        ControlSurfaceTest::SetUp();
        if (HasFatalFailure())
            return;
        if (unholdGroupTable().attrHandlers.isEmpty())
            CUpdateTimerGroup::registerHandlers(unholdGroupTable());
        creator(CUpdateTimerGroup::Tag, &CSurfaceUnholdTimerGroup::create, &unholdGroupTable());
        // The template's update timer takes its rate from the editor's global settings.
        settings = addInitialised(ui, "core:object", "global-settings", {{"fps", "40"}});
        CResourceReader::addMemoryResource(CString("surface-unhold.xml"), lumo_test_description_editorhelpers,
                                           static_cast<int>(lumo_test_description_editorhelpers_size));
        ASSERT_EQ(firstLine(ui->loadXMLData(CString("surface-unhold.xml"), true)), "");
        swatchColors({{0, "CSPointOff"}, {1, "CSPoint"}});
        s = makeProductSurface();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->getDrawPoints().getCount(), 5);
        settle();
        s->prepareDraw();
        console.take();
    }

    void TearDown() override
    {
        CResourceReader::MemoryResList.erase(CString("surface-unhold.xml"));
        ControlSurfaceTest::TearDown();
        CObject::Creators.erase(CString(CUpdateTimerGroup::Tag));
    }

    // Editor frames (each drain moves the loop's clock 25 ms and runs what is due) until the
    // unhold timer is gone, or a second has passed; the milliseconds since start.
    double framesUntilUnheld(uint64_t startNs)
    {
        while (s->hasUnholdTimer() && clock.nowNs() - startNs < 1000000000u) {
            drain();
            pumpEvents();
        }
        const double ms = static_cast<double>(clock.nowNs() - startNs) * 1e-6;
        settle();
        return ms;
    }

    CIntervalTimer* unholdTimer() const
    {
        for (const auto& child : s->getChilds())
            if (child.get() != nullptr && child->getName() == "unhold-timer")
                return dynamic_cast<CIntervalTimer*>(child.get());
        return nullptr;
    }

    // The surface's children named "unhold-timer".
    int unholdTimers() const
    {
        int n = 0;
        for (const auto& child : s->getChilds())
            if (child.get() != nullptr && child->getName() == "unhold-timer")
                ++n;
        return n;
    }

    // Moves band 2 to x while the layers are held and sends it, as a drag step does.
    void moveBandTwo(double x)
    {
        s->holdEditableLayers();
        s->getLayer(0)->points[2].x = x;
        s->updateLayerPoint(CControlSurfaceStructs::CCSPointIndex(0, 2));
        ASSERT_EQ(firstLine(s->sendLayerUpdates()), "");
        drain();
    }

    CObject* settings = nullptr;
    CSurfaceUnderTest* s = nullptr;
};

TEST_F(ControlSurfaceUnholdTest, TheParamsAreLetGoOnceTheUnholdTimeHasPassed)
{
    auto* layer = s->getLayer(0);
    moveBandTwo(0.3);
    ASSERT_TRUE(layer->paramX->areUpdatesHeld());
    const uint64_t start = clock.nowNs();
    ASSERT_EQ(firstLine(s->unholdEditableLayers()), "");
    EXPECT_TRUE(s->hasUnholdTimer());
    EXPECT_EQ(unholdTimers(), 1);
    // The surface's "unhold-time", not the template's own interval.
    ASSERT_NE(unholdTimer(), nullptr);
    EXPECT_DOUBLE_EQ(unholdTimer()->getInterval(), 0.2);
    s->getGroupUndo().submit(CString("Control points group position change"));
    drain();
    EXPECT_EQ(s->getGroupUndo().getParamCount(), 0);

    // Another band's value written elsewhere meanwhile does not reach the held record.
    writeBand(1, 1.0, 20.0 + 0.05 * 15980.0, 1.0);
    EXPECT_TRUE(layer->paramX->areUpdatesHeld());
    EXPECT_TRUE(s->hasUnholdTimer());
    EXPECT_NEAR(layer->points[1].x, freqX(125.0), 1e-9);

    // Let go at the first 25 ms update tick at least 0.2 s after the unhold.
    const double ms = framesUntilUnheld(start);
    EXPECT_GE(ms, 200.0);
    EXPECT_LT(ms, 250.0);
    EXPECT_FALSE(layer->paramX->areUpdatesHeld());
    EXPECT_FALSE(layer->paramBW->areUpdatesHeld());
    EXPECT_EQ(unholdTimers(), 0);
    // The engine's values reach the records again: band 2 where it was sent, band 1 where the
    // other writer put it, band 3 written now.
    writeBand(3, 1.0, 20.0 + 0.7 * 15980.0, 1.0);
    EXPECT_NEAR(layer->points[2].x, 0.3, 1e-9);
    EXPECT_NEAR(layer->points[3].x, 0.7, 1e-9);
    EXPECT_NEAR(layer->points[1].x, 0.05, 1e-9);
    EXPECT_EQ(console.take(), std::vector<std::string>());
}

TEST_F(ControlSurfaceUnholdTest, ASecondUnholdFlushesThePendingOneAndStartsAgain)
{
    auto* layer = s->getLayer(0);
    moveBandTwo(0.3);
    ASSERT_EQ(firstLine(s->unholdEditableLayers()), "");
    for (int i = 0; i < 6; ++i)
        drain();
    ASSERT_TRUE(s->hasUnholdTimer());

    // The next drag step holds again; its unhold lets the pending one go first and times anew.
    moveBandTwo(0.35);
    const uint64_t again = clock.nowNs();
    ASSERT_EQ(firstLine(s->unholdEditableLayers()), "");
    EXPECT_FALSE(layer->paramX->areUpdatesHeld()) << "the pending unhold is flushed";
    EXPECT_EQ(unholdTimers(), 1);
    const double ms = framesUntilUnheld(again);
    EXPECT_GE(ms, 200.0);
    EXPECT_LT(ms, 250.0);
    EXPECT_EQ(unholdTimers(), 0);
    EXPECT_NEAR(layer->points[2].x, 0.35, 1e-9);
    s->getGroupUndo().submit(CString("Control points group position change"));
    drain();
}

} // namespace
} // namespace lumo::cstest
