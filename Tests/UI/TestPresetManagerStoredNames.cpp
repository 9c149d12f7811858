// Names as another program stores them: Latin-1, a NUL inside, stray, overlong and surrogate
// bytes, a 4-byte letter. After an edit that does not touch them (a bank added), a bank Save and a
// bank Load, every name keeps the bytes it was stored with; the rows show a U+FFFD where a byte is
// no part of a character, and what follows it. A preset whose stored name carries no registry id
// is told, not activated in silence, and its bank and preset are not exported into a file that
// would not load back, nor stored as the default preset.
#include "TestPresetManagerFixture.h"

#include "CMemoryReader.h"
#include "TestSupport.h"

#include <string>
#include <vector>

namespace lumo::presetmanagertest {
namespace {
namespace storednames {

namespace fs = std::filesystem;
using testsupport::utf8Of;

struct NameCase {
    std::string stored; // the name's bytes
    std::string shown;  // its row, in UTF-8
};

const std::string R = "\xEF\xBF\xBD"; // U+FFFD
const std::vector<NameCase> PresetNames{
    { "Se\xF1or", "Se" + R + "or" },
    { "Caf\xE9 Noir", "Caf" + R + " Noir" },
    { "\xC5ngstr\xF6m", R + "ngstr" + R + "m" },
    { std::string("nul\0byte", 8), "nul byte" }, // a control character, as \x01 shows
    { "bad\xFF\xFEutf8", "bad" + R + R + "utf8" },
    { "overlong\xC0\xAFslash", "overlong" + R + R + "slash" },
    { "sur\xED\xA0\x80gate", "sur" + R + R + R + "gate" },
    { "Gibson \xF0\x9F\x8E\xB8 SG", "Gibson \xF0\x9F\x8E\xB8 SG" },
    { "Se\xC3\xB1or", "Se\xC3\xB1or" },
};
const std::string BankName = "Caf\xE9 \xC0\xAF";

void putI32(std::string& out, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(static_cast<uint32_t>(value) >> (8 * i)));
}

// A length-prefixed text, as the store holds a name.
std::string counted(const std::string& bytes)
{
    std::string out;
    putI32(out, static_cast<int32_t>(bytes.size()));
    return out + bytes;
}

// A bank of presets without settings, written byte by byte.
std::string bankForm(const std::string& name, const std::vector<std::string>& presets)
{
    std::string out = counted(name);
    putI32(out, static_cast<int32_t>(presets.size()));
    for (const std::string& preset : presets) {
        out += counted(preset);
        putI32(out, 0);
    }
    return out;
}

std::vector<std::string> storedPresetNames(const std::string& prefix)
{
    std::vector<std::string> names;
    for (const NameCase& c : PresetNames)
        names.push_back(prefix + c.stored);
    return names;
}

std::string inflated(const Bytes& file, int tag)
{
    CMemoryReader reader(file.data(), static_cast<int>(file.size()));
    CBuffer<unsigned char, 48> block;
    if (reader.readCompressedData(block, tag) != 0)
        return "<unreadable>";
    return std::string(reinterpret_cast<const char*>(block.getPtr()), static_cast<size_t>(block.getCapacity()));
}

Bytes fileOf(const std::string& form, int tag)
{
    CBuffer<unsigned char, 48> bytes;
    bytes.allocinit(static_cast<int>(form.size()));
    std::copy(form.begin(), form.end(), bytes.getPtr());
    CWriteSeqBuffer out(1024);
    EXPECT_EQ(out.writeCompressedData(bytes, tag), 0);
    CBuffer<unsigned char, 48> block;
    out.moveToBuffer(block);
    return Bytes(block.getPtr(), block.getPtr() + block.getCapacity());
}

class PresetManagerStoredNames : public PresetManagerTest {
protected:
    void SetUp() override
    {
        PresetManagerTest::SetUp();
        folder = prefs.folder / "files";
        fs::create_directories(folder);
    }

    // The shared banks' form, stored as another program wrote it.
    static void storeForm(const std::vector<std::string>& banks)
    {
        std::string form;
        putI32(form, static_cast<int32_t>(banks.size()));
        for (const std::string& bank : banks)
            form += bank;
        CAppData::CByteBuffer bytes;
        bytes.allocinit(static_cast<int>(form.size()));
        std::copy(form.begin(), form.end(), bytes.getPtr());
        ASSERT_TRUE(AppDataLocal.setData(CString("shared-banks"), bytes, nullptr, CAudioPresetBank::ListTag));
    }

