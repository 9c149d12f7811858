// Names typed key by key into the preset manager's name editors, and names read from the shared
// banks' store, holding the editor's mark-up, characters the fonts have no glyph for (CJK, an
// emoji), line and paragraph separators and malformed bytes. The name editor draws what is typed
// as typed while typing, every character the fonts lack as one replacement glyph; the bank keeps
// exactly the bytes typed; the lists draw each name on one line, a separator as a space and every
// missing character as a replacement glyph (its row has ink where it stands). Driven by presses
// where the manager draws its controls and by keys, as a user types.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnTextFinder.h"

#include "BankListFile.h"
#include "LogCapture.h"
#include "SanitizedBuild.h"

#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CBuffer.h"
#include "StoredName.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

const char* const TypedNamesManager = "ui.main-window.title-frame.preset-manager-button";
const std::string ReplacementGlyph = "\xEF\xBF\xBD";

// A name as typed, and as its name editor draws it while it is typed.
struct KeyTypedName {
    const char* typed;
    std::string drawn;
};

std::vector<KeyTypedName> keyTypedNames()
{
    return {
        {"[B]x[/B]", "[B]x[/B]"},
        {"[N/A]", "[N/A]"},
        {"[N/A]Disabled?", "[N/A]Disabled?"},
        {"Top[BR]Bottom", "Top[BR]Bottom"},
        {"[C1]Dim[/C1]", "[C1]Dim[/C1]"},
        {"x[SUP]2[/SUP] e", "x[SUP]2[/SUP] e"},
        // An image tag needs a "#", which the script's keys cannot type.
        {"[I]it[/I][C2]c", "[I]it[/I][C2]c"},
        {"[BR]", "[BR]"},
        {"a{title}b{@x}", "a{title}b{@x}"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", ReplacementGlyph + ReplacementGlyph},
        // Characters past the editor's virtual key codes (U+7F00 on): typed, not taken for keys.
        {"\xE8\xAA\x9E\xED\x95\x9C", ReplacementGlyph + ReplacementGlyph},
        {"a\xF0\x9F\x98\x80z", "a" + ReplacementGlyph + "z"},
        {"\xC3\x9C\x62\x65r \xC3\x9F", "\xC3\x9C\x62\x65r \xC3\x9F"},
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a" + ReplacementGlyph + "b" + ReplacementGlyph + "c"},
    };
}

// The UTF-8 characters of a text, one a key.
std::vector<std::string> typedKeysOf(const std::string& text)
{
    std::vector<std::string> keys;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        keys.push_back(text.substr(i, n));
        i += n;
    }
    return keys;
}

std::string storedBytesOf(const CString& text)
{
    CBuffer<unsigned char, 48, CLumoMemAllocator> bytes;
    storedname::encode(text, bytes);
    return std::string(reinterpret_cast<const char*>(bytes.getPtr()), static_cast<size_t>(storedname::encodedBytes(text)));
}

// A name from the store as a list draws it: a separator as a space, a missing character or a
// malformed byte as a replacement glyph.
struct StoreLoadedName {
    std::string bytes;
    std::string drawn;
};

std::vector<StoreLoadedName> storeLoadedNames()
{
    return {
        {"\xE6\x97\xA5\xE6\x9C\xAC", ReplacementGlyph + ReplacementGlyph},
        {"a\xF0\x9F\x98\x80z", "a" + ReplacementGlyph + "z"},
        {"line\xE2\x80\xA8two", "line two"},
        {"para\xE2\x80\xA9two", "para two"},
        {"bad\xFF" "byte", "bad" + ReplacementGlyph + "byte"},
        {"cut\xE6\x97", "cut" + ReplacementGlyph + ReplacementGlyph},
    };
}

struct TypedDrawn {
    int index = -1, lines = 0;
    std::string text;
};

class EditorTypedNames : public DrawnTextTest {
protected:
    EditorTypedNames() : DrawnTextTest("dravel-typed-names") { }

    // What the probe says the texts at exactly `path` draw, by paragraph.
    std::vector<TypedDrawn> drawnAt(const std::string& window, const std::string& path)
    {
        std::vector<TypedDrawn> out;
        for (const ShownText& t : shownTexts(window))
            if (t.path == path)
                out.push_back(TypedDrawn{t.index, t.lines, t.drawn});
        return out;
    }

