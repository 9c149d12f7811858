// The file dialog with the scripted chooser of the headless window system: a request opens its
// panel one loop pass after it is made, the result event reaches the requester's listeners one
// pass later (bridged), and the request is closed in every case.
#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CFileDialog.h"
#include "TempPrefsFolders.h"
#include "ViewTestSupport.h"

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumo {
namespace {

using testsupport::positionless;
using testsupport::str;
using testsupport::utf8Of;
using viewtest::Lines;

// One parameter of a result event as the listener saw it: its type and its text.
struct Seen {
    CAttribute::EType type;
    std::string text;
    // Type and text both count, so an Int 2015 differs from a String 2015. It also lets whole
    // parameter maps be compared in one expectation.
    bool operator==(const Seen& other) const = default;
};
using SeenParams = std::map<std::string, Seen>;

// GoogleTest finds this function by its name and argument type and uses it to print a failed
// comparison as type and text instead of raw bytes.
void PrintTo(const Seen& seen, std::ostream* out)
{
    *out << "{type " << int(seen.type) << ", \"" << seen.text << "\"}";
}

Seen textOf(const char* text)
{
    return {CAttribute::String, text};
}

// What the dialog put in an event, less what its delivery added.
SeenParams withoutDeliveryKeys(SeenParams params)
{
    // Delivery adds these keys to the parameters of the event. With them removed, the rest can be
    // compared exactly, so an unexpected extra key from the dialog fails the test.
    for (const char* key : {"sender", "event-name", "listener", "listener-id", "listener-proc"})
        params.erase(key);
    return params;
}

// The bytes of a text as a path reaches the system.
std::string pathBytes(const CString& text)
{
    CBuffer<unsigned char, 48, CLumoMemAllocator> bytes;
    text.convertToUTF8Path(bytes);
    // The last byte of the buffer is not part of the text and is left off. Building the string
    // from pointer and length keeps bytes that are not valid UTF-8.
    return std::string(reinterpret_cast<const char*>(bytes.getPtr()), static_cast<size_t>(bytes.getCapacity() - 1));
}

// Each test gets empty stores, a headless window system with a scripted chooser, and an editor
// root with one requester view, known as ui.editor.presets. A listener copies what arrives into
// events. Tests queue answers, make a request and pump the loop, since nothing is shown or
// delivered before that.
class FileDialogTest : public viewtest::ViewTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prefs.make("lumo-filedialog"));
        // Both stores are globals that outlive a test. Without a reset here and in TearDown, a
        // folder remembered by one test would be offered in the next.
        AppDataLocal.reset();
        AppDataGlobal.reset();
        ViewTest::SetUp();
        // The dialog looks for the current window system when the panel is due, so this one must
        // be current before the loop is pumped.
        system.makeCurrent();
        system.fileChooser().setLogSink([this](const std::string& line) { chooserLines.push_back(line); });
        editor = makeRoot("editor", 200, 100);
        ASSERT_NE(editor, nullptr);
        requester = makeView(editor, "presets", {});
        ASSERT_NE(requester, nullptr) << ::testing::PrintToString(lastError);
        results = listener(ui, "results");
        // The parameters are copied into own strings during the call, so that tests can look at
        // them after the event is gone.
        results->action = [this](evtest::CListener*, CObject::CAttributeMap& params) {
            SeenParams seen;
            // An empty value is left undefined, which a reader sees as no value.
            for (auto it = params.begin(); it != params.end(); ++it)
                if (!it.value().isUndef())
                    seen[utf8Of(it.key())] = Seen{it.value().getType(), str(it.value().getString())};
            events.push_back(seen);
            auto* path = params.findNode(CString("path"));
            auto* name = params.findNode(CString("filename"));
            rawPath = path != nullptr ? pathBytes(path->value.getString()) : "<none>";
            rawName = name != nullptr ? pathBytes(name->value.getString()) : "<none>";
            return 0L;
        };
        // Drops whatever building the views wrote, so a test that expects an empty console sees
        // the lines of the dialog alone.
        console.take();
    }

    void TearDown() override
    {
        // Whatever a test left posted runs to its end before the loop goes.
        for (int i = 0; i < 4; ++i)
            loop.pump();
        // The views go while the stores still exist, and the folder is removed after the stores
        // have been reset.
        ViewTest::TearDown();
        AppDataLocal.reset();
        AppDataGlobal.reset();
        prefs.remove();
    }

    // Listens to the requester's event under that name.
    void listenTo(const char* event) { listen(results, requester, event); }

    static CFileDialog::CCreateDialogParams request(int mode, const char* event, const char* type = nullptr,
                                                    const char* description = nullptr)
    {
        CFileDialog::CCreateDialogParams made;
        made.mode = mode;
        made.resultEvent = CString(event);
        // Without a type the map stays empty: the chooser then gets no extension filter and a
        // result has no type to take an extension from.
        if (type != nullptr)
            made.fileTypes[CString(type)] = CString(description != nullptr ? description : "files");
        return made;
    }

    // Makes the request, then runs the open and the bridged event.
    void run(CFileDialog& dialog, const CFileDialog::CCreateDialogParams& made)
    {
        // create must succeed here, so errors that show up later, when the panel is due, are
        // expected on the console and not as a return value.
        const long error = dialog.create(requester, made);
        ASSERT_EQ(error, 0) << ::testing::PrintToString(viewtest::errorLines(error));
        // The first pass opens the panel and takes the queued answer. The second delivers the
        // bridged event and closes the request.
        loop.pump();
        loop.pump();
    }

    // The remembered folder under a key of a store; none when nothing is stored.
    static std::optional<std::string> stored(CAppData& store, const char* key)
    {
        CAppData::CByteBuffer block;
        store.getData(CString(key), block, CFileDialog::FolderTag, false);
        // An empty block is how the store answers for a key it does not have, which is kept apart
        // from a stored folder with empty text.
        if (block.getCapacity() == 0)
            return std::nullopt;
        // Starts with a text no test expects, so a read that reports success but sets nothing is
        // noticed.
        CString folder("<unread>");
        EXPECT_EQ(CFileDialog::readRememberedFolder(block, folder), 0);
        return pathBytes(folder);
    }

    static void remember(CAppData& store, const char* key, const char* folder)
    {
        // Writes the block with the dialog's own writer and tag, so that the dialog reads it like
        // one it stored itself. The text is taken as path bytes, not as checked UTF-8.
        CAppData::CByteBuffer block;
        CString text;
        text.assignPathBytes(reinterpret_cast<const unsigned char*>(folder));
        CFileDialog::writeRememberedFolder(text, block);
        store.setData(CString(key), block, nullptr, CFileDialog::FolderTag);
    }

    testsupport::TempPrefsFolders prefs;
    WindowSystem system;
    std::vector<std::string> chooserLines;
    // These three point into the tree held by rootKeeper. A test that drops the tree early must
    // set them to null.
    CView* editor = nullptr;
    CView* requester = nullptr;
    evtest::CListener* results = nullptr;
    std::vector<SeenParams> events;
    std::string rawPath, rawName;
};

