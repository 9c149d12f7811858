// Every file the editor does not load or save is told in a window that says which (a Load names
// the file as it stands, mark-up and all) and why, wherever a user
// loads or saves one: the preset manager's preset and bank Load and Save, and the settings' colour
// scheme Load and Save (the colour presets window has neither). The files a Load meets: a damaged one, one of
// the other kind, one that is no such file at all, one larger than its kind may be (its size and
// the bound named), one of another plug-in, a FIFO (never waited on), a folder and one that is not
// there; a Save's target: a folder, and a file whose folder is not there. Nothing is stored by a
// refused Load. A Save to a symbolic link writes the file the link leads to (through a chain of
// links, or where the last one leads nowhere), and the link stays; a link to a FIFO, a folder or a
// device, or links round in a circle, are refused and told. Driven by presses where the editor
// draws its controls; the file chooser answers with the file.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "PresetManagerDrawnTest.h"

#include "BoundedHostRun.h"
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CWriteSeqBuffer.h"
#include "SanitizedBuild.h"
#include "TestCaseName.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dravelhost::test {
namespace {
namespace filerefusals {

using namespace lumo;
namespace fs = std::filesystem;

// A compressed block of the tag holding the body, as the files are written.
std::string blockFile(int tag, const std::string& body)
{
    CWriteSeqBuffer packed(4096);
    CBuffer<unsigned char, 48> data, file;
    data.allocinit(static_cast<int>(body.size()));
    std::memcpy(data.getPtr(), body.data(), body.size());
    if (packed.writeCompressedData(data, tag) != 0)
        return {};
    packed.moveToBuffer(file);
    return std::string(reinterpret_cast<const char*>(file.getPtr()), static_cast<size_t>(file.getCapacity()));
}

// One preset, or a bank of it, named under another plug-in's registry id.
std::string foreignFile(bool isBank)
{
    CAudioPresetBank bank;
    bank.name = CString("Theirs");
    bank.presets.add().name = CString("XXXX:Theirs");
    CWriteSeqBuffer form(4096);
    if ((isBank ? bank.exportData(form) : bank[0].exportData(form)) != 0)
        return {};
    CBuffer<unsigned char, 48> body;
    form.moveToBuffer(body);
    return blockFile(isBank ? CAudioPresetBank::FileTag : CAudioPreset::FileTag,
                     std::string(reinterpret_cast<const char*>(body.getPtr()), static_cast<size_t>(body.getCapacity())));
}

const std::string Nothing = " Nothing was loaded.";

// A refusal as the message tells it of the file: its name first, each "[" with the invisible mark
// that keeps mark-up from beginning there.
std::string toldOfFile(const std::string& file, const std::string& why)
{
    std::string name;
    for (const char c : file)
        name += c == '[' ? std::string("[\xE2\x80\x8B") : std::string(1, c);
    return "File \"" + name + "\": " + why;
}
const std::string Unopened = "The file could not be opened: ";

// A file chosen for a Load of the kind, and what the user is told. The file chooser offers only
// files of the Load's own extension: every one has it, whatever it holds.
struct RefusedFile {
    const char* file; // and the extension
    std::string told;
};

// A preset file of colour schemes is told in their name.
std::vector<RefusedFile> refusedFiles(bool isBank, const std::string& presetKind = "preset")
{
    const std::string kind = isBank ? "bank" : presetKind;
    const std::string other = isBank ? "preset" : "bank";
    return {
        {"damaged",
         isBank ? "The file is damaged, or holds more than a bank may (1024 presets, 131072 stored settings)." + Nothing
                : "The file is damaged, or holds more than a " + kind + " may (4096 stored settings)." + Nothing},
        // Named with the editor's own mark-up: told as the name stands.
        {"[B]bold [C1]dim [BR]",
         isBank ? "The file is damaged, or holds more than a bank may (1024 presets, 131072 stored settings)." + Nothing
                : "The file is damaged, or holds more than a " + kind + " may (4096 stored settings)." + Nothing},
        {"other", "This is a " + other + " file, not a " + kind + " file." + Nothing},
        {"text", "This is not a " + kind + " file." + Nothing},
        {"large", isBank ? "This bank file holds 17.0 MB, more than a bank file may (16 MB)." + Nothing
                         : "This " + kind + " file holds 5.0 MB, more than a " + kind + " file may (4 MB)." + Nothing},
        {"theirs", "The presets in this file were stored by another plug-in, or are of another kind." + Nothing},
        {"fifo", Unopened + "it is a FIFO, not a regular file." + Nothing},
        {"folder", Unopened + "it is a folder, not a regular file." + Nothing},
        {"missing", Unopened + "it does not exist." + Nothing},
    };
}

enum class Place { ManagerPreset, ManagerBank, Scheme };

struct FilePath {
    const char* name;
    Place place;
    bool isBank;
    const char* extension;
    const char* title; // of the message
};

// What the user calls the presets of the place.
std::string refusedKindOf(const FilePath& c)
{
    return c.place == Place::Scheme ? "colour scheme" : "preset";
}

void PrintTo(const FilePath& c, std::ostream* out)
{
    *out << c.name;
}

const FilePath LoadPaths[] = {
    {"manager preset Load", Place::ManagerPreset, false, ".cpf", "Preset file load"},
    {"manager bank Load", Place::ManagerBank, true, ".cbf", "Bank file load"},
    {"colour scheme Load", Place::Scheme, false, ".ccf", "Color scheme load"},
};

const FilePath SavePaths[] = {
    {"manager preset Save", Place::ManagerPreset, false, ".cpf", "Preset file save"},
    {"manager bank Save", Place::ManagerBank, true, ".cbf", "Bank file save"},
    {"colour scheme Save", Place::Scheme, false, ".ccf", "Preset file save"},
};

class EditorFileRefusals : public PresetManagerDrawnTest {
protected:
    EditorFileRefusals() : PresetManagerDrawnTest("dravel-file-refusals") { }