    // The shared banks' form as the store's file holds it now.
    std::string storedForm()
    {
        const CString path = AppDataLocal.getUserFile(CString("shared-banks"));
        return inflated(fileBytes(fs::path(path.getASCIIPtr())), CAudioPresetBank::ListTag);
    }

    long perform(CPresetManager* m, const char* event, const char* fileName)
    {
        const std::string path = folder.string() + "/";
        return run(m, event, { { "path", path.c_str() }, { "filename", fileName } });
    }

    static std::vector<std::string> shownRows(CTextView* list)
    {
        std::vector<std::string> out;
        const CValueList::Strings& items = list->getItems();
        for (int i = 0; i < items.getCount(); ++i)
            out.push_back(utf8Of(items[i]));
        return out;
    }

    std::string lastPopup(CFixturePresetManager* m) { return m->popups.empty() ? std::string() : m->popups.back(); }

    fs::path folder;
};

TEST_F(PresetManagerStoredNames, NamesNotChangedKeepTheirBytesThroughEditsSavesAndLoads)
{
    const std::string bank = bankForm(BankName, storedPresetNames("DRVL:"));
    ASSERT_NO_FATAL_FAILURE(storeForm({ bank }));
    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);

    // Shown: a U+FFFD for each byte that is no part of a character, and every character after it.
    std::vector<std::string> shown;
    for (const NameCase& c : PresetNames)
        shown.push_back(c.shown);
    EXPECT_EQ(shownRows(m->getBankList())[2], "Caf" + R + " " + R + R);
    click(m->getBankList(), 2);
    EXPECT_EQ(shownRows(m->getPresetList()), shown);

    // An edit elsewhere in the store writes the bank back byte for byte.
    ASSERT_EQ(firstLine(run(m, "bank-add")), "");
    settle();
    std::string expected;
    putI32(expected, 2);
    expected += bank + bankForm("Bank", {});
    EXPECT_EQ(storedForm(), expected);

    // Saved to a file: the bank's bytes as stored.
    click(m->getBankList(), 2);
    ASSERT_EQ(firstLine(perform(m, "perform-bank-save", "names.cbf")), "");
    EXPECT_EQ(inflated(fileBytes(folder / "names.cbf"), CAudioPresetBank::FileTag), bank);

    // A file another program wrote, loaded below the bank: its names as the file holds them.
    const std::string loaded = bankForm("\xC5land \xFF", storedPresetNames("DRVL:L "));
    const Bytes file = fileOf(loaded, CAudioPresetBank::FileTag);
    std::ofstream(folder / "other.cbf", std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                               static_cast<std::streamsize>(file.size()));
    ASSERT_EQ(firstLine(perform(m, "perform-bank-load", "other.cbf")), "");
    settle();
    expected.clear();
    putI32(expected, 3);
    expected += bank + loaded + bankForm("Bank", {});
    EXPECT_EQ(storedForm(), expected);
    EXPECT_TRUE(m->popups.empty()) << lastPopup(m);

    // Renamed as shown, a name is not changed; renamed to other text, it is the text typed.
    click(m->getBankList(), 2);
    click(m->getPresetList(), 0);
    const auto rename = [&](const wchar_t* text) {
        m->getPresetList()->getEditor()->changeParagraph(0, CString(text));
        CObject::CAttributeMap params;
        params[CString("paragraph-index")] = 0;
        EXPECT_EQ(firstLine(m->getPresetList()->sendEvent(CString("paragraph-text-changed"), params, false)), "");
        settle();
    };
    rename(L"Se\uFFFDor");
    EXPECT_EQ(storedForm(), expected);
    rename(L"Se\u00F1or");
    const size_t at = expected.find(counted("DRVL:Se\xF1or"));
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, counted("DRVL:Se\xF1or").size(), counted("DRVL:Se\xC3\xB1or"));
    EXPECT_EQ(storedForm(), expected);
}