// ---- Every edge case of the dialog, as a table ----

struct EdgeCase {
    const char* name;
    int mode;
    const char* fileType;   // null: no file types
    const char* defaultExtension;
    bool numbered;
    const char* proposed;   // the request's file name
    // Empty: the request neither reads nor remembers a folder.
    const char* folderKey;
    std::optional<std::string> chosen; // none: cancelled
    // For a save the forbidden characters are already blanks here; for an open it is the request's
    // file name as given.
    std::string expectedProposal;      // what the chooser was offered
    std::vector<std::string> expectedExtensions;
    std::optional<SeenParams> expected; // none: no event
    const char* storedLocal;            // the folder remembered under "defpath-preset"; null: none
};

TEST_F(FileDialogTest, EveryEdgeCaseOfARequest)
{
    const Seen yes{CAttribute::Bool, "true"};
    // A path is split after its last slash, and the extension is what follows the last dot of the
    // name: "/p/a.b.wav" gives "/p/", "a.b.wav" and "wav". A missing extension comes from the
    // request's default or else the first type. Whole names that read as a number or a boolean
    // change type, while 007 stays text because an integer would lose its zeros.
    const EdgeCase cases[] = {
        {"a save name loses slash and question mark but keeps the colon", CFileDialog::ModeSave, "cpf", "", false,
         "Lead/Rhythm: take?2", "", "/p/x.cpf", "Lead Rhythm: take 2", {"cpf"},
         SeenParams{{"path", textOf("/p/")}, {"filename", textOf("x.cpf")}, {"extension", textOf("cpf")}}, nullptr},
        {"every forbidden character of a save name becomes a blank", CFileDialog::ModeSave, "cpf", "", false,
         "a|b\\c/d*e\"f>g<h?i:j", "", "/p/x.cpf", "a b c d e f g h i:j", {"cpf"},
         SeenParams{{"path", textOf("/p/")}, {"filename", textOf("x.cpf")}, {"extension", textOf("cpf")}}, nullptr},
        {"an open name is proposed as it is", CFileDialog::ModeOpen, "cpf", "", false, "a/b?", "", std::nullopt, "a/b?",
         {"cpf"}, std::nullopt, nullptr},
        {"a file chosen in a folder, the folder remembered locally", CFileDialog::ModeOpen, "cpf", "", false, "",
         "defpath-preset", "/home/u/presets/Lead.cpf", "", {"cpf"},
         SeenParams{{"path", textOf("/home/u/presets/")}, {"filename", textOf("Lead.cpf")}, {"extension", textOf("cpf")}},
         "/home/u/presets/"},
        {"a saved name without extension gets the first type", CFileDialog::ModeSave, "cpf", "", false, "", "",
         "/p/name", "", {"cpf"},
         SeenParams{{"path", textOf("/p/")}, {"filename", textOf("name.cpf")}, {"extension", textOf("cpf")}}, nullptr},
        {"a default extension of the request wins over the first type", CFileDialog::ModeSave, "cpf", "txt", false, "",
         "", "/p/name", "", {"cpf"},
         SeenParams{{"path", textOf("/p/")}, {"filename", textOf("name.txt")}, {"extension", textOf("txt")}}, nullptr},
        {"a name that has an extension keeps it", CFileDialog::ModeSave, "cpf", "", false, "", "", "/p/a.b.wav", "",
         {"cpf"}, SeenParams{{"path", textOf("/p/")}, {"filename", textOf("a.b.wav")}, {"extension", textOf("wav")}},
         nullptr},
        {"a dot file's extension is the text after its dot", CFileDialog::ModeOpen, nullptr, "", false, "", "",
         "/p/.hidden", "", {}, SeenParams{{"path", textOf("/p/")}, {"filename", textOf(".hidden")},
                                          {"extension", textOf("hidden")}}, nullptr},
        {"a number as a whole name arrives as an integer", CFileDialog::ModeOpen, nullptr, "", false, "", "", "/p/2015",
         "", {}, SeenParams{{"path", textOf("/p/")}, {"filename", Seen{CAttribute::Int, "2015"}}}, nullptr},
        {"a name true arrives as a boolean", CFileDialog::ModeOpen, nullptr, "", false, "", "", "/p/true", "", {},
         SeenParams{{"path", textOf("/p/")}, {"filename", yes}}, nullptr},
        {"a number with a leading zero stays text", CFileDialog::ModeOpen, nullptr, "", false, "", "", "/p/007", "", {},
         SeenParams{{"path", textOf("/p/")}, {"filename", textOf("007")}}, nullptr},
        {"a path without a slash has no folder", CFileDialog::ModeOpen, nullptr, "", false, "", "", "plain.wav", "", {},
         SeenParams{{"filename", textOf("plain.wav")}, {"extension", textOf("wav")}}, nullptr},
        {"a chosen folder has no name and gets no extension", CFileDialog::ModeOpen, nullptr, "", false, "", "", "/p/",
         "", {}, SeenParams{{"path", textOf("/p/")}}, nullptr},
        {"a numbered result", CFileDialog::ModeOpen, "wav", "", true, "", "", "/p/a.wav", "", {"wav"},
         SeenParams{{"path", textOf("/p/")},
                    {"filecount", Seen{CAttribute::Int, "1"}},
                    {"filename1", textOf("a.wav")},
                    {"extension1", textOf("wav")}},
         nullptr},
        {"a cancel sends nothing and leaves the stored folder", CFileDialog::ModeOpen, "cpf", "", false, "",
         "defpath-preset", std::nullopt, "", {"cpf"}, std::nullopt, "/before/"},
        {"a chosen type that is not offered is a cancel", CFileDialog::ModeOpen, "cpf", "", false, "", "defpath-preset",
         "/p/a.cbf", "", {"cpf"}, std::nullopt, "/before/"},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFileDialog dialog;
        listenTo("on-result");
        // Each case starts from the same remembered folder, so a case that must not store anything
        // is caught if it writes.
        remember(AppDataLocal, "defpath-preset", "/before/");
        CFileDialog::CCreateDialogParams made = request(c.mode, "on-result", c.fileType);
        made.defaultExtension = CString(c.defaultExtension);
        made.isNumberedResult = c.numbered;
        made.fileName = CString(c.proposed);
        made.folderKey = CString(c.folderKey);
        if (c.chosen)
            system.fileChooser().queueChoice(*c.chosen);
        else
            system.fileChooser().queueCancel();
        // The chooser is shared by all cases and keeps every request, so the count before the run
        // is needed to tell that exactly one panel was added.
        const size_t asked = system.fileChooser().requests().size();
        events.clear();
        run(dialog, made);

        ASSERT_EQ(system.fileChooser().requests().size(), asked + 1);
        const FileChooserRequest& shown = system.fileChooser().requests().back();
        EXPECT_EQ(shown.proposedName, c.expectedProposal);
        EXPECT_EQ(shown.allowedExtensions, c.expectedExtensions);
        EXPECT_EQ(shown.mode, c.mode == CFileDialog::ModeSave ? FileChooserMode::Save : FileChooserMode::Open);
        if (c.expected) {
            // Exactly one event may arrive: a second one would make a listener load or save twice.
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0]["sender"], textOf("ui.editor.presets"));
            EXPECT_EQ(events[0]["event-name"], textOf("on-result"));
            EXPECT_EQ(withoutDeliveryKeys(events[0]), *c.expected);
        } else
            EXPECT_TRUE(events.empty());
        // A null in the row means that the starting "/before/" must still be there, be it after a
        // cancel or because the request had no folder key.
        EXPECT_EQ(stored(AppDataLocal, "defpath-preset"), c.storedLocal ? std::optional<std::string>(c.storedLocal)
                                                                         : std::optional<std::string>("/before/"));
        EXPECT_EQ(dialog.getRequestCount(), 0) << "the request is closed in every case";
        EXPECT_EQ(console.take(), Lines());
        chooserLines.clear();
    }
}