    void SetUp() override
    {
        PresetManagerDrawnTest::SetUp();
        if (HasFatalFailure())
            return;
        files = prefs / "files";
        fs::create_directories(files);
    }

    // The files a Load of the kind meets, each with the extension.
    void makeFiles(bool isBank, const std::string& extension)
    {
        const int own = isBank ? CAudioPresetBank::FileTag : CAudioPreset::FileTag;
        const int other = isBank ? CAudioPreset::FileTag : CAudioPresetBank::FileTag;
        const auto write = [&](const char* name, const std::string& bytes) {
            std::ofstream(files / (name + extension), std::ios::binary) << bytes;
        };
        write("damaged", blockFile(own, "not a record"));
        write("[B]bold [C1]dim [BR]", blockFile(own, "not a record"));
        write("other", blockFile(other, "not a record"));
        write("text", "Frequency,Gain\r\n1000,6\r\n");
        // Zeros pack small: a file of a few kB whose block holds 5 or 17 MB.
        write("large", blockFile(own, std::string(isBank ? 17 << 20 : 5 << 20, '\0')));
        write("theirs", foreignFile(isBank));
        ASSERT_EQ(mkfifo((files / ("fifo" + extension)).c_str(), 0644), 0);
        fs::create_directory(files / ("folder" + extension));
    }

    // Opens the window where the place's Load and Save are, as a user does; the root of the
    // window whose parts "load" and "save" name the buttons.
    void openPlace(Place place)
    {
        switch (place) {
        case Place::ManagerPreset:
        case Place::ManagerBank:
            // A bank with a preset, both selected: every button of both lists takes a press.
            ASSERT_NO_FATAL_FAILURE(openManager());
            ASSERT_NO_FATAL_FAILURE(press("c.banks.buttons.add"));
            typeText("A");
            ASSERT_NO_FATAL_FAILURE(press("c.presets.buttons.add", "frames 8"));
            typeText("P");
            ASSERT_EQ(storedBanksLine(store()), "A: P");
            buttons = manager + (place == Place::ManagerBank ? ".c.banks.buttons." : ".c.presets.buttons.");
            break;
        case Place::Scheme: {
            std::string settings;
            ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
            buttons = settings + ".c.color-scheme.";
            break;
        }
        }
    }