    // The pixels of the box that differ from its most common colour: the ink of what it draws.
    static int inkWithin(const PixelSurface& shot, const PixelBox& box)
    {
        std::map<drawnrows::Colour, int> count;
        for (int y = std::max(0, box.top); y < std::min(shot.height(), box.bottom); ++y)
            for (int x = std::max(0, box.left); x < std::min(shot.width(), box.right); ++x)
                ++count[drawnrows::colourAt(shot, x, y)];
        if (count.empty())
            return 0;
        const auto ground = std::max_element(count.begin(), count.end(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; });
        int ink = 0;
        for (const auto& entry : count)
            if (entry.first != ground->first)
                ink += entry.second;
        return ink;
    }

    std::string savedBank(CAudioPresetBank& bank)
    {
        const std::string path = (prefs / "typed.cbf").string();
        EditorSession::windowSystem().fileChooser().queueChoice(path);
        clickDrawn(manager + ".c.banks.buttons.save");
        session->advanceFrames(4);
        const long error = bank.load(CString(path.c_str()));
        return error == 0 ? "" : "the bank was not saved";
    }

    // The shared banks' store as another editor left it: a bank "Loaded" of presets named with
    // those bytes, under the plug-in's id or, when one is given, under another.
    void storeBank(const std::vector<StoreLoadedName>& names, const std::string& otherId)
    {
        session->close();
        auto scratch = makeInstance(2);
        CAudioPreset defaults;
        ASSERT_TRUE(presetOf(*scratch, defaults));
        const std::string full(defaults.name.convertToASCII().getASCIIPtr());
        const std::string id = otherId.empty() ? full.substr(0, full.find(':') + 1) : otherId + ":";
        CAudioPresetBank::CBankList banks;
        CAudioPresetBank& bank = banks.add();
        bank.setName(CString("Loaded"));
        for (const StoreLoadedName& name : names) {
            CString decoded;
            const std::string bytes = id + name.bytes;
            storedname::decode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                               decoded);
            CAudioPreset& added = bank.presets.add();
            added = defaults;
            added.name = decoded;
        }
        apptest::writeFileBytes(prefs / "user/Quenlor/Audio Plug-Ins/Dravel/shared-banks", bankListFile(banks));
        ASSERT_TRUE(openSession()) << session->error();
        session->advanceFrames(4);
    }

    // The manager open on the bank "Loaded".
    void openLoadedBank()
    {
        ASSERT_NO_FATAL_FAILURE(clickDrawn(TypedNamesManager));
        ASSERT_EQ(framesUntilWindows(2), 2u) << "the manager";
        manager = lastWindow();
        const std::string banksList = manager + ".c.banks.frame.list";
        for (const ListedText& t : listedTexts(manager))
            if (t.path == banksList && t.text == "Loaded") {
                const std::string at = frontPoint(t.box.centreX(), t.box.centreY());
                run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 6"});
                return;
            }
        FAIL() << "no bank \"Loaded\" drawn";
    }

    std::string manager;
};

TEST_F(EditorTypedNames, ANameEditorDrawsWhatIsTypedAsTypedAndTheBankKeepsItsBytes)
{
    ASSERT_NO_FATAL_FAILURE(clickDrawn(TypedNamesManager));
    ASSERT_EQ(framesUntilWindows(2), 2u) << "the manager";
    manager = lastWindow();
    const std::string bankField = manager + ".c.banks.frame.list.temp-editbox.readout";
    const std::string presetField = manager + ".c.presets.frame.list.temp-editbox.readout";

    // A bank named with the disabled prefix and a character the fonts lack, then a preset of
    // each name: every key reaches the name editor, which draws it as typed before Return.
    const std::string bankName = "[N/A]\xE6\x97\xA5";
    ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.banks.buttons.add"));
    std::vector<KeyTypedName> names = keyTypedNames();
    // Under the sanitizers, where a frame costs twenty times as much, a sample: the disabled
    // prefix, characters past the virtual keys, an emoji and the separators.
    if (lumo::testsupport::SanitizedBuild)
        names = {names[1], names[10], names[11], names[13]};
    auto type = [&](const std::string& field, const std::string& typed, const std::string& drawn) {
        SCOPED_TRACE("typed \"" + typed + "\"");
        Lines keys;
        for (const std::string& key : typedKeysOf(typed))
            keys.push_back("key " + (key == " " ? std::string("space") : key));
        keys.push_back("frames 4");
        run(keys);
        const std::vector<TypedDrawn> shown = drawnAt(manager, field);
        ASSERT_EQ(shown.size(), 1u) << "the name editor is open";
        EXPECT_EQ(shown[0].text, drawn);
        EXPECT_EQ(shown[0].lines, 1);
        run({"key return", "frames 4"});
    };
    ASSERT_NO_FATAL_FAILURE(type(bankField, bankName, "[N/A]" + ReplacementGlyph));
    for (const KeyTypedName& name : names) {
        ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.presets.buttons.add"));
        ASSERT_NO_FATAL_FAILURE(type(presetField, name.typed, name.drawn));
    }

    // The bank, saved to a file, holds the names' bytes as typed.
    CAudioPresetBank bank;
    ASSERT_EQ(savedBank(bank), "");
    EXPECT_EQ(storedBytesOf(bank.name), bankName);
    std::vector<std::string> stored;
    for (int i = 0; i < bank.getItemCount(); ++i) {
        const std::string full = storedBytesOf(bank[i].name);
        stored.push_back(full.substr(full.find(':') + 1));
    }
    std::vector<std::string> expected;
    for (const KeyTypedName& name : names)
        expected.push_back(name.typed);
    std::sort(stored.begin(), stored.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected);
}

