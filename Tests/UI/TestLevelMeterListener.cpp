// The meter listener on the real engine side, under a journalling owner: channel slots with and
// without a routing list, the combinations into band and slot values, the owner calls of a
// timed-out source in their exact order, the inactivity timer's threshold, freezing across a
// clear, the single accepted band, bounds of the slot and band queries, and a missing
// channel-group selector (no filter, logged once). Records are handed over as the exchange
// hands them; the clock is the loop's manual one.
#include "LevelMeterFixture.h"

namespace lumo::bridgetest {
namespace {

TEST_F(LevelMeterListenerTest, ChannelsFindTheirSlots)
{
    // Without a routing list the channel index is the slot; earlier slots stay unavailable.
    CLevelMeterListener* plain = meter({});
    ASSERT_NE(plain, nullptr);
    feed(plain, 3, 0, 0.5, 0.7);
    ASSERT_EQ(plain->getChannelCount(), 4);
    for (int slot = 0; slot < 3; ++slot) {
        CLevelDB v = 0;
        EXPECT_FALSE(plain->getChannelValue(slot, false, v)) << slot;
        EXPECT_DOUBLE_EQ(v, -400.0) << slot;
    }
    CLevelDB level = 0, peak = 0;
    EXPECT_TRUE(plain->getChannelValue(3, false, level));
    EXPECT_TRUE(plain->getChannelValue(3, true, peak));
    EXPECT_NEAR(level, db(0.5), 1e-12);
    EXPECT_NEAR(peak, db(0.7), 1e-12);
    owner->release();

    // With the keys "C" and "E" channel 2 lands in slot 1 and channel 1 has no slot.
    CLevelMeterListener* routed = meter({}, "sum", {"C", "E"});
    ASSERT_NE(routed, nullptr);
    ASSERT_EQ(routed->getChannelCount(), 2);
    owner->take();
    feed(routed, 1, 0, 0.5, 0.5);
    EXPECT_EQ(owner->take(), Strings());
    feed(routed, 2, 0, 0.25, 0.5, 2.5);
    EXPECT_EQ(owner->take(), (Strings{"value 0 1 2.5", "band 0 0 2.5", "export"}));
    CLevelDB v = 0;
    EXPECT_FALSE(routed->getChannelValue(0, false, v));
    EXPECT_TRUE(routed->getChannelValue(1, false, v));
    EXPECT_NEAR(v, db(0.25), 1e-12);
}

TEST_F(LevelMeterListenerTest, CombinationsOfSlotsAndBands)
{
    struct Case {
        const char* mode;
        double band; // the combination of 0.5 and 0.25 in one band
    };
    const Case cases[] = {{"sum", 0.75}, {"max", 0.5}, {"min", 0.25}, {"avg", 0.375},
                          {"rms", std::sqrt((0.25 + 0.0625) / 2)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CLevelMeterListener* listener = meter({}, c.mode);
        ASSERT_NE(listener, nullptr);
        feed(listener, 0, 0, 0.5, 0.9);
        feed(listener, 1, 0, 0.25, 0.3);
        ASSERT_EQ(listener->getBandCount(), 1);
        EXPECT_DOUBLE_EQ(listener->bandLevels[0], c.band);
        CLevelDB v = 0;
        EXPECT_TRUE(listener->getBandValueDB(0, v));
        EXPECT_NEAR(v, db(c.band), 1e-12);
        // The peak combination is "max" throughout.
        EXPECT_DOUBLE_EQ(listener->bandPeaks[0], 0.9);
        owner->release();
    }
    // "avg" of 0.5 and 0.25 reads -8.52 dB; a raw owner gets the linear value.
    CLevelMeterListener* listener = meter({}, "avg");
    feed(listener, 0, 0, 0.5, 0.5);
    feed(listener, 1, 0, 0.25, 0.25);
    CLevelDB v = 0;
    ASSERT_TRUE(listener->getBandValueDB(0, v));
    EXPECT_NEAR(v, -8.52, 0.005);
    owner->isRaw = true;
    ASSERT_TRUE(listener->getBandValueDB(0, v));
    EXPECT_DOUBLE_EQ(v, 0.375);

    // A slot's bands combine by the same mode: two bands of one channel, summed.
    CLevelMeterListener* bands = meter({}, "sum");
    feed(bands, 0, 0, 0.125, 0.2);
    feed(bands, 0, 1, 0.25, 0.4);
    ASSERT_TRUE(bands->getChannelValue(0, false, v));
    EXPECT_NEAR(v, db(0.375), 1e-12);
    ASSERT_TRUE(bands->getChannelValue(0, true, v));
    EXPECT_NEAR(v, db(0.4), 1e-12);
}

TEST_F(LevelMeterListenerTest, QueriesOutsideTheDataReadTheFloor)
{
    CLevelMeterListener* listener = meter({});
    ASSERT_NE(listener, nullptr);
    feed(listener, 1, 0, 0.5, 0.5);
    struct Case {
        int index;
        bool isBand;
    };
    for (const Case& c : {Case{-1, false}, Case{2, false}, Case{99, false}, Case{-1, true}, Case{1, true}}) {
        SCOPED_TRACE(std::to_string(c.index) + (c.isBand ? " band" : " slot"));
        CLevelDB v = 123.0;
        EXPECT_FALSE(c.isBand ? listener->getBandValueDB(c.index, v) : listener->getChannelValue(c.index, true, v));
        EXPECT_DOUBLE_EQ(v, -400.0);
    }
    // A band whose value is exactly 0 reads -400 dB, or 0 raw.
    feed(listener, 1, 0, 0.0, 0.0);
    CLevelDB v = 1.0;
    EXPECT_TRUE(listener->getBandValueDB(0, v));
    EXPECT_DOUBLE_EQ(v, -400.0);
    owner->isRaw = true;
    EXPECT_TRUE(listener->getBandValueDB(0, v));
    EXPECT_DOUBLE_EQ(v, 0.0);
    // Averages over the available slots only.
    owner->isRaw = false;
    feed(listener, 0, 0, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(listener->getAverageChannelValue(false, 1), db(0.5));
    EXPECT_DOUBLE_EQ(listener->getAverageChannelValue(false, -1), -400.0);
}

TEST_F(LevelMeterListenerTest, ASourceThatStopsTimesOutInOrder)
{
    // The threshold is strict: 0.01 makes no timer; 0.011 asks for its template.
    CLevelMeterListener* none = meter({{"inactive-timeout", "0.01"}, {"interval-timer-tag", "test:no-timer"}});
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getInactivityTimer(), nullptr);
    EXPECT_EQ(none->findObject(CString(".update-timer")), nullptr);
    owner->release();
    CObject* holder = nullptr;
    ASSERT_EQ(ui->addChild(holder, CString("test:meter-journal"), CString("meter"), false), 0);
    CObject* made = nullptr;
    CObject::CAttributeMap map;
    map[CString("viz-name")] = CString("plugin.meter");
    map[CString("inactive-timeout")] = CString("0.011");
    map[CString("interval-timer-tag")] = CString("test:no-timer");
    EXPECT_EQ(firstLine(holder->createChild(made, CString(CLevelMeterListener::Tag), CString("listener"), false, nullptr,
                                            &map)),
              "Run-time template 'test:no-timer' does not exist.");
    holder->release();

    // The timer's ticks are driven by hand here: the listener gets the product's timeout without
    // a timer child.
    CLevelMeterListener* listener = meter({});
    ASSERT_NE(listener, nullptr);
    listener->inactiveTimeout = 0.25;
    exchange->startViz();
    feed(listener, 0, 0, 0.5, 0.5, 10.0);
    feed(listener, 0, 1, 0.5, 0.5, 10.0);
    owner->take();
    // Band 1 stops; band 0 goes on: band 1 leaves the slot's combination, nothing is cleared.
    for (int frame = 0; frame < 12; ++frame) {
        clock.advanceMs(25);
        feed(listener, 0, 0, 0.25, 0.25, 10.0);
        EXPECT_EQ(listener->onUpdateTimer(), 0);
    }
    CLevelDB v = 0;
    EXPECT_FALSE(listener->bandActivity.isAvailable(1, &listener->channelActivity, -1));
    ASSERT_TRUE(listener->getChannelValue(0, false, v));
    EXPECT_NEAR(v, db(0.25), 1e-12);
    for (const std::string& line : owner->take())
        EXPECT_EQ(line.find(" -1 "), std::string::npos) << line;

    // The source stops altogether: nothing until the timeout is passed, then the bands clear,
    // then the whole listener.
    clock.advanceMs(240);
    EXPECT_EQ(listener->onUpdateTimer(), 0);
    EXPECT_EQ(owner->take(), Strings());
    clock.advanceMs(35);
    EXPECT_EQ(listener->onUpdateTimer(), 0);
    EXPECT_EQ(owner->take(),
              (Strings{"band 0 -1 -1", "export", "value 0 -1 0", "band 0 -1 -1", "export"}));
    EXPECT_FALSE(listener->getChannelValue(0, false, v));
    // A stopped exchange checks nothing.
    feed(listener, 0, 0, 0.5, 0.5, 11.0);
    owner->take();
    exchange->stopViz();
    clock.advanceMs(1000);
    EXPECT_EQ(listener->onUpdateTimer(), 0);
    EXPECT_EQ(owner->take(), Strings());
}

TEST_F(LevelMeterListenerTest, FrozenValuesSurviveAClear)
{
    CLevelMeterListener* listener = meter({});
    ASSERT_NE(listener, nullptr);
    feed(listener, 0, 0, 0.5, 0.5);
    listener->setIsFrozen(true);
    owner->take();
    listener->onClear();
    feed(listener, 0, 0, 0.125, 0.125);
    EXPECT_EQ(owner->take(), Strings());
    CLevelDB v = 0;
    EXPECT_TRUE(listener->getChannelValue(0, false, v));
    EXPECT_NEAR(v, db(0.5), 1e-12);
    // Unfreezing clears.
    listener->setIsFrozen(false);
    EXPECT_EQ(owner->take(), (Strings{"value 0 -1 0", "band 0 -1 -1", "export"}));
    EXPECT_FALSE(listener->getChannelValue(0, false, v));
}

TEST_F(LevelMeterListenerTest, RecordsThatDoNotFitAreDropped)
{
    CLevelMeterListener* listener = meter({});
    ASSERT_NE(listener, nullptr);
    // Another source, another group (the owner does not show all channels), a negative channel.
    feed(listener, 0, 0, 0.5, 0.5, 1.0, 0, "plugin.other");
    feed(listener, 0, 0, 0.5, 0.5, 1.0, 1);
    feed(listener, -1, 0, 0.5, 0.5);
    EXPECT_EQ(owner->take(), Strings());
    EXPECT_EQ(listener->getChannelCount(), 0);
    // Showing all channels takes the other group.
    owner->isShowAllChannels = true;
    feed(listener, 0, 0, 0.5, 0.5, 1.0, 1);
    EXPECT_EQ(owner->take(), (Strings{"value 0 0 1", "band 0 0 1", "export"}));

    // With a single accepted band 2, band 2 becomes band 0 and band 1 is dropped.
    CLevelMeterListener* single = meter({});
    owner->acceptSingleBand = 2;
    feed(single, 0, 1, 0.5, 0.5);
    EXPECT_EQ(single->getBandCount(), 0);
    feed(single, 0, 2, 0.25, 0.25);
    ASSERT_EQ(single->getBandCount(), 1);
    EXPECT_DOUBLE_EQ(single->bandLevels[0], 0.25);

    // A raw-mode listener hands records on as they are.
    CLevelMeterListener* raw = meter({{"is-raw-mode", "true"}});
    owner->take();
    feed(raw, 1, 0, 0.25, 0.5, 3.0);
    EXPECT_EQ(owner->take(), Strings{"raw 0 1 3 0.25 0.5"});
}

TEST_F(LevelMeterListenerTest, MissingNamesAndSelector)
{
    CObject* holder = nullptr;
    ASSERT_EQ(ui->addChild(holder, CString("test:meter-journal"), CString("meter"), false), 0);
    CObject* made = nullptr;
    CObject::CAttributeMap map;
    map[CString("group-selector")] = CString("ui.groupsel");
    const long error = holder->createChild(made, CString(CLevelMeterListener::Tag), CString("listener"), false,
                                           nullptr, &map);
    const Strings lines = testsupport::errorLines(error);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Visual object name is not defined.");
    holder->release();

    // Without a selector every group is taken; the missing selector is logged once.
    CLevelMeterListener* listener = meter({{"group-selector", "ui.no-selector"}});
    ASSERT_NE(listener, nullptr);
    console.take();
    feed(listener, 0, 0, 0.5, 0.5, 1.0, 3);
    feed(listener, 1, 0, 0.5, 0.5, 1.0, 5);
    EXPECT_EQ(listener->getChannelCount(), 2);
    int mentions = 0;
    for (const std::string& line : console.take())
        mentions += line.find("ui.no-selector") != std::string::npos ? 1 : 0;
    EXPECT_GE(mentions, 1);
    feed(listener, 0, 0, 0.5, 0.5, 1.0, 3);
    for (const std::string& line : console.take())
        EXPECT_EQ(line.find("ui.no-selector"), std::string::npos) << line;
}

} // namespace
} // namespace lumo::bridgetest
