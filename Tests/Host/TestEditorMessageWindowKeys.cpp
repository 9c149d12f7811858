// While a message or confirmation window of the editor is open it holds the keyboard: keys typed
// then reach neither the host nor the store, Return presses its default button (a message's
// Close, a question's confirming one), Escape the one that only closes it, and once it has closed
// keys go where they went before it opened.
//
// The product's preset manager on a store written as bytes that leaves no room: 256 banks, the
// most the manager keeps, the first ("Full") holding the 1,024 presets a bank keeps. A press on
// the banks' "+" where it is drawn, or on the presets' "+" in "Full", is refused with a message;
// "Delete bank?" is the question the banks' minus asks. The error window the editor opens on a
// damaged stored colour theme is the third kind.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnTextFinder.h"

#include "CAppData.h"
#include "CAppDataLocal.h"
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "NativeWindow.h"
#include "BankListFile.h"
#include "StoredBankList.h"
#include "TestAppDataFolders.h"
#include "WindowSystem.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
namespace fs = std::filesystem;

// Keys that answer nothing: letters, a space, the editing and moving keys, a function key, the
// editing commands and a typed U+7F06 (the code Return's virtual key shares).
const std::vector<std::string> KeysThatAnswerNothing = {
    "key Q", "key space", "key tab", "key backspace", "key delete", "key left", "key home", "key f1",
    "key a ctrl", "key v cmd", "key return alt", "key escape ctrl", "key \xe7\xbc\x86", "key 7"};

// The store: "Full" with every preset a bank keeps, then empty banks up to the most the manager
// keeps, the first of them named firstOther.
std::string fullStoreBytes(const std::string& firstOther = "Other 1")
{
    CAudioPresetBank::CBankList list;
    CAudioPresetBank& full = list.add();
    full.setName(CString("Full"));
    for (int i = 0; i < CAudioPresetBank::MaxPresetCount; ++i)
        full.presets.add().name = CString(("DRVL:Stored " + std::to_string(i + 1)).c_str());
    for (int k = 1; k < CAudioPresetBank::MaxListBankCount; ++k)
        list.add().setName(CString((k == 1 ? firstOther : "Other " + std::to_string(k)).c_str()));
    return bankListFile(list);
}

class EditorMessageWindowKeys : public DrawnTextTest {
protected:
    EditorMessageWindowKeys() : DrawnTextTest("dravel-message-window-keys") { }

    fs::path storeFile() const { return prefs / "user" / "Quenlor/Audio Plug-Ins/Dravel/shared-banks"; }

    void beforeOpening() override { apptest::writeFileBytes(storeFile(), fullStoreBytes()); }

    // The bank names an editor opened now reads from the store.
    std::vector<std::string> storedBanks()
    {
        CAudioPresetBank::CBankList banks;
        EXPECT_EQ(readStoredBanks(storeFile(), banks, CAudioPresetBank::MaxListFormBytes), "");
        std::vector<std::string> names;
        for (int k = 0; k < banks.getCount(); ++k)
            names.push_back(banks[k].name.convertToASCII().getASCIIPtr());
        return names;
    }

    size_t keysAtHost() { return EditorSession::windowSystem().keysPassedToHost().size(); }

    // A press and release where the view at the full path is drawn, then the lines given, with
    // no frame between.
    void pressDrawn(const std::string& path, const Lines& then)
    {
        const PixelBox box = drawnBox(path);
        ASSERT_FALSE(box.empty()) << path << " draws nothing";
        const std::string at = frontPoint(box.centreX(), box.centreY());
        Lines lines = {"move " + at, "frames 1", "press L " + at, "release L " + at};
        lines.insert(lines.end(), then.begin(), then.end());
        run(lines);
    }

    // The bank row of the manager's list, as drawn (the product's two banks stand first).
    void pickBankRow(int row)
    {
        clickListRow(manager + ".c.banks.frame.list", row, 17);
    }

    // The window in front is a message of that title, still open over the manager, after the
    // keys that answer nothing were typed into it; none reached the host and the store holds
    // what it held.
    void expectKeysTaken(const std::string& title, const std::string& stored, size_t atHost)
    {
        const size_t windows = windowCount();
        const std::string window = lastWindow();
        ASSERT_EQ(attr(window, "title"), title);
        Lines keys = KeysThatAnswerNothing;
        keys.push_back("frames 4");
        run(keys);
        EXPECT_EQ(windowCount(), windows) << "a key that answers nothing closed " << title;
        EXPECT_EQ(lastWindow(), window);
        EXPECT_EQ(keysAtHost(), atHost) << "keys typed into " << title << " reached the host";
        EXPECT_TRUE(apptest::fileBytes(storeFile()) == stored) << "the store was written";
    }

    std::string manager;
};