    // The file chosen for the button: a message window in front with the title and the text,
    // closed by its Close button where drawn.
    void expectTold(const char* button, const fs::path& file, const char* title, const std::string& told)
    {
        const size_t windows = windowCount();
        run({"choose " + file.string()});
        ASSERT_NO_FATAL_FAILURE(clickDrawn(buttons + button));
        ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "no message";
        const std::string message = lastWindow();
        EXPECT_EQ(attr(message, "title"), title);
        EXPECT_EQ(attr(message, "title-message"), told);
        ASSERT_NO_FATAL_FAILURE(clickDrawn(message + ".content.buttons.close"));
        ASSERT_EQ(framesUntilWindows(windows), windows) << "the message stays";
    }

    // Every file of the preferences with a print of its bytes, but the file choosers' last folders.
    std::map<std::string, size_t> stored() const
    {
        std::map<std::string, size_t> all;
        for (const char* folder : {"user", "local"})
            if (fs::exists(prefs / folder))
                for (const auto& entry : fs::recursive_directory_iterator(prefs / folder))
                    if (entry.is_regular_file() && entry.path().filename().string().rfind("defpath-", 0) != 0)
                        all[entry.path().filename().string()] = std::hash<std::string>()(apptest::fileBytes(entry.path()));
        return all;
    }

    // The centre of what the view at the full path draws in the window in front, as a point of a
    // script.
    std::string pointOf(const std::string& path)
    {
        const PixelBox box = drawnBox(path);
        EXPECT_FALSE(box.empty()) << path << " draws nothing";
        return frontPoint(box.centreX(), box.centreY());
    }