TEST_F(FileDialogTest, TheNamesThatLookLikeValuesReadBackAsTheSameText)
{
    listenTo("on-result");
    // The value may arrive as an integer or a boolean, but its text must give back the same file
    // name. 007 must keep its zeros, and 2147483648 is one above the largest 32-bit signed
    // integer.
    for (const char* name : {"2015", "007", "true", "false", "-12", "1e3", "0x10", "2147483648"}) {
        SCOPED_TRACE(name);
        CFileDialog dialog;
        system.fileChooser().queueChoice(std::string("/p/") + name);
        events.clear();
        run(dialog, request(CFileDialog::ModeOpen, "on-result"));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]["filename"].text, name);
    }
}

// ---- The nine requests of the product, as data ----

struct ProductRequest {
    const char* requester;
    // 0 is an open and 1 a save, as the code below treats them.
    int mode;
    const char* type;
    const char* description;
    const char* event;
    const char* folderKey;
    const char* fileName;
    bool global;   // the folder key names the global scope
    const char* key; // the key in its store; null: not remembered
};

TEST_F(FileDialogTest, TheProductsRequestsReachTheirEventsAndRememberTheirFolders)
{
    const ProductRequest rows[] = {
        {"preset manager, load preset", 0, "cpf", "Compressed preset files", "on-preset-load", "defpath-preset", "",
         false, "defpath-preset"},
        {"preset manager, save preset", 1, "cpf", "Compressed preset files", "on-preset-save", "defpath-preset",
         "User: Crunch?", false, "defpath-preset"},
        {"preset manager, load bank", 0, "cbf", "Compressed bank files", "on-bank-load", "defpath-bank", "", false,
         "defpath-bank"},
        {"preset manager, save bank", 1, "cbf", "Compressed bank files", "on-bank-save", "defpath-bank", "User: Bank A",
         false, "defpath-bank"},
        {"cabinet impulse selector", 0, "wav", "Impulse files", "on-load-impulse", "/defpath-impulse", "", true,
         "defpath-impulse"},
        {"equalizer surface, CSV import", 0, "csv", "Comma-separated values file", "on-csv-load", "", "", false,
         nullptr},
        {"equalizer surface, CSV export", 1, "csv", "Comma-separated values file", "on-csv-save", "", "", false,
         nullptr},
        {"quick preset selector, load", 0, "qps", "Quick presets", "on-load-preset", "defpath-quick", "", false,
         "defpath-quick"},
        {"quick preset selector, save", 1, "qps", "Quick presets", "on-save-preset", "defpath-quick", "", false,
         "defpath-quick"},
    };
    // One service handles all rows in turn, so the ids add up: nine requests starting at 1 leave
    // 10 as the next id.
    CFileDialog dialog;
    for (const ProductRequest& row : rows) {
        SCOPED_TRACE(row.requester);
        listenTo(row.event);
        CFileDialog::CCreateDialogParams made = request(row.mode, row.event, row.type, row.description);
        made.folderKey = CString(row.folderKey);
        made.fileName = CString(row.fileName);
        // The folder contains the event name, so each row expects a different one and cannot pass
        // on what an earlier row left under the same key.
        const std::string folder = std::string("/music/") + row.event + "/";
        // An open chooser offers only the type; a saved name gets it from the dialog.
        system.fileChooser().queueChoice(folder + (row.mode == 0 ? std::string("Take 1.") + row.type : "Take 1"));
        events.clear();
        run(dialog, made);

        const FileChooserRequest& shown = system.fileChooser().requests().back();
        EXPECT_EQ(shown.allowedExtensions, std::vector<std::string>{row.type});
        // Of the characters replaced in a save name the rows contain the question mark only, so
        // "User: Crunch?" is offered as "User: Crunch " with its colon kept.
        std::string proposal = row.fileName;
        if (row.mode == 1)
            for (char& c : proposal)
                c = c == '?' ? ' ' : c;
        EXPECT_EQ(shown.proposedName, proposal);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]["event-name"].text, row.event);
        EXPECT_EQ(events[0]["path"].text, folder);
        EXPECT_EQ(events[0]["filename"].text, std::string("Take 1.") + row.type);
        EXPECT_EQ(events[0]["extension"].text, row.type);
        if (row.key != nullptr) {
            // The slash in front of a key selects the global store and is not part of the key
            // there. The other store must have nothing under the key, which would catch a folder
            // written to both.
            EXPECT_EQ(stored(row.global ? static_cast<CAppData&>(AppDataGlobal) : AppDataLocal, row.key), folder);
            EXPECT_EQ(stored(row.global ? static_cast<CAppData&>(AppDataLocal) : AppDataGlobal, row.key), std::nullopt);
        }
    }
    EXPECT_EQ(dialog.getRequestCount(), 0);
    EXPECT_EQ(dialog.peekNextId(), 10);
}