// Names another editor left in the store: the manager's lists draw every character, a missing
// one as the replacement glyph (ink where it stands), a separator as a space, on one line.
TEST_F(EditorTypedNames, NamesFromTheStoreDrawEveryCharacterVisibly)
{
    ASSERT_NO_FATAL_FAILURE(storeBank(storeLoadedNames(), ""));
    ASSERT_NO_FATAL_FAILURE(openLoadedBank());
    const std::string presetsList = manager + ".c.presets.frame.list";
    const std::vector<TypedDrawn> rows = drawnAt(manager, presetsList);
    const PixelSurface shot = frontPicture();
    const std::vector<ListedText> listed = listedTexts(manager);
    for (const StoreLoadedName& name : storeLoadedNames()) {
        SCOPED_TRACE("loaded \"" + name.drawn + "\"");
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const TypedDrawn& d) { return d.text == name.drawn; });
        ASSERT_NE(row, rows.end()) << "not drawn as its characters";
        EXPECT_EQ(row->lines, 1);
        // Where the row's name stands, the picture has ink: a glyph for each character.
        const auto text = std::find_if(listed.begin(), listed.end(),
                                       [&](const ListedText& t) { return t.path == presetsList && t.index == row->index; });
        ASSERT_NE(text, listed.end());
        PixelBox box = text->box;
        box.left = static_cast<int>(std::floor(text->from));
        box.right = static_cast<int>(std::ceil(text->to));
        EXPECT_GT(box.width(), 4 * static_cast<int>(typedKeysOf(name.drawn).size())) << "a character drawn narrower than a glyph";
        EXPECT_GT(inkWithin(shot, box), 6 * static_cast<int>(typedKeysOf(name.drawn).size()));
    }
}

// A name the manager tells of in a message goes to the log as its own UTF-8: mark-up and all
// characters as written, never the mark that keeps its "[" from being read as mark-up (nor the
// byte 0x0B a narrowing would leave of it), never a character cut to a byte.
TEST_F(EditorTypedNames, TheLogHoldsANamesOwnUtf8)
{
    const std::string name = "[B]\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80";
    ASSERT_NO_FATAL_FAILURE(storeBank({{name, ""}}, "Other"));
    ASSERT_NO_FATAL_FAILURE(openLoadedBank());
    const std::string presetsList = manager + ".c.presets.frame.list";
    const std::vector<ListedText> listed = listedTexts(manager);
    const auto row = std::find_if(listed.begin(), listed.end(),
                                  [&](const ListedText& t) { return t.path == presetsList && t.index == 0; });
    ASSERT_NE(row, listed.end()) << "the other plug-in's preset is listed";
    const std::string at = frontPoint(row->box.centreX(), row->box.centreY());
    run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 6"});

    // Saving it to a file is refused, and the refusal names the preset.
    LogCapture capture;
    ASSERT_TRUE(capture.start());
    EditorSession::windowSystem().fileChooser().queueChoice((prefs / "other.cpf").string());
    clickDrawn(manager + ".c.presets.buttons.save");
    session->advanceFrames(4);
    std::vector<std::string> told;
    for (const std::string& line : capture.finish())
        if (line.find("Preset file save refused") != std::string::npos)
            told.push_back(line);
    ASSERT_EQ(told.size(), 1u) << "the refusal is logged once";
    EXPECT_NE(told[0].find("\"" + name + "\""), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find('\x0B'), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find("\xE2\x80\x8B"), std::string::npos) << told[0];
}

} // namespace
} // namespace dravelhost::test