    fs::path files;
    std::string buttons;
};

class EditorFileLoadRefusals : public EditorFileRefusals, public ::testing::WithParamInterface<FilePath> { };

TEST_P(EditorFileLoadRefusals, EveryRefusedFileIsToldWhyAndNothingIsStored)
{
    const FilePath& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(makeFiles(c.isBank, c.extension));
    ASSERT_NO_FATAL_FAILURE(openPlace(c.place));
    restAway();
    const std::map<std::string, size_t> before = stored();
    for (const RefusedFile& refused : refusedFiles(c.isBank, refusedKindOf(c))) {
        SCOPED_TRACE(refused.file);
        const std::string file = refused.file + std::string(c.extension);
        ASSERT_NO_FATAL_FAILURE(expectTold("load", files / file, c.title, toldOfFile(file, refused.told)));
    }
    restAway();
    EXPECT_EQ(stored(), before) << "a refused file changed what is stored";
}

// A name longer than a message window holds keeps its start and its end around "...", so the
// reason after it stays in view; a name at the bound is told whole.
TEST_P(EditorFileLoadRefusals, ALongFileNameIsCutInItsMiddleSoTheReasonShows)
{
    const FilePath& c = GetParam();
    const int own = c.isBank ? CAudioPresetBank::FileTag : CAudioPreset::FileTag;
    const std::string damaged = refusedFiles(c.isBank, refusedKindOf(c))[0].told;
    ASSERT_NO_FATAL_FAILURE(openPlace(c.place));
    struct Named {
        std::string file;
        std::string shown;
    };
    const std::string extension = c.extension;
    const std::string atBound = std::string(64 - extension.size(), 'a') + extension;
    const std::string longName = "Start" + std::string(240, 'L') + "theEnd" + extension;
    const std::string longShown = "Start" + std::string(36, 'L') + "..." + std::string(20 - 6 - extension.size(), 'L') +
                                  "theEnd" + extension;
    for (const Named& named : {Named{atBound, atBound}, Named{longName, longShown}}) {
        SCOPED_TRACE(named.file.size());
        std::ofstream(files / named.file, std::ios::binary) << blockFile(own, "not a record");
        ASSERT_NO_FATAL_FAILURE(expectTold("load", files / named.file, c.title, toldOfFile(named.shown, damaged)));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, EditorFileLoadRefusals, ::testing::ValuesIn(LoadPaths),
                         [](const ::testing::TestParamInfo<FilePath>& info) {
                             return lumo::testsupport::testNameOf(info.param.name, true);
                         });

class EditorFileSaveRefusals : public EditorFileRefusals, public ::testing::WithParamInterface<FilePath> { };

TEST_P(EditorFileSaveRefusals, EveryRefusedTargetIsToldWhy)
{
    const FilePath& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openPlace(c.place));
    const std::string saved = "File write error. The " + (c.isBank ? std::string("bank") : refusedKindOf(c)) + " was not saved: ";
    const fs::path folder = files / ("folder" + std::string(c.extension));
    const fs::path missing = files / "missing" / ("x" + std::string(c.extension));
    fs::create_directory(folder);
    // The colour scheme's Save tells in the editor's error window, with the file's path below.
    const auto named = [&](const fs::path& file) { return c.place == Place::Scheme ? "\n" + file.string() : ""; };
    ASSERT_NO_FATAL_FAILURE(
        expectTold("save", folder, c.title, saved + "it is a folder, not a regular file." + named(folder)));
    ASSERT_NO_FATAL_FAILURE(expectTold("save", missing, c.title, saved + "its folder does not exist." + named(missing)));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_FALSE(fs::exists(missing.parent_path()));
}

INSTANTIATE_TEST_SUITE_P(Paths, EditorFileSaveRefusals, ::testing::ValuesIn(SavePaths),
                         [](const ::testing::TestParamInfo<FilePath>& info) {
                             return lumo::testsupport::testNameOf(info.param.name, true);
                         });

class EditorFileSavesThroughLinks : public EditorFileRefusals, public ::testing::WithParamInterface<FilePath> {
protected:
    // The names in a folder.
    static std::vector<std::string> namesIn(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The Save to the link opens no window and writes a file of the kind where the link leads;
    // the link leads there still.
    void expectSavedThrough(const fs::path& link, const fs::path& file, int tag)
    {
        const fs::path leadsTo = fs::read_symlink(link);
        const size_t windows = windowCount();
        run({"choose " + link.string()});
        ASSERT_NO_FATAL_FAILURE(clickDrawn(buttons + "save"));
        session->advanceFrames(8);
        EXPECT_EQ(windowCount(), windows) << attr(lastWindow(), "title-message");
        ASSERT_TRUE(fs::is_symlink(link)) << "the link was replaced";
        EXPECT_EQ(fs::read_symlink(link), leadsTo);
        const std::string bytes = apptest::fileBytes(file);
        ASSERT_GE(bytes.size(), 4u);
        int32_t head = 0;
        std::memcpy(&head, bytes.data(), 4);
        EXPECT_EQ(head, tag) << "no file of the kind where the link leads";
    }
};

TEST_P(EditorFileSavesThroughLinks, TheFileALinkLeadsToIsWrittenAndTheLinkStays)
{
    const FilePath& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openPlace(c.place));
    const int tag = c.isBank ? CAudioPresetBank::FileTag : CAudioPreset::FileTag;
    const std::string ext = c.extension;
    const fs::path elsewhere = files / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / ("a" + ext)) << "old";
    std::ofstream(elsewhere / ("b" + ext)) << "old";
    ASSERT_EQ(chmod((elsewhere / ("a" + ext)).c_str(), 0640), 0);
    // A link by its full path, a chain of two relative ones, and one that leads nowhere yet.
    fs::create_symlink(elsewhere / ("a" + ext), files / ("full" + ext));
    fs::create_symlink("elsewhere/b" + ext, files / ("one" + ext));
    fs::create_symlink("one" + ext, files / ("two" + ext));
    fs::create_symlink("elsewhere/c" + ext, files / ("nowhere" + ext));
    const std::vector<std::string> before = namesIn(files), beforeElsewhere = namesIn(elsewhere);

