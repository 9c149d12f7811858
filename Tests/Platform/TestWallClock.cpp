// The wall clock: ctime's text form in local time, English names under any locale, and a time
// a test sets.
#include "WallClock.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace lumo;

namespace {

class WallClockZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        savedZone = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
        savedLocale = std::setlocale(LC_TIME, nullptr);
    }

    void TearDown() override
    {
        WallClock::useSystemTime();
        if (savedZone)
            setenv("TZ", savedZone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        std::setlocale(LC_TIME, savedLocale.c_str());
    }

    // Without tzset: the clock follows a changed TZ by itself, as ctime does.
    static void zone(const char* tz) { setenv("TZ", tz, 1); }

    std::optional<std::string> savedZone;
    std::string savedLocale;
};

// 2026-12-03 08:05:00 UTC.
constexpr std::time_t Dec3 = 1796285100;

TEST_F(WallClockZone, LocalTimeInCtimeFormWithAPaddedDay)
{
    const struct {
        const char* zone;
        std::time_t time;
        const char* text;
    } cases[] = {
        {"UTC0", 0, "Thu Jan  1 00:00:00 1970\n"},
        {"UTC0", Dec3, "Thu Dec  3 08:05:00 2026\n"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", Dec3, "Thu Dec  3 09:05:00 2026\n"},
        {"EST5", Dec3, "Thu Dec  3 03:05:00 2026\n"},
        {"UTC+12", Dec3 - 9 * 3600, "Wed Dec  2 11:05:00 2026\n"},
        {"UTC0", Dec3 + 20 * 86400, "Wed Dec 23 08:05:00 2026\n"},
    };
    for (const auto& c : cases) {
        zone(c.zone);
        EXPECT_EQ(WallClock::format(c.time), c.text) << c.zone;
    }
}

TEST_F(WallClockZone, EnglishNamesUnderAGermanLocaleAsCtimeGivesThem)
{
    zone("CET-1CEST,M3.5.0,M10.5.0/3");
    tzset(); // for the reference: ctime_r does not read TZ again
    if (std::setlocale(LC_TIME, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (Tools/setup-deps makes it)";
    // The locale is in force: strftime names the month in German.
    std::tm parts{};
    localtime_r(&Dec3, &parts);
    char month[16];
    ASSERT_GT(std::strftime(month, sizeof month, "%b", &parts), 0u);
    EXPECT_EQ(std::string(month), "Dez");

    for (std::time_t t : {std::time_t(0), Dec3, Dec3 + 123456789, Dec3 - 987654321}) {
        char reference[32];
        ASSERT_NE(ctime_r(&t, reference), nullptr);
        EXPECT_EQ(WallClock::format(t), reference) << t;
    }
}

TEST_F(WallClockZone, ASetTimeHoldsUntilTheSystemTimeIsUsedAgain)
{
    zone("UTC0");
    WallClock::setTime(Dec3);
    EXPECT_EQ(WallClock::now(), Dec3);
    EXPECT_EQ(WallClock::text(), "Thu Dec  3 08:05:00 2026\n");
    WallClock::useSystemTime();
    const std::time_t before = std::time(nullptr);
    EXPECT_GE(WallClock::now(), before);
}

} // namespace