// ---- Life of a request ----

TEST_F(FileDialogTest, ThePanelOpensOnePassLaterAndTheEventArrivesOnePassAfterThat)
{
    listenTo("on-result");
    CFileDialog dialog;
    // Answers are used in the order they are queued, so the first request gets one.csv and the
    // second two.csv.
    system.fileChooser().queueChoice("/a/one.csv");
    system.fileChooser().queueChoice("/b/two.csv");
    CFileDialog::CCreateDialogParams first = request(CFileDialog::ModeOpen, "on-result", "csv");
    // The request's own event parameters travel with the result. They let a requester tell two
    // results of the same event name apart.
    first.eventParams[CString("which")] = CString("first");
    CFileDialog::CCreateDialogParams second = first;
    second.eventParams[CString("which")] = CString("second");
    ASSERT_EQ(dialog.create(requester, first), 0);
    ASSERT_EQ(dialog.create(requester, second), 0);
    EXPECT_TRUE(system.fileChooser().requests().empty()) << "the panel opens after createDialog has returned";
    // A non-null nativeDialog marks a registered request. An id that was not given out yields an
    // empty record instead of an error.
    ASSERT_NE(dialog.getParams(1).nativeDialog, nullptr);
    ASSERT_NE(dialog.getParams(2).nativeDialog, nullptr);
    EXPECT_EQ(dialog.getParams(3).nativeDialog, nullptr);
    EXPECT_EQ(str(dialog.getParams(1).viewFullName), "ui.editor.presets");
    EXPECT_EQ(dialog.getParams(1).notifyServerId, requester->getNotifyServerId());
    // The request named no default extension, so create filled it from the first file type.
    EXPECT_EQ(str(dialog.getParams(2).request.defaultExtension), "csv");

    loop.pump();
    EXPECT_EQ(system.fileChooser().requests().size(), 2u) << "both panels, one after the other";
    EXPECT_TRUE(events.empty()) << "the event is bridged to a later pass";
    // Both opens were posted before either panel ran, so the closes that the panels post come
    // after them and wait for the next pass.
    EXPECT_EQ(dialog.getRequestCount(), 2) << "the closes are posted behind the opens";
    loop.pump();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["which"].text, "first");
    EXPECT_EQ(events[0]["path"].text, "/a/");
    EXPECT_EQ(events[1]["which"].text, "second");
    EXPECT_EQ(events[1]["filename"].text, "two.csv");
    EXPECT_EQ(dialog.getRequestCount(), 0);

    // Ids go on growing: a closed id is not given again.
    system.fileChooser().queueCancel();
    ASSERT_EQ(dialog.create(requester, first), 0);
    // Looking up the old id finds nothing, so a late step that still carries id 1 cannot hit the
    // new request, which has id 3.
    EXPECT_EQ(dialog.getParams(1).nativeDialog, nullptr);
    EXPECT_NE(dialog.getParams(3).nativeDialog, nullptr);
    loop.pump();
    EXPECT_EQ(dialog.getRequestCount(), 1) << "a cancel is closed one pass later as well";
    loop.pump();
    EXPECT_EQ(dialog.getRequestCount(), 0);
    EXPECT_EQ(dialog.peekNextId(), 4);
}