    ASSERT_NO_FATAL_FAILURE(expectSavedThrough(files / ("full" + ext), elsewhere / ("a" + ext), tag));
    EXPECT_EQ(fs::status(elsewhere / ("a" + ext)).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "the file lost its access rights";
    ASSERT_NO_FATAL_FAILURE(expectSavedThrough(files / ("two" + ext), elsewhere / ("b" + ext), tag));
    EXPECT_TRUE(fs::is_symlink(files / ("one" + ext)));
    ASSERT_NO_FATAL_FAILURE(expectSavedThrough(files / ("nowhere" + ext), elsewhere / ("c" + ext), tag));
    // No temporary file stays on either side of a link.
    EXPECT_EQ(namesIn(files), before);
    std::vector<std::string> made = beforeElsewhere;
    made.push_back("c" + ext);
    std::sort(made.begin(), made.end());
    EXPECT_EQ(namesIn(elsewhere), made);
}

// A link to what is no regular file is refused and told, and stays as it was: nothing opens the
// FIFO (which would wait for a reader), nothing is written into the folder or the device.
TEST_P(EditorFileSavesThroughLinks, ALinkToWhatIsNoRegularFileIsRefusedAndTold)
{
    const FilePath& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openPlace(c.place));
    const std::string ext = c.extension;
    ASSERT_EQ(mkfifo((files / "fifo").c_str(), 0644), 0);
    fs::create_directory(files / "folder");
    fs::create_symlink(files / "fifo", files / ("to-fifo" + ext));
    fs::create_symlink(files / "folder", files / ("to-folder" + ext));
    fs::create_symlink("/dev/null", files / ("to-device" + ext));
    fs::create_symlink("round" + ext, files / ("circle" + ext));
    fs::create_symlink("circle" + ext, files / ("round" + ext));
    const std::string saved = "File write error. The " + (c.isBank ? std::string("bank") : refusedKindOf(c)) + " was not saved: ";
    const struct {
        const char* link;
        const char* why;
    } refused[] = {
        {"to-fifo", "it leads to a FIFO, not a regular file."},
        {"to-folder", "it leads to a folder, not a regular file."},
        {"to-device", "it leads to a device, not a regular file."},
        {"circle", "its symbolic links lead round in a circle."},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.link);
        const fs::path link = files / (r.link + ext);
        const fs::path leadsTo = fs::read_symlink(link);
        const std::string named = c.place == Place::Scheme ? "\n" + link.string() : "";
        ASSERT_NO_FATAL_FAILURE(expectTold("save", link, c.title, saved + r.why + named));
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), leadsTo);
    }
    EXPECT_TRUE(fs::is_fifo(files / "fifo"));
    EXPECT_TRUE(fs::is_empty(files / "folder"));
}

INSTANTIATE_TEST_SUITE_P(Paths, EditorFileSavesThroughLinks, ::testing::ValuesIn(SavePaths),
                         [](const ::testing::TestParamInfo<FilePath>& info) {
                             return lumo::testsupport::testNameOf(info.param.name, true);
                         });

// A press and its release at a point, and the frames a window takes to open or close after it.
std::vector<std::string> pressedAt(const std::string& at, const char* settle = "frames 6")
{
    return {"move " + at, "press L " + at, "release L " + at, settle};
}

