// The surface's CSV files: which rows become points, band files through the product's band
// parameters, and files that cannot be read or written.
#include "CViewCommand.h"
#include "TestControlSurfaceEventsFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace lumo::cstest {
namespace {

using CSVRows = std::vector<std::vector<std::string>>;

// Adds to the events fixture a scratch folder, the command class that the error popups need, and
// helpers that run the load and save events. Results are read back from layer 0 as real values, so
// tests compare them directly with the numbers in the files.
class ControlSurfaceCSVTest : public ControlSurfaceEventsTest {
protected:
    static CObjectHandlers& commandHandlers()
    {
        // A local static lives until the process ends, so the tests of this class share one table,
        // which is filled by the first of them.
        static CObjectHandlers table;
        return table;
    }

    void SetUp() override
    {
        ControlSurfaceEventsTest::SetUp();
        if (HasFatalFailure())
            return;
        CObjectHandlers& table = commandHandlers();
        // The table outlives a single test; the check keeps later tests from registering the base
        // handlers a second time.
        if (table.attrHandlers.isEmpty())
            CObject::registerHandlers(table);
        creator(CViewCommand::Tag, &CViewCommand::create, &table);
        tags.push_back(CViewCommand::Tag);
        // The process id and the test name keep runs at the same time, and the tests of one run,
        // out of each other's files.
        folder = std::filesystem::temp_directory_path() /
                 ("lumo-surface-csv-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder of the same name may be left from a run that ended
        // early. Leftover files would upset the tests that count files or expect one to be
        // missing.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }

    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        ControlSurfaceEventsTest::TearDown();
    }

    // The product's surface in band form (or the given one), whose two error commands open a
    // popup the test surface writes down.
    void makeCSVSurface(const char* form = "2")
    {
        makeEventsSurface({{"csv-table-format", form}}, [](CObject* surface) {
            // The event name is also the child's name and the event it listens for, so a failed
            // load and a failed save each reach a command of their own.
            for (const char* event : {"error-csv-load", "error-csv-save"})
                plainChild(surface, CViewCommand::Tag, event,
                           {{"on-event", event}, {"run-event", "popup-toggle"}, {"run-event-target", "."}});
        });
    }

    // Rows are appended, so the caller passes an empty table and keeps owning it. The returned
    // pointer is that same table, which lets the call stand inside an argument. Rows may differ in
    // length; a short one simply has fewer cells.
    static CCSVTable* tableOf(const CSVRows& rows, CCSVTable& table)
    {
        for (const auto& row : rows) {
            const int r = table.addRow();
            for (size_t c = 0; c < row.size(); ++c)
                table.addValue(r, static_cast<int>(c), CString(row[c].c_str()));
        }
        return &table;
    }

    std::string writeFile(const char* name, const std::string& content)
    {
        const std::filesystem::path path = folder / name;
        // Binary mode keeps the line ends as given. The stream is a temporary, so the file is
        // flushed and closed at the end of this statement, before a test loads it.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    // A file that cannot be opened gives an empty string and no failure, so callers compare the
    // content with what they expect.
    std::string readFile(const char* name)
    {
        std::ifstream in(folder / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    long perform(const char* event, const char* name)
    {
        // The folder and the file name travel as separate attributes, and the path carries its
        // closing slash.
        CObject::CAttributeMap map = params({{"path", folder.string() + "/"}, {"filename", name}});
        return s->runEvent(CString(event), map);
    }

    double freq(int i) { return layer0().paramX->getRealValue(i, -1); }
    double gain(int i) { return layer0().paramY->getRealValue(i, -1); }
    double bwReal(int i) { return layer0().paramBW->getRealValue(i, -1); }
    // The band count is itself a parameter and comes back as a double, hence the cast.
    int count() { return static_cast<int>(layer0().paramCount->getRealValue(0, -1)); }

    std::filesystem::path folder;
};

TEST_F(ControlSurfaceCSVTest, CurveRowsReachBothEndsAndKeepTheLaterOfCloseRows)
{
    makeCSVSurface("1");
    struct Case {
        const char* name;
        CSVRows rows;
        std::vector<std::pair<double, std::string>> expected;
    };
    // Rows come out sorted, with 20 and 20000 added at "0.0" where the ends are not covered. A row
    // at 20.005 already serves as the low end, so no 20.0 is added, and 19.99 does not appear. Of
    // 500 and 500.005 only the later stays. A row above 20000, one without a number or one with a
    // single cell is dropped, which leaves the same result as an empty table.
    const std::vector<Case> cases = {
        {"two rows", {{"1000", "-2"}, {"100", "3"}},
         {{20.0, "0.0"}, {100.0, "3"}, {1000.0, "-2"}, {20000.0, "0.0"}}},
        {"near the low end", {{"20.005", "1"}, {"19.99", "5"}},
         {{20.005, "1"}, {20000.0, "0.0"}}},
        {"close rows", {{"500", "1"}, {"500.005", "2"}},
         {{20.0, "0.0"}, {500.005, "2"}, {20000.0, "0.0"}}},
        {"beyond the high end and not numbers", {{"20000.01", "1"}, {"abc", "1"}, {"300"}},
         {{20.0, "0.0"}, {20000.0, "0.0"}}},
        {"empty", {}, {{20.0, "0.0"}, {20000.0, "0.0"}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCSVTable table;
        CStructArray<CControlSurfaceEvents::CPointData, 32> items;
        ASSERT_TRUE(CControlSurfaceEvents::collectCSVPoints(*tableOf(c.rows, table), 1, 0.0, items));
        // The value is compared as text: a cell "3" must stay "3", while the added ends read
        // "0.0".
        std::vector<std::pair<double, std::string>> got;
        for (int i = 0; i < items.getCount(); ++i)
            got.emplace_back(items[i].frequency, str(items[i].valueText));
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(ControlSurfaceCSVTest, BandRowsNeedThreeNumbersAndDefaultToPeaking)
{
    makeCSVSurface();
    struct Expected {
        double frequency, gain, bandwidth, dyn;
        std::string type;
        // The defaulted comparison lets the whole vectors be compared at once, so count, order and
        // each field are checked together.
        bool operator==(const Expected&) const = default;
    };
    struct Case {
        const char* name;
        CSVRows rows;
        std::vector<Expected> expected;
    };
    // Frequency, gain and bandwidth must be present as numbers or the row is dropped. In "every
    // cell" the row at 100 comes out before the one at 200, its dyn "x" becomes 0, and its missing
    // type becomes "Peaking".
    const std::vector<Case> cases = {
        // The product's layer has no dyn parameter: its default is 0.
        {"one band", {{"1000", "6", "1"}}, {{1000.0, 6.0, 1.0, 0.0, "Peaking"}}},
        {"too few cells", {{"1000", "6"}}, {}},
        {"bandwidth not a number", {{"1000", "6", "wide"}}, {}},
        {"every cell", {{"200", "-3", "0.5", "0.25", "Hi-shelf"}, {"100", "1", "2", "x"}},
         {{100.0, 1.0, 2.0, 0.0, "Peaking"}, {200.0, -3.0, 0.5, 0.25, "Hi-shelf"}}},
        // Close bands are all kept: only a curve merges them.
        {"close bands", {{"500", "1", "1"}, {"500.001", "2", "1"}},
         {{500.0, 1.0, 1.0, 0.0, "Peaking"}, {500.001, 2.0, 1.0, 0.0, "Peaking"}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCSVTable table;
        CStructArray<CControlSurfaceEvents::CPointData, 32> items;
        ASSERT_TRUE(CControlSurfaceEvents::collectCSVPoints(*tableOf(c.rows, table), 2, s->getCSVDefaultDyn(), items));
        std::vector<Expected> got;
        for (int i = 0; i < items.getCount(); ++i)
            got.push_back({items[i].frequency, items[i].gain, items[i].bandwidth, items[i].dyn,
                           str(items[i].filterTypeText)});
        EXPECT_EQ(got, c.expected);
    }
    // A layer's dyn default fills a row without a dyn cell; a dyn cell that is no number gives 0.
    CCSVTable dynTable;
    CStructArray<CControlSurfaceEvents::CPointData, 32> dynItems;
    ASSERT_TRUE(CControlSurfaceEvents::collectCSVPoints(*tableOf({{"300", "0", "1"}, {"400", "0", "1", "?"}}, dynTable),
                                                        2, 0.4, dynItems));
    ASSERT_EQ(dynItems.getCount(), 2);
    EXPECT_DOUBLE_EQ(dynItems[0].dyn, 0.4);
    EXPECT_DOUBLE_EQ(dynItems[1].dyn, 0.0);

    CCSVTable table;
    CStructArray<CControlSurfaceEvents::CPointData, 32> items;
    // A form other than the two known ones is refused through the return value. A table without
    // usable rows is different: it returns true with no items.
    EXPECT_FALSE(CControlSurfaceEvents::collectCSVPoints(table, 3, 0.0, items));
}

TEST_F(ControlSurfaceCSVTest, BandFileReplacesTheBandsInOneStep)
{
    makeCSVSurface();
    // More bands than the file holds, so the load has to lower the count to 2 as well as overwrite
    // values.
    writeBandCount(5);
    // The fixture's gain parameter holds factors from 0.17 to 5.7.
    writeFile("bands.csv", "# exported bands\r\n2000;0.5;0.5\r\n\r\n150,3,1.5,0,Peaking\r\n");
    const int record = undoRecord();
    ASSERT_EQ(firstLine(perform("perform-csv-load", "bands.csv")), "");
    settle();
    ASSERT_EQ(count(), 2);
    EXPECT_NEAR(freq(0), 150.0, 1e-6);
    EXPECT_NEAR(gain(0), 3.0, 1e-6);
    EXPECT_NEAR(bwReal(0), 1.5, 1e-6);
    EXPECT_NEAR(freq(1), 2000.0, 1e-6);
    EXPECT_NEAR(gain(1), 0.5, 1e-6);
    EXPECT_NEAR(bwReal(1), 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(mode(0), modeBridge->convertStringToRealValue(CString("Peaking"), 0));
    EXPECT_NE(undoRecord(), record);
    EXPECT_EQ(freqBridge->getUndoDataId(), -1);
    EXPECT_TRUE(s->popups.empty());
}

TEST_F(ControlSurfaceCSVTest, ImportIsCutToTheBandMaximum)
{
    makeCSVSurface();
    const int maximum = static_cast<int>(layer0().paramCount->getMaxValue(0));
    // A maximum of 0 would make the index in the last check -1.
    ASSERT_GT(maximum, 0);
    std::string rows;
    // Five rows too many, in rising order, so the cut takes the highest frequencies. With a
    // maximum of 8, for example, the last band kept would be 100 + 10 * 7 = 170.
    for (int i = 0; i < maximum + 5; ++i)
        rows += std::to_string(100 + 10 * i) + ",0,1\r\n";
    writeFile("many.csv", rows);
    ASSERT_EQ(firstLine(perform("perform-csv-load", "many.csv")), "");
    settle();
    EXPECT_EQ(count(), maximum);
    EXPECT_NEAR(freq(maximum - 1), 100.0 + 10.0 * (maximum - 1), 1e-6);
}

TEST_F(ControlSurfaceCSVTest, AFileThatCannotBeReadLeavesTheBandsAndShowsTheError)
{
    makeCSVSurface();
    writeBand(2, 1.0, 500.0, 3.0);
    const int before = count();
    const int record = undoRecord();
    // The event itself returns no error for a missing file; the failure shows only in the popup
    // counted below.
    ASSERT_EQ(firstLine(perform("perform-csv-load", "missing.csv")), "");
    settle();
    EXPECT_EQ(count(), before);
    EXPECT_NEAR(freq(2), 500.0, 1e-6);
    EXPECT_EQ(undoRecord(), record);
    EXPECT_EQ(s->popups.size(), 1u);
}

TEST_F(ControlSurfaceCSVTest, ExportWritesTheBandsSortedAndReadsBackTheSame)
{
    makeCSVSurface();
    writeBandCount(3);
    // Written out of frequency order, each with its own gain, so that a sort which moved
    // frequencies without their gains would be noticed.
    writeBand(0, 1.0, 4000.0, 0.5);
    writeBand(1, 1.0, 250.0, 4.0);
    writeBand(2, 1.0, 1000.0, 1.0);
    frame();
    ASSERT_EQ(firstLine(perform("perform-csv-save", "out.csv")), "");
    const std::string text = readFile("out.csv");
    // Three rows, each ended by a carriage return and a line feed, sorted by frequency.
    CCSVTable table;
    ASSERT_TRUE(table.loadFromFile(CString((folder / "out.csv").string().c_str())));
    ASSERT_EQ(table.getRowCount(), 3);
    size_t lines = 0;
    // The search goes on two characters after each match, past the pair just counted.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 3u);
    bool ok = false;
    EXPECT_NEAR(table.getValue(0, 0).stof(&ok), 250.0, 0.01);
    EXPECT_NEAR(table.getValue(1, 0).stof(&ok), 1000.0, 0.01);
    EXPECT_NEAR(table.getValue(2, 0).stof(&ok), 4000.0, 0.01);
    EXPECT_NEAR(table.getValue(0, 1).stof(&ok), 4.0, 0.01);

    // Cleared, then loaded from the export: the same bands, in frequency order.
    writeBandCount(1);
    ASSERT_EQ(firstLine(perform("perform-csv-load", "out.csv")), "");
    settle();
    ASSERT_EQ(count(), 3);
    const std::vector<std::pair<double, double>> expected = {{250.0, 4.0}, {1000.0, 1.0}, {4000.0, 0.5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(freq(i), expected[i].first, 0.01);
        EXPECT_NEAR(gain(i), expected[i].second, 0.01);
        EXPECT_DOUBLE_EQ(mode(i), 1.0);
    }
}

TEST_F(ControlSurfaceCSVTest, AFailedWriteKeepsTheOldFileAndShowsTheError)
{
    makeCSVSurface();
    writeFile("kept.csv", "old content\r\n");
    // Each stage of replacing the file is made to fail in turn. Whichever one it is, the old
    // content must still be readable afterwards.
    for (CFileReplacer::Step step : {CFileReplacer::Step::Open, CFileReplacer::Step::Write, CFileReplacer::Step::Flush,
                                     CFileReplacer::Step::Rename}) {
        s->getCSVFileReplacer().setFailingStep(step);
        // Popups pile up over the passes, so each pass expects one more than before, not a total
        // of one.
        const size_t shown = s->popups.size();
        ASSERT_EQ(firstLine(perform("perform-csv-save", "kept.csv")), "");
        EXPECT_EQ(readFile("kept.csv"), "old content\r\n");
        EXPECT_EQ(s->popups.size(), shown + 1);
    }
    // Nothing but the file itself is left in the folder.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(ControlSurfaceCSVTest, AnotherFormOrNoEditLayerDoesNothing)
{
    makeCSVSurface();
    // None of these texts is a known form: 3 lies past the two in use, and "bands" is not a
    // number. Load and save then do nothing, without an error popup.
    for (const char* form : {"0", "", "bands", "3"}) {
        SCOPED_TRACE(form);
        ASSERT_EQ(firstLine(s->setAttribute(CString("csv-table-format"), CString(form), true)), "");
        writeFile("in.csv", "1000,6,1\r\n");
        const int before = count();
        ASSERT_EQ(firstLine(perform("perform-csv-load", "in.csv")), "");
        ASSERT_EQ(firstLine(perform("perform-csv-save", "none.csv")), "");
        settle();
        EXPECT_EQ(count(), before);
        EXPECT_FALSE(std::filesystem::exists(folder / "none.csv"));
        EXPECT_TRUE(s->popups.empty());
    }
    // The form is valid again, so from here only the missing edit layer can stop the events. The
    // file in.csv is still there from the loop, so the load has something to read.
    ASSERT_EQ(firstLine(s->setAttribute(CString("csv-table-format"), CString("2"), true)), "");
    s->setEditLayer(4);
    const int before = count();
    ASSERT_EQ(firstLine(perform("perform-csv-load", "in.csv")), "");
    ASSERT_EQ(firstLine(perform("perform-csv-save", "none.csv")), "");
    settle();
    EXPECT_EQ(count(), before);
    EXPECT_FALSE(std::filesystem::exists(folder / "none.csv"));
}

} // namespace
} // namespace lumo::cstest