TEST_F(FileDialogTest, ACancelSendsNothingAndAnEmptyQueueCancelsWithALogLine)
{
    listenTo("on-result");
    CFileDialog dialog;
    CFileDialog::CCreateDialogParams made = request(CFileDialog::ModeOpen, "on-result", "cpf");
    made.folderKey = CString("defpath-preset");
    // One cancel is queued for two runs. The second run finds the queue empty, which also counts
    // as a cancel but leaves a line in the chooser's log.
    system.fileChooser().queueCancel();
    run(dialog, made);
    run(dialog, made);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(chooserLines, std::vector<std::string>{"File chooser: no answer queued, cancelled."});
    EXPECT_EQ(stored(AppDataLocal, "defpath-preset"), std::nullopt);
    EXPECT_EQ(dialog.getRequestCount(), 0);
    EXPECT_EQ(console.take(), Lines());
}

TEST_F(FileDialogTest, AnEditorClosedWhileThePanelIsOpenGetsNothingButTheFolderIsRemembered)
{
    listenTo("on-result");
    CFileDialog dialog;
    CFileDialog::CCreateDialogParams made = request(CFileDialog::ModeOpen, "on-result", "wav");
    made.folderKey = CString("/defpath-impulse");
    // Kept as a number, because the requester that could be asked for it no longer exists when it
    // is checked.
    const int serverId = requester->getNotifyServerId();
    ASSERT_TRUE(CNotifyServer::isServerRegistered(serverId));
    system.fileChooser().queueChoice("/irs/room.wav");
    // The host closes the editor while the person looks at the panel: its tree and its
    // notify server go, the listener with them.
    system.fileChooser().setWhileOpen([this](const FileChooserRequest&) {
        // Runs inside the panel call, so the chosen path comes back to a dialog whose requester is
        // already gone. The pointers are cleared so that nothing later in the test follows them.
        rootKeeper.reset();
        requester = nullptr;
        editor = nullptr;
        results = nullptr;
    });
    ASSERT_EQ(dialog.create(requester, made), 0);
    loop.pump();
    // Removes the callback before the loop runs again, so a later panel would not run it a second
    // time.
    system.fileChooser().setWhileOpen(nullptr);
    EXPECT_FALSE(CNotifyServer::isServerRegistered(serverId));
    loop.pump();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(evtest::journal().take(), Lines());
    EXPECT_EQ(console.take(), Lines());
    // Storing the folder needs only the request and the store, not the view, so the choice is
    // remembered although no event could be delivered.
    EXPECT_EQ(stored(AppDataGlobal, "defpath-impulse"), "/irs/");
    EXPECT_EQ(dialog.getRequestCount(), 0);
}

