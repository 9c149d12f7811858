// The update-check reminder: the date taken from the wall clock's text, the check with a set
// clock in a set time zone under a German time locale (stored in the test's application data,
// shown in the title, the page opened at the next pump only), later editors showing the stored
// date, damaged stored dates, the title templates, and a reminder without its opener.
#include "CAppDataListener.h"
#include "CUpdateData.h"
#include "EditorHelpersFixture.h"
#include "WallClock.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <optional>

namespace lumo::helperstest {
namespace {

// Hears the writes of the stored date, with their sender.
class DateListener : public CAppDataListener<int> {
public:
    using CAppDataListener::CAppDataListener;
    ~DateListener() override { setUpdateNotifier(nullptr, nullptr); }
    void onUpdate(const CUpdateData* data) override { senders.push_back(data->sender); }
    std::vector<const void*> senders;
};

// 2026-12-03 08:05:00 UTC: 09:05 in Central European time.
constexpr std::time_t Dec3 = 1796285100;
constexpr const char* CentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

class LastCheckDateTest : public EditorHelpersTest {
protected:
    void SetUp() override
    {
        EditorHelpersTest::SetUp();
        const char* tz = std::getenv("TZ");
        savedZone = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
        savedLocale = std::setlocale(LC_TIME, nullptr);
        setenv("TZ", CentralEurope, 1);
        tzset();
        germanTime = std::setlocale(LC_TIME, "de_DE.UTF-8") != nullptr;
        WallClock::setTime(Dec3);
    }

    void TearDown() override
    {
        WallClock::useSystemTime();
        std::setlocale(LC_TIME, savedLocale.c_str());
        if (savedZone)
            setenv("TZ", savedZone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        EditorHelpersTest::TearDown();
    }

    CLastCheckDate* openReminder(const char* tmpl, const char* name)
    {
        CView* root = open(ui, tmpl, name);
        EXPECT_NE(root, nullptr) << ::testing::PrintToString(lastError);
        return root != nullptr ? dynamic_cast<CLastCheckDate*>(root->findObject(CString(".last-check-date")))
                               : nullptr;
    }

    // The stored date as a later editor reads it: from the disk, not the cache.
    static std::string storedDate()
    {
        AppDataLocal.reset();
        return str(AppDataLocal.getString(CString(CLastCheckDate::StoreKey), CString("<none>")));
    }

    std::optional<std::string> savedZone;
    std::string savedLocale;
    bool germanTime = false;
};

TEST(LastCheckDateText, TheDateIsMonthDayWithoutLeadingZeroAndTrimmedYearOfExactlyFivePieces)
{
    const struct {
        const char* text;
        const char* date; // null: no date
    } cases[] = {
        {"Thu Dec  3 09:05:00 2026\n", "Dec 3, 2026"},
        {"Wed Dec 23 08:05:00 2026\n", "Dec 23, 2026"},
        {"Mon Jan 03 00:00:00 2028", "Jan 3, 2028"},
        {"  Sun   Mar  9 1:00  2025\t\r\n", "Mar 9, 2025"},
        {"Sun Mar 9 1:00 2025 \n", nullptr},
        {"Sun Mar xx 1:00 2025", "Mar 0, 2025"},
        {"Sun Mar 0x10 1:00 2025", "Mar 0, 2025"},
        {"Sun Mar #10 1:00 2025", "Mar 0, 2025"},
        {"Thu Dec 3 2026", nullptr},
        {"Thu Dec 3 09:05:00 2026 CET", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CString date("untouched");
        EXPECT_EQ(CLastCheckDate::dateFromClockText(CString(c.text), date), c.date != nullptr);
        EXPECT_EQ(str(date), c.date != nullptr ? c.date : "untouched");
    }
}

TEST_F(LastCheckDateTest, ACheckStoresTheDayShowsItAndOpensThePageAtTheNextPump)
{
    // Without de_DE.UTF-8 (Tools/setup-deps makes it) the check runs under the C locale; the
    // clock's own test reports that case as skipped.
    RecordProperty("time-locale", germanTime ? "de_DE.UTF-8" : "C");
    CLastCheckDate* reminder = openReminder("test:reminder", "first");
    ASSERT_NE(reminder, nullptr);
    // Nothing stored yet: the template is kept, the title is empty.
    EXPECT_EQ(attr(reminder, "title"), "");
    EXPECT_EQ(str(reminder->getTitleTemplate()), "(last checked on %date%)");
    CLastCheckDate* other = openReminder("test:reminder", "other");
    ASSERT_NE(other, nullptr);

    int owner = 0;
    DateListener listener(&owner);
    const CString key(CLastCheckDate::StoreKey);
    listener.setUpdateNotifier(&AppDataLocal, &key);
    EXPECT_EQ(reminder->runEvent(CString("check")), 0);
    EXPECT_EQ(attr(reminder, "title"), "(last checked on Dec 3, 2026)");
    EXPECT_EQ(str(reminder->getLastCheckDate()), "Dec 3, 2026");
    EXPECT_EQ(listener.senders, std::vector<const void*>{reminder});
    listener.setUpdateNotifier(nullptr, nullptr);
    // The page opens after the handler returned, once.
    EXPECT_EQ(takeOpened(), std::vector<std::string>{});
    loop.pump();
    EXPECT_EQ(takeOpened(),
              std::vector<std::string>{"https://x.test/productversioncheck/?product=Dravel&version=2.3&eref=Dravel"});
    loop.pump();
    EXPECT_EQ(takeOpened(), std::vector<std::string>{});

    // The other open editor does not follow; the stored date is in the test's folder.
    EXPECT_EQ(attr(other, "title"), "");
    EXPECT_EQ(storedDate(), "Dec 3, 2026");
    bool found = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefs.folder / "user"))
        found = found || entry.path().filename() == CLastCheckDate::StoreKey;
    EXPECT_TRUE(found);