// A refused "+" of either list, answered by each key that answers a message: the message holds
// every other key, closes on the answer, and a key typed then goes to the host as one typed
// before the press did.
TEST_F(EditorMessageWindowKeys, ARefusedAddHoldsTheKeysUntilItsMessageIsAnswered)
{
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.preset-manager-button", manager));
    const std::string stored = apptest::fileBytes(storeFile());
    ASSERT_EQ(storedBanks().size(), static_cast<size_t>(CAudioPresetBank::MaxListBankCount));
    struct AddCase {
        const char* what;
        const char* button;
        const char* title;
        const char* answer;
    };
    const AddCase cases[] = {
        {"bank", ".c.banks.buttons.add", "Add bank", "key return"},
        {"bank", ".c.banks.buttons.add", "Add bank", "key escape"},
        {"bank", ".c.banks.buttons.add", "Add bank", "key enter"},
        {"preset", ".c.presets.buttons.add", "Add preset", "key return"},
        {"preset", ".c.presets.buttons.add", "Add preset", "key escape"},
    };
    // "Full", whose presets' "+" is refused; the banks' "+" is refused wherever the selection is.
    ASSERT_NO_FATAL_FAILURE(pickBankRow(2));
    const size_t managerWindows = windowCount();
    for (const AddCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " + answered by " + c.answer);
        // Where keys go before: nothing in the manager has the keyboard, so to the host.
        size_t atHost = keysAtHost();
        run({"key z", "frames 1"});
        ASSERT_EQ(keysAtHost(), ++atHost);

        ASSERT_NO_FATAL_FAILURE(pressDrawn(manager + c.button, {"frames 8"}));
        ASSERT_EQ(framesUntilWindows(managerWindows + 1), managerWindows + 1) << "no message";
        // The message in front has the keyboard; the manager had it before.
        const WindowSystem& system = EditorSession::windowSystem();
        const NativeWindow* managerWindow = system.orderedWindows().at(1);
        EXPECT_EQ(system.keyWindow(), system.orderedWindows().front()) << "the message is not the key window";
        ASSERT_NO_FATAL_FAILURE(expectKeysTaken(c.title, stored, atHost));

        run({c.answer, "frames 4"});
        EXPECT_EQ(framesUntilWindows(managerWindows), managerWindows) << "the message stays";
        EXPECT_EQ(system.keyWindow(), managerWindow) << "the manager did not get the keyboard back";
        EXPECT_EQ(keysAtHost(), atHost) << "the answer reached the host";
        run({"key z", "frames 1"});
        EXPECT_EQ(keysAtHost(), atHost + 1) << "a key after the message does not go where it went before";
        EXPECT_TRUE(apptest::fileBytes(storeFile()) == stored) << "the store was written";
    }
}

// Keys typed at once after the press. A bank's "+" is refused while the press is handled, and
// its message is open at once: the first Return closes it, the second, with no window open any
// more, goes to the host. A preset's "+" is refused only once the engine has answered: what is
// typed before that is held for the name editor the add would have opened and dropped with the
// refusal, so the message stays until a key answers it. Either way Q reaches no one.
TEST_F(EditorMessageWindowKeys, KeysTypedAtOnceAfterARefusedAdd)
{
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.preset-manager-button", manager));
    const std::string stored = apptest::fileBytes(storeFile());
    const size_t managerWindows = windowCount();
    const Lines typed = {"key Q", "key return", "key return", "frames 8"};

    size_t atHost = keysAtHost();
    ASSERT_NO_FATAL_FAILURE(pressDrawn(manager + ".c.banks.buttons.add", typed));
    EXPECT_EQ(framesUntilWindows(managerWindows), managerWindows) << "the bank's message stays";
    EXPECT_EQ(keysAtHost(), atHost + 1) << "not only the second Return reached the host";

    ASSERT_NO_FATAL_FAILURE(pickBankRow(2));
    atHost = keysAtHost();
    ASSERT_NO_FATAL_FAILURE(pressDrawn(manager + ".c.presets.buttons.add", typed));
    ASSERT_EQ(framesUntilWindows(managerWindows + 1), managerWindows + 1) << "the preset's message was closed";
    EXPECT_EQ(attr(lastWindow(), "title"), "Add preset");
    EXPECT_EQ(keysAtHost(), atHost) << "keys typed before the refusal reached the host";
    run({"key return", "key return", "frames 4"});
    EXPECT_EQ(framesUntilWindows(managerWindows), managerWindows) << "the preset's message stays";
    EXPECT_EQ(keysAtHost(), atHost + 1) << "not only the second Return reached the host";
    EXPECT_TRUE(apptest::fileBytes(storeFile()) == stored) << "the store was written";
}