TEST_F(PresetManagerStoredNames, APresetWithoutRegistryIdIsToldAndNotExported)
{
    ASSERT_NO_FATAL_FAILURE(storeForm({ bankForm("Hand", { "DRVL:Riff", "nocolon", "OTHER:Lead" }) }));
    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);
    click(m->getBankList(), 2);
    ASSERT_EQ(presetRows(m), (Items{ "Riff", "nocolon", "Lead" }));
    const std::string before = storedForm();

    struct Case {
        int row;
        const char* told; // empty: activated
    };
    for (const Case& c : std::vector<Case>{
             { 1, "Activate preset | The preset \"nocolon\" belongs to no plug-in: its stored name does not begin "
                  "with \"DRVL:\". Nothing was activated." },
             { 2, "Activate preset | The preset \"Lead\" belongs to another plug-in (\"OTHER\"). Nothing was "
                  "activated." },
             { 0, "" } }) {
        SCOPED_TRACE(c.row);
        m->popups.clear();
        click(m->getPresetList(), c.row);
        ASSERT_EQ(firstLine(run(m, "preset-activate")), "");
        settle();
        if (*c.told == '\0') {
            EXPECT_TRUE(m->popups.empty()) << lastPopup(m);
            EXPECT_EQ(str(registry->getCurrentProgramName()), "DRVL:Riff");
        } else {
            EXPECT_EQ(lastPopup(m), std::string("ui:win-message | ") + c.told);
            EXPECT_NE(str(registry->getCurrentProgramName()), "DRVL:Riff");
        }
    }

    // Neither the bank nor the preset goes into a file its Load would refuse.
    m->popups.clear();
    click(m->getPresetList(), 1);
    ASSERT_EQ(firstLine(perform(m, "perform-bank-save", "hand.cbf")), "");
    ASSERT_EQ(firstLine(perform(m, "perform-preset-save", "nocolon.cpf")), "");
    ASSERT_EQ(firstLine(run(m, "preset-set-default")), "");
    EXPECT_FALSE(fs::exists(folder / "hand.cbf"));
    EXPECT_FALSE(fs::exists(folder / "nocolon.cpf"));
    ASSERT_EQ(m->popups.size(), 3u);
    const std::string why = "The preset \"nocolon\" belongs to no plug-in: its stored name does not begin with "
                            "\"DRVL:\".";
    EXPECT_EQ(m->popups[0], "ui:win-message | Bank file save | " + why +
                                " A bank file holding it would not load. Nothing was written.");
    EXPECT_EQ(m->popups[1], "ui:win-message | Preset file save | " + why +
                                " A preset file holding it would not load. Nothing was written.");
    EXPECT_EQ(m->popups[2], "ui:win-message | Default preset | " + why + " Nothing was stored.");
    const CString defaults = AppDataLocal.getUserFile(CString(CAudioParamRegistry::DefPresetItemName));
    EXPECT_FALSE(defaults.isEmpty() || fs::exists(fs::path(defaults.getASCIIPtr())));
    EXPECT_EQ(storedForm(), before);

    // A bank of the registry's presets only is exported, and its file loads back.
    click(m->getPresetList(), 0);
    ASSERT_EQ(firstLine(perform(m, "perform-preset-save", "riff.cpf")), "");
    ASSERT_EQ(firstLine(perform(m, "perform-preset-load", "riff.cpf")), "");
    settle();
    EXPECT_EQ(m->popups.size(), 3u) << lastPopup(m);
}

// A preset this instance's routing cannot use has its row marked "(n/a)"; its name editor opens on
// the name alone, so that a rename stores what the user typed and no mark.
TEST_F(PresetManagerStoredNames, APresetMarkedUnusableIsRenamedWithoutItsMark)
{
    CAudioPresetBank b = makeBank("Rock", { "DRVL:plain", "DRVL:side" });
    b[1].items[CString("sidechain")] = listtest::routingItem("plugin.sidechain", { 1, 1 });
    storeBanks({ b });
    CFixturePresetManager* m = manager("pm", { { "is-check-routing-compatibility", "true" } });
    ASSERT_NE(m, nullptr);
    click(m->getBankList(), 2);
    CTextView* list = m->getPresetList();
    ASSERT_EQ(shownRows(list).size(), 2u);
    ASSERT_NE(shownRows(list)[1].find("(n/a) side"), std::string::npos) << shownRows(list)[1];

    click(list, 1);
    ASSERT_EQ(firstLine(run(m, "preset-can-rename")), "");
    EXPECT_EQ(utf8Of(list->getWholeText(1)), "side");

    // End, "X", Return as the field gives it back.
    CObject::CAttributeMap result;
    result[CString("text")].assignString(CString("sideX"));
    result[CString("paragraph-index")] = 1;
    result[CString("is-cancelled")].assignBool(false);
    ASSERT_EQ(firstLine(list->runEvent(CString("editbox-text-changed"), result)), "");
    settle();
    EXPECT_EQ(storedNames(m, 0), (Items{ "DRVL:plain", "DRVL:sideX" }));
}

} // namespace storednames
} // namespace
} // namespace lumo::presetmanagertest