TEST_F(FileDialogTest, ModesTwoAndInvalidAreLoggedAndClosed)
{
    struct ModeCase {
        int mode;
        const char* message;
    };
    const ModeCase cases[] = {
        {2, "Choose file dialog not implemented."},
        {9, "Invalid file dialog mode."},
        {-1, "Invalid file dialog mode."},
    };
    listenTo("on-result");
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        CFileDialog dialog;
        CFileDialog::CCreateDialogParams made = request(c.mode, "on-result", "cpf");
        made.folderKey = CString("defpath-preset");
        // create accepts any mode. The mode is judged when the panel is due, so the message goes
        // to the console with the requester's name, as no caller is left to return it to.
        run(dialog, made);
        EXPECT_EQ(positionless(console.take()),
                  (Lines{c.message, "Sources/UI/CFileDialog( n ) // ui.editor.presets"}));
        EXPECT_TRUE(system.fileChooser().requests().empty()) << "no panel";
        EXPECT_TRUE(chooserLines.empty());
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(stored(AppDataLocal, "defpath-preset"), std::nullopt);
        // A request that fails this way must still be closed, or its record would stay registered
        // for good.
        EXPECT_EQ(dialog.getRequestCount(), 0) << "nothing stays registered";
        EXPECT_EQ(dialog.getParams(1).nativeDialog, nullptr);
    }
}

TEST_F(FileDialogTest, PathsBeyondTheBasicPlaneAndStrayBytesComeBackByteForByte)
{
    struct PathCase {
        const char* name;
        std::string folder;
        std::string file;
    };
    // The third row has bytes that cannot occur in UTF-8, or not in that place. File systems on
    // Linux allow such names, and a path changed on the way would not name the chosen file any
    // more.
    const PathCase cases[] = {
        {"accents and ideographs", "/home/u/caf\xC3\xA9/", "\xE6\xBC\xA2\xE5\xAD\x97.cpf"},
        {"characters beyond the basic plane", "/home/u/\xF0\x9F\x8E\xB8 riffs/", "\xF0\x9D\x84\x9E clef.cpf"},
        {"bytes that are not UTF-8", "/home/u/\xFF\xFE/", "old\xE9.cpf"},
    };
    listenTo("on-result");
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFileDialog dialog;
        CFileDialog::CCreateDialogParams made = request(CFileDialog::ModeOpen, "on-result", "cpf");
        made.folderKey = CString("defpath-preset");
        system.fileChooser().queueChoice(c.folder + c.file);
        events.clear();
        run(dialog, made);
        ASSERT_EQ(events.size(), 1u);
        // Compares the path bytes, not the readable text, in which a stray byte need not look like
        // itself.
        EXPECT_EQ(rawPath, c.folder);
        EXPECT_EQ(rawName, c.file);
        EXPECT_EQ(events[0]["extension"].text, "cpf");

        // The remembered folder reaches the next panel unchanged.
        system.fileChooser().queueCancel();
        run(dialog, made);
        // The folder has now gone from the chooser to the event, into the store and back to the
        // chooser, and must still have the same bytes.
        EXPECT_EQ(system.fileChooser().requests().back().folder, c.folder);
    }
}