// "Delete bank?" holds the keys as a message does: typed letters and Space delete nothing,
// Escape closes it as Cancel does, Return deletes the bank as "Delete" does, once however fast
// it is pressed twice.
TEST_F(EditorMessageWindowKeys, TheDeleteQuestionIsAnsweredByReturnAndEscape)
{
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.preset-manager-button", manager));
    const size_t managerWindows = windowCount();
    std::vector<std::string> banks = storedBanks();
    ASSERT_EQ(banks.at(1), "Other 1");
    // "Other 1", below "Full".
    ASSERT_NO_FATAL_FAILURE(pickBankRow(3));
    for (const char* answer : {"key escape", "key return"}) {
        SCOPED_TRACE(answer);
        const std::string stored = apptest::fileBytes(storeFile());
        const size_t atHost = keysAtHost();
        ASSERT_NO_FATAL_FAILURE(pressDrawn(manager + ".c.banks.buttons.delete", {"frames 8"}));
        ASSERT_EQ(framesUntilWindows(managerWindows + 1), managerWindows + 1) << "no question";
        ASSERT_NO_FATAL_FAILURE(expectKeysTaken("Delete bank?", stored, atHost));
        run({answer, answer, "frames 8"});
        EXPECT_EQ(framesUntilWindows(managerWindows), managerWindows) << "the question stays";
        if (std::strcmp(answer, "key escape") == 0) {
            EXPECT_TRUE(apptest::fileBytes(storeFile()) == stored) << "Escape deleted";
        } else if (std::strcmp(answer, "key return") == 0) {
            banks.erase(banks.begin() + 1);
            EXPECT_EQ(storedBanks(), banks) << "Return deleted other than the one bank selected";
        }
        // The second of the two presses found no window open: it went to the host.
        EXPECT_EQ(keysAtHost(), atHost + 1);
    }
}

// "Delete bank?" answered by Return after another program renamed the bank: the answer opens a
// refusal while the question still has the keyboard, and the question is gone by the time the
// refusal closes. The keyboard goes back to the manager, not to no window at all.
TEST_F(EditorMessageWindowKeys, AMessageTheAnswerOpensGivesTheKeyboardBackToTheManager)
{
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.preset-manager-button", manager));
    const size_t managerWindows = windowCount();
    ASSERT_NO_FATAL_FAILURE(pickBankRow(3));
    const WindowSystem& system = EditorSession::windowSystem();
    const NativeWindow* managerWindow = system.orderedWindows().front();
    ASSERT_NO_FATAL_FAILURE(pressDrawn(manager + ".c.banks.buttons.delete", {"frames 8"}));
    ASSERT_EQ(framesUntilWindows(managerWindows + 1), managerWindows + 1) << "no question";
    apptest::writeFileBytes(storeFile(), fullStoreBytes("Renamed elsewhere"));
    const std::string renamed = apptest::fileBytes(storeFile());

    run({"key return", "frames 8"});
    ASSERT_EQ(framesUntilWindows(managerWindows + 1), managerWindows + 1) << "no refusal";
    EXPECT_EQ(attr(lastWindow(), "title"), "Delete bank");
    EXPECT_EQ(system.keyWindow(), system.orderedWindows().front()) << "the refusal is not the key window";
    const size_t atHost = keysAtHost();
    run({"key return", "frames 4"});
    EXPECT_EQ(framesUntilWindows(managerWindows), managerWindows) << "the refusal stays";
    EXPECT_EQ(system.keyWindow(), managerWindow) << "no window of the editor has the keyboard";
    EXPECT_EQ(keysAtHost(), atHost);
    EXPECT_TRUE(apptest::fileBytes(storeFile()) == renamed) << "the store was written";
}

// The error window the editor opens over its main window on a damaged stored colour theme: keys
// typed into it reach no one, Return closes it, and keys go to the host again.
class EditorErrorWindowKeys : public EditorMessageWindowKeys {
protected:
    void beforeOpening() override
    {
        AppDataLocal.reset();
        CAppData::CByteBuffer theme;
        theme.allocinit(4);
        std::memset(theme.getPtr(), 0, 4);
        ASSERT_TRUE(AppDataLocal.setData(CString("uicolor-palette"), theme, nullptr, 0x74616461));
        for (const auto& entry : fs::recursive_directory_iterator(prefs))
            if (entry.path().filename() == "uicolor-palette")
                apptest::writeFileBytes(entry.path(), std::string());
    }
};

TEST_F(EditorErrorWindowKeys, TheErrorWindowAtOpeningHoldsTheKeys)
{
    ASSERT_EQ(framesUntilWindows(2), 2u) << "the damaged theme is not told";
    const std::string window = lastWindow();
    ASSERT_EQ(attr(window, "title"), "Color scheme");
    const size_t atHost = keysAtHost();
    Lines keys = KeysThatAnswerNothing;
    keys.push_back("frames 4");
    run(keys);
    EXPECT_EQ(windowCount(), 2u) << "a key that answers nothing closed the error window";
    EXPECT_EQ(keysAtHost(), atHost) << "keys typed into the error window reached the host";
    run({"key return", "frames 4"});
    EXPECT_EQ(framesUntilWindows(1), 1u) << "Return left the error window open";
    run({"key z", "frames 1"});
    EXPECT_EQ(keysAtHost(), atHost + 1) << "keys after the error window closed do not reach the host";
}

} // namespace
} // namespace dravelhost::test