// A dravel-host editor of its own, run as another account than the files' ("nobody" when the
// tests run as root, whom no mode refuses), meets files only the file system refuses: a file it
// may not read and a FIFO chosen for each Load, a folder it may not write for each Save. Every one
// is told (the log names what the windows say), nothing waits on the FIFO and nothing is written.
// The presses go where this test's own editor draws the controls.
TEST_F(EditorFileRefusals, WhatTheFileSystemRefusesIsToldInADravelHostEditor)
{
    constexpr uid_t OtherAccount = 65534;
    const bool asOther = geteuid() == 0;
    if (asOther && access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "no setpriv to run the editor as another account than root";
    const fs::path locked = files / "locked";
    fs::create_directories(locked);
    for (const char* extension : {".cpf", ".cbf", ".ccf"}) {
        const fs::path unreadable = files / ("unreadable" + std::string(extension));
        std::ofstream(unreadable, std::ios::binary) << foreignFile(std::string(extension) == ".cbf");
        ASSERT_EQ(chmod(unreadable.c_str(), asOther ? 0600 : 0), 0);
        ASSERT_EQ(mkfifo((files / ("fifo" + std::string(extension))).c_str(), 0644), 0);
    }
    fs::create_directory(files / "folder.ccf");
    ASSERT_EQ(chmod(locked.c_str(), asOther ? 0755 : 0555), 0);

    // Where the editor draws what the script presses, and the message windows' Close buttons.
    const std::string managerButton =
        std::to_string(mainwindow::ManagerButton.centreX()) + " " + std::to_string(mainwindow::ManagerButton.centreY());
    const std::string settingsButton = pointOf("ui.main-window.title-frame.settings-button");
    ASSERT_NO_FATAL_FAILURE(openPlace(Place::ManagerPreset));
    std::map<std::string, std::string> at;
    for (const char* part : {"banks.buttons.add", "banks.buttons.load", "banks.buttons.save", "presets.buttons.add",
                             "presets.buttons.load", "presets.buttons.save"})
        at[part] = pointOf(manager + ".c." + part);
    at["manager close"] = pointOf(manager + ".title-frame.close-button");
    run({"choose " + (files / "fifo.cpf").string()});
    ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.presets.buttons.load"));
    ASSERT_EQ(framesUntilWindows(3), 3u);
    at["manager message close"] = pointOf(lastWindow() + ".content.buttons.close");
    ASSERT_NO_FATAL_FAILURE(clickDrawn(lastWindow() + ".content.buttons.close"));
    ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".title-frame.close-button"));
    ASSERT_EQ(framesUntilWindows(1), 1u);
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    at["scheme load"] = pointOf(settings + ".c.color-scheme.load");
    at["scheme save"] = pointOf(settings + ".c.color-scheme.save");
    for (const char* button : {"load", "save"}) {
        run({"choose " + (files / (std::string(button) == "load" ? "fifo.ccf" : "folder.ccf")).string()});
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme." + button));
        ASSERT_EQ(framesUntilWindows(3), 3u) << button;
        at["scheme " + std::string(button) + " message close"] = pointOf(lastWindow() + ".content.buttons.close");
        ASSERT_NO_FATAL_FAILURE(clickDrawn(lastWindow() + ".content.buttons.close"));
        ASSERT_EQ(framesUntilWindows(2), 2u) << button;
    }

    std::vector<std::string> script;
    const auto add = [&script](const std::vector<std::string>& lines) { script.insert(script.end(), lines.begin(), lines.end()); };
    const auto told = [&](const std::string& file, const std::string& button, const std::string& close) {
        add({"choose " + file});
        add(pressedAt(at[button]));
        add(pressedAt(at[close], "frames 4"));
    };
    add(pressedAt(managerButton, "frames 8"));
    add(pressedAt(at["banks.buttons.add"]));
    add({"key B", "key return", "frames 4"});
    add(pressedAt(at["presets.buttons.add"], "frames 8"));
    add({"key Q", "key return", "frames 4"});
    for (const char* file : {"fifo", "unreadable"}) {
        told((files / (file + std::string(".cpf"))).string(), "presets.buttons.load", "manager message close");
        told((files / (file + std::string(".cbf"))).string(), "banks.buttons.load", "manager message close");
    }
    told((locked / "x.cpf").string(), "presets.buttons.save", "manager message close");
    told((locked / "x.cbf").string(), "banks.buttons.save", "manager message close");
    add(pressedAt(at["manager close"]));
    add(pressedAt(settingsButton, "wait 300"));
    for (const char* file : {"fifo.ccf", "unreadable.ccf"})
        told((files / file).string(), "scheme load", "scheme load message close");
    told((locked / "x.ccf").string(), "scheme save", "scheme save message close");
    const fs::path events = prefs / "refusals.events";
    {
        std::ofstream out(events);
        for (const std::string& line : script)
            out << line << "\n";
    }
    std::vector<std::string> runner;
    if (asOther) {
        // Its preferences are its own; the files are not.
        for (const char* folder : {"user", "local"}) {
            if (!fs::exists(prefs / folder))
                continue;
            ASSERT_EQ(chown((prefs / folder).c_str(), OtherAccount, OtherAccount), 0);
            for (const auto& entry : fs::recursive_directory_iterator(prefs / folder)) {
                ASSERT_EQ(lchown(entry.path().c_str(), OtherAccount, OtherAccount), 0) << entry.path();
            }
        }
        ASSERT_EQ(chown(prefs.c_str(), OtherAccount, OtherAccount), 0);
        runner = {"/usr/bin/setpriv", "--reuid=" + std::to_string(OtherAccount),
                  "--regid=" + std::to_string(OtherAccount), "--clear-groups", "--"};
    }
    const BoundedHostRun ran = runHostProgramBounded({"--editor", "--events", events.string()}, std::chrono::seconds(180), runner);
    ASSERT_FALSE(ran.hung) << ran.output;
    ASSERT_EQ(ran.status, 0) << ran.output;
    const auto count = [&ran](const std::string& text) {
        size_t found = 0;
        for (size_t from = ran.output.find(text); from != std::string::npos; from = ran.output.find(text, from + 1))
            ++found;
        return found;
    };
    const std::string fifo = "The file could not be opened: it is a FIFO, not a regular file." + Nothing;
    const std::string unreadable = "The file could not be opened: this account may not read it." + Nothing;
    const std::string unwritable = " was not saved: this account may not write in its folder.";
    // The manager's and the colour scheme's preset Loads and Saves, the manager's bank Load and Save.
    // Each Load's refusal names its file.
    // A colour scheme file's refusal is logged as one.
    for (const char* kind : {"Preset", "Colour scheme"}) {
        const std::string extension = std::string(kind) == "Preset" ? ".cpf" : ".ccf";
        EXPECT_EQ(count(std::string(kind) + " file load refused: File \"fifo" + extension + "\": " + fifo), 1u)
            << ran.output;
        EXPECT_EQ(count(std::string(kind) + " file load refused: File \"unreadable" + extension + "\": " + unreadable),
                  1u)
            << ran.output;
    }
    EXPECT_EQ(count("Bank file load refused: File \"fifo.cbf\": " + fifo), 1u) << ran.output;
    EXPECT_EQ(count("Bank file load refused: File \"unreadable.cbf\": " + unreadable), 1u) << ran.output;
    EXPECT_EQ(count("Preset file save refused: File write error. The preset" + unwritable), 1u) << ran.output;
    EXPECT_EQ(count("Preset file save refused: File write error. The colour scheme" + unwritable), 1u) << ran.output;
    EXPECT_EQ(count("Bank file save refused: File write error. The bank" + unwritable), 1u) << ran.output;
    EXPECT_TRUE(fs::is_empty(locked));
    EXPECT_NE(ran.output.find("Open windows, front to back (2)"), std::string::npos) << "every message closed\n"
                                                                                    << ran.output;
}

} // namespace filerefusals
} // namespace
} // namespace dravelhost::test