TEST_F(FileDialogTest, TheRememberedFolderIsReadFromItsScope)
{
    listenTo("on-result");
    // The impulse key exists in both stores with different folders, so reading from the wrong
    // scope gives a wrong path and not just a missing one.
    remember(AppDataLocal, "defpath-bank", "/local/banks/");
    remember(AppDataLocal, "defpath-impulse", "/local/impulses/");
    remember(AppDataGlobal, "defpath-impulse", "/global/impulses/");
    struct ScopeCase {
        const char* folderKey;
        const char* folder;
    };
    // An unknown key and an empty one both fall back to ".", so the chooser is given a folder in
    // every row.
    const ScopeCase cases[] = {
        {"defpath-bank", "/local/banks/"},
        {"/defpath-impulse", "/global/impulses/"},
        {"defpath-impulse", "/local/impulses/"},
        {"defpath-unknown", "."},
        {"", "."},
    };
    CFileDialog dialog;
    for (const ScopeCase& c : cases) {
        SCOPED_TRACE(c.folderKey);
        CFileDialog::CCreateDialogParams made = request(CFileDialog::ModeOpen, "on-result");
        made.folderKey = CString(c.folderKey);
        ASSERT_EQ(dialog.create(requester, made), 0);
        // The next id is one above the last one given, so this is the request just made.
        const int id = dialog.peekNextId() - 1;
        // The folder is looked up when the request is made. The panel, one pass later, must be
        // given that same folder.
        EXPECT_EQ(str(dialog.getParams(id).request.folder), c.folder);
        system.fileChooser().queueCancel();
        // One pass is enough to see what the panel was offered. The close of this request runs in
        // the pass of the next row.
        loop.pump();
        EXPECT_EQ(system.fileChooser().requests().back().folder, c.folder);
    }
}

TEST_F(FileDialogTest, ADamagedRememberedFolderStopsTheRequest)
{
    // A string that claims more bytes than the block holds.
    const unsigned char damaged[] = {0x40, 0x00, 0x00, 0x00, '/', 'x'};
    CAppData::CByteBuffer block;
    // The block is put together by hand, since the dialog's own writer produces only blocks that
    // it can read back.
    block.allocinit(sizeof damaged);
    std::memcpy(block.getPtr(), damaged, sizeof damaged);
    AppDataLocal.setData(CString("defpath-preset"), block, nullptr, CFileDialog::FolderTag);
    CFileDialog dialog;
    CFileDialog::CCreateDialogParams made = request(CFileDialog::ModeOpen, "on-result", "cpf");
    made.folderKey = CString("defpath-preset");
    // Here create itself returns the error, because the folder is read before the request is
    // registered. The last line of the error names the dialog and the requester.
    const Lines lines = viewtest::errorLines(dialog.create(requester, made));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(positionless(lines).back(), "Sources/UI/CFileDialog( n ) // ui.editor.presets");
    EXPECT_EQ(dialog.getRequestCount(), 0);
    EXPECT_EQ(dialog.peekNextId(), 1) << "no id is taken";
    // Nothing may have been posted: a pass of the loop must not open a panel for a request that
    // was refused.
    loop.pump();
    EXPECT_TRUE(system.fileChooser().requests().empty());
}

TEST_F(FileDialogTest, WithoutAWindowSystemTheRequestIsLoggedAndClosed)
{
    listenTo("on-result");
    CFileDialog dialog;
    {
        // Becomes current and is destroyed at the end of the block, which leaves no current window
        // system, though the fixture's own still exists.
        WindowSystem other;
        other.makeCurrent();
    }
    ASSERT_EQ(WindowSystem::current(), nullptr);
    run(dialog, request(CFileDialog::ModeOpen, "on-result"));
    EXPECT_EQ(positionless(console.take()), (Lines{"No window system to show the file dialog.",
                                                   "Sources/UI/CFileDialog( n ) // ui.editor.presets"}));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(dialog.getRequestCount(), 0);
}