    // An editor made afterwards shows it at set-up.
    CLastCheckDate* later = openReminder("test:reminder", "later");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(attr(later, "title"), "(last checked on Dec 3, 2026)");
}

TEST_F(LastCheckDateTest, AMissingOrDamagedStoredDateGivesAnEmptyTitle)
{
    // A block whose string claims more bytes than it has; then a file that is no block at all.
    const unsigned char overlong[] = {0xE8, 0x03, 0x00, 0x00, 'D', 'e'};
    CAppData::CByteBuffer block;
    block.allocinit(sizeof overlong);
    std::memcpy(block.getPtr(), overlong, sizeof overlong);
    AppDataLocal.setData(CString(CLastCheckDate::StoreKey), block, nullptr, CAppData::StringTag);
    AppDataLocal.reset();
    CLastCheckDate* reminder = openReminder("test:reminder", "overlong");
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(attr(reminder, "title"), "");
    EXPECT_EQ(str(reminder->getLastCheckDate()), "");

    std::filesystem::path file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefs.folder / "user"))
        if (entry.path().filename() == CLastCheckDate::StoreKey)
            file = entry.path();
    ASSERT_FALSE(file.empty());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a block at all";
    AppDataLocal.reset();
    reminder = openReminder("test:reminder", "garbage");
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(attr(reminder, "title"), "");

    // A wrong tag reads as nothing stored.
    AppDataLocal.setString(CString("other-key"), CString("x"), nullptr);
    AppDataLocal.setData(CString(CLastCheckDate::StoreKey), block, nullptr, makeTag("blob"));
    AppDataLocal.reset();
    reminder = openReminder("test:reminder", "wrong-tag");
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(attr(reminder, "title"), "");
}

TEST_F(LastCheckDateTest, EveryPlaceholderIsFilledAndATemplateWithoutOneIsShownOnceADateIsKnown)
{
    const struct {
        const char* tmpl;
        const char* before;
        const char* after;
    } cases[] = {
        {"test:reminder-twice", "", "Dec 3, 2026, again Dec 3, 2026!"},
        {"test:reminder-plain", "", "Checked."},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpl);
        AppDataLocal.setString(CString(CLastCheckDate::StoreKey), CString(), nullptr);
        AppDataLocal.reset();
        const std::string name = "reminder" + std::to_string(made++);
        CLastCheckDate* reminder = openReminder(c.tmpl, name.c_str());
        ASSERT_NE(reminder, nullptr);
        EXPECT_EQ(attr(reminder, "title"), c.before);
        EXPECT_EQ(reminder->runEvent(CString("check")), 0);
        EXPECT_EQ(attr(reminder, "title"), c.after);
        loop.pump();
        EXPECT_EQ(takeOpened(), std::vector<std::string>{"https://x.test/check"});
    }
    // A date holding the placeholder itself is inserted once, not searched again.
    AppDataLocal.setString(CString(CLastCheckDate::StoreKey), CString("%date%"), nullptr);
    AppDataLocal.reset();
    CLastCheckDate* reminder = openReminder("test:reminder-twice", "self");
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(attr(reminder, "title"), "%date%, again %date%!");
}

TEST_F(LastCheckDateTest, WithoutItsOpenerACheckOpensNothingButStillRecordsTheDate)
{
    CLastCheckDate* reminder = openReminder("test:reminder-no-opener", "lonely");
    ASSERT_NE(reminder, nullptr);
    console.take();
    EXPECT_EQ(reminder->runEvent(CString("check")), 0);
    EXPECT_EQ(logged("NULL pointer usage detected!").size(), 1u);
    EXPECT_EQ(attr(reminder, "title"), "(last checked on Dec 3, 2026)");
    loop.pump();
    EXPECT_EQ(takeOpened(), std::vector<std::string>{});
    EXPECT_EQ(storedDate(), "Dec 3, 2026");
}

} // namespace
} // namespace lumo::helperstest