TEST_F(FileDialogTest, AServiceGoneBeforeItsStepsRunLeavesThemIdle)
{
    listenTo("on-result");
    system.fileChooser().queueChoice("/p/a.cpf");
    {
        CFileDialog dialog;
        // The request is made but the loop is not run, so the step that opens the panel is still
        // waiting when the dialog is destroyed at the end of the block.
        ASSERT_EQ(dialog.create(requester, request(CFileDialog::ModeOpen, "on-result")), 0);
        EXPECT_EQ(dialog.getRequestCount(), 1);
    }
    // The waiting steps run now. They must notice that their service is gone and do nothing, so
    // the queued answer stays unused.
    loop.pump();
    loop.pump();
    EXPECT_TRUE(system.fileChooser().requests().empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(FileDialogTest, SeveralPathsAreAFolderAndNumberedNames)
{
    listenTo("on-result");
    CFileDialog dialog;
    CFileDialog::CCreateDialogParams made = request(CFileDialog::ModeOpen, "on-result", "wav");
    made.folderKey = CString("defpath-multi");
    ASSERT_EQ(dialog.create(requester, made), 0);
    // With several paths the first is the folder and the others are names in it. "/irs" gets its
    // closing slash, the empty entry is skipped and not counted, and "b" and "007" get the default
    // extension, which makes the count 3 and the last name "007.wav".
    CFileDialog::CPaths paths;
    for (const char* path : {"/irs", "a.wav", "", "b", "007"})
        paths.add(CString(path));
    // Hands the result in directly, before the posted open has run, as the scripted chooser
    // answers with one path at a time.
    dialog.handleResult(1, paths);
    loop.pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(withoutDeliveryKeys(events[0]), (SeenParams{{"path", textOf("/irs/")},
                               {"filecount", Seen{CAttribute::Int, "3"}},
                               {"filename1", textOf("a.wav")},
                               {"extension1", textOf("wav")},
                               {"filename2", textOf("b.wav")},
                               {"extension2", textOf("wav")},
                               {"filename3", textOf("007.wav")},
                               {"extension3", textOf("wav")}}));
    EXPECT_EQ(stored(AppDataLocal, "defpath-multi"), "/irs/");
    // The open posted first still found its request and ran a panel, which answered cancel.
    EXPECT_EQ(chooserLines, std::vector<std::string>{"File chooser: no answer queued, cancelled."});
    loop.pump();
    // The request was answered twice, by the direct result and by the cancelled panel, and must
    // still end up closed once with nothing left registered.
    EXPECT_EQ(dialog.getRequestCount(), 0);
    // A result for an id that is not registered does nothing.
    dialog.handleResult(1, paths);
    dialog.handleClose(1);
    // An event code the dialog does not know is ignored and reported as success.
    EXPECT_EQ(dialog.handleEvent(7), 0);
    loop.pump();
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(FileDialogTest, InitStartsTheNumberingAgainOnlyWhileNothingIsRegistered)
{
    CFileDialog dialog;
    system.fileChooser().queueCancel();
    ASSERT_EQ(dialog.create(requester, request(CFileDialog::ModeOpen, "on-result")), 0);
    // Starting again at 1 now would give the next request the id of one that is still open, so the
    // numbering is left alone until the count is 0.
    EXPECT_EQ(dialog.init(CString("Quenlor Dravel AAX ")), 0);
    EXPECT_EQ(dialog.peekNextId(), 2) << "id 1 is still registered";
    loop.pump();
    loop.pump();
    EXPECT_EQ(dialog.getRequestCount(), 0);
    EXPECT_EQ(dialog.init(CString("Quenlor Dravel AAX ")), 0);
    EXPECT_EQ(dialog.peekNextId(), 1);
}

TEST_F(FileDialogTest, TheGlobalServiceServesCreateDialog)
{
    listenTo("on-load-impulse");
    // The global service outlives a test, so its count and next id are compared with what they
    // were before and not with fixed numbers.
    const int before = FileDialog.getRequestCount();
    const int id = FileDialog.peekNextId();
    system.fileChooser().queueChoice("/irs/hall.wav");
    CFileDialog::CCreateDialogParams made = request(CFileDialog::ModeOpen, "on-load-impulse", "wav", "Impulse files");
    // The static call goes to the global service: its count rises by one, and the id noted above
    // now belongs to this request.
    ASSERT_EQ(CFileDialog::createDialog(requester, made), 0);
    EXPECT_EQ(FileDialog.getRequestCount(), before + 1);
    EXPECT_EQ(str(FileDialog.getParams(id).request.resultEvent), "on-load-impulse");
    loop.pump();
    loop.pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["filename"].text, "hall.wav");
    EXPECT_EQ(FileDialog.getRequestCount(), before);
    EXPECT_EQ(FileDialog.peekNextId(), id + 1);
}

} // namespace
} // namespace lumo
