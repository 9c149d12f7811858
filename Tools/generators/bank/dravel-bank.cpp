// dravel-bank SHARED.lxd IMPULSES.fs SOURCE.txt OUT_FOLDER [SCHEMES]
//
// Makes the product's preset data from the compiled shared description: it starts the
// framework with that description, makes an instance, sets each preset's values and captures it
// through the registry that owns it, so that keys, item bytes and order are exactly what the
// registry writes. Writes into OUT_FOLDER:
//   FactoryROM.cbf                     the factory bank ("abnk", a bank "Bank") of SOURCE.txt;
//   AppDataLocal_rezuze-presets        the tube stage's modes ("alst", one bank, empty name);
//   AppDataLocal_vizuvez-presets       the saturation stage's modes;
//   AppDataGlobal_spectrum-presets     the analyser's modes;
//   AppDataGlobal_routing-presets-sys  an empty routing list;
//   AppDataLocal_uicolor-name          the colour scheme's name ("dstr");
//   AppDataGlobal_uicolor-presets      the colour schemes of SCHEMES (dravel-palette's
//                                      "uicolor-schemes"), when it is given.
// Equal inputs give equal bytes.
//
// SOURCE.txt holds one section per preset: a line "[name]", then lines "key = text" whose keys
// are relative to "plugin.modMain." and whose texts are display texts, read through the
// parameter's converter. '#' starts a comment. The first section is the default preset: it sets
// nothing. Every preset starts from the defaults.
#include "Application.h"
#include "CAppData.h"
#include "CAudioParam.h"
#include "CAudioParamChangeData.h"
#include "CAudioParamCollector.h"
#include "CAudioParamConverter.h"
#include "CAudioParamDist.h"
#include "CAudioParamInfo.h"
#include "CAudioParamRegistry.h"
#include "CAudioParamSync.h"
#include "CAudioPresetBank.h"
#include "CAudioWrapper.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "GfxResources.h"
#include "CErrorCodeInfo.h"
#include "ProductPresetLists.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace lumo;

extern "C" {
// Expanded once per graphics resource to declare its byte array and its size. The name is not
// needed here but must be accepted, because the same resource list is expanded again in main() to
// fill the table; one list keeps declarations and table in step. C linkage keeps the symbols'
// plain names.
#define DRAVEL_BANK_DECLARE(symbol, name)                                                           \
    extern const unsigned char DravelBank_##symbol[];                                               \
    extern const size_t DravelBank_##symbol##_size;
DRAVEL_GFX_RESOURCES(DRAVEL_BANK_DECLARE)
}

namespace {

// The instance without a host: nothing to report to.
class BankWrapper : public CAudioWrapper {
public:
    void setAutomationValue(int, double) override { }
    void updateProgramDisplay() override { }
    void performBeginParamEdit(int) override { }
    void performEndParamEdit(int) override { }
    using CAudioWrapper::init;
    using CAudioWrapper::postInit;
    using CAudioWrapper::releaseEngine;
};

// Replaces the contents of bytes. The stream-buffer iterators take every byte as it is, where
// formatted reading would skip white space. An empty file counts as read and leaves bytes empty.
bool readFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Written beside the target and renamed over it when complete.
bool writeFile(const std::string& path, const CBuffer<unsigned char, 48>& bytes)
{
    // The temporary file sits in the target's folder, so both names are on one file system and the
    // rename can replace the target in one step.
    const std::string temporary = path + ".part";
    {
        // The inner block closes the stream before the rename, so that its buffered bytes are in
        // the file by the time it gets its final name.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.getPtr()), bytes.getCapacity());
        if (!out)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Drops "\r" as well, so a source with Windows line ends parses alike. For "  Soft \r" the first
// kept character is 2 and the last 5, a length of 4. A text of blanks alone gives an empty string.
std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Returns false so that a caller can report and leave in one statement. Callers add their own line
// on the way out, so the messages run from the cause to the file: "no parameter ...", "in preset
// ...", "could not make ...".
bool fail(const std::string& message)
{
    std::fprintf(stderr, "dravel-bank: %s\n", message.c_str());
    return false;
}

// Sets parameters by their full names on one running instance and finds its registries. It holds
// references only, so the instance has to be initialised before a Maker is made and has to outlive
// it.
class Maker {
public:
    explicit Maker(BankWrapper& instance) : instance(instance), collector(*instance.getParamCollector()) { }

    // Callers test the result for null, which stands for a name without a parameter.
    CAudioParam* param(const char* name) { return collector.getParam(CString(name)); }

    // Sets an element of group 0 to a stored value; the elements before it keep their values
    // (stored, else their defaults), so that the group has no gap.
    bool setStored(const std::string& name, double value, int element = 0)
    {
        CAudioParam* param = collector.getParam(CString(name.c_str()));
        if (param == nullptr || param->getInfo() == nullptr)
            return fail("no parameter " + name);
        // Made before the storage is read and handed on to setElements(), so that reading the old
        // elements and writing the new ones go through the same sync object.
        CAudioParamSync sync(param, nullptr);
        const CAudioParamInfo& info = *param->getInfo();
        // The code below passes plain doubles, one per element, so strings and elements of several
        // numbers are turned away here.
        if (info.storageInfo.dataType != CAudioParamStorageInfo::DataTypeReal || info.storageInfo.elementSize != 1)
            return fail(name + " is no number");
        const CAudioParamStorage& storage = sync.getStorage();
        // Elements 0 to 63 are accepted, and only those for which the parameter has a default.
        if (element < 0 || element >= 64 || storage.getDefElement(element) == nullptr)
            return fail(name + " has no element " + std::to_string(element));
        // Holds the elements from 0 up to the one being set. Setting element 2 to 0.5 while only
        // element 0 is stored gives three values: the stored first one, the default of element 1,
        // and 0.5.
        std::vector<double> values(static_cast<size_t>(element) + 1);
        for (int e = 0; e < element; ++e) {
            const double* def = storage.getDefElement(e);
            values[static_cast<size_t>(e)] = storage.isDefined() && e < storage.getElementCount(0)
                                                 ? storage.getElementValue(0, e, 0.0)
                                                 : (def != nullptr ? def[0] : 0.0);
        }
        values.back() = value;
        // The record points into values and into the parameter's storage, so both have to stay
        // alive until setElements() returns.
        CAudioParamChangeData record;
        record.group = 0;
        record.elementOffset = 0;
        record.elementCount = element + 1;
        record.isReplacing = false;
        record.sender = this;
        record.storageInfo = info.storageInfo;
        record.values = values.data();
        record.data = &storage.getData();
        param->setElements(record, &sync, CAudioParamDist(nullptr, nullptr, false));
        return true;
    }

    // "name" or "name[element]" set from a display text.
    bool setText(const std::string& key, const std::string& text)
    {
        std::string name = key;
        int element = 0;
        // Splits "gain[12]" at character 4: the name is "gain" and the digits are the 8 - 4 - 2 =
        // 2 characters "12". A key without a closing bracket at its end is taken whole as the
        // name.
        if (const size_t open = key.find('['); open != std::string::npos && key.back() == ']') {
            name = key.substr(0, open);
            const std::string digits = key.substr(open + 1, key.size() - open - 2);
            // One or two decimal digits only, so that std::stoi() below can neither throw nor
            // overflow. The upper limit of 63 is left to setStored().
            if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
                return fail("bad element in " + key);
            element = std::stoi(digits);
        }
        CAudioParam* param = collector.getParam(CString(name.c_str()));
        if (param == nullptr || param->getInfo() == nullptr)
            return fail("no parameter " + name);
        const CAudioParamInfo& info = *param->getInfo();
        // A string parameter takes the text unchanged as its element 0; there is no number to
        // convert.
        if (info.storageInfo.dataType == CAudioParamStorageInfo::DataTypeString) {
            if (element != 0)
                return fail(name + " takes no element");
            CAudioParamSync sync(param, nullptr);
            param->setStringElement(0, 0, CString(text.c_str()), this, &sync, CAudioParamDist(nullptr, nullptr, false));
            return true;
        }
        const CAudioParamConverter* converter = info.getConverter(0);
        bool ok = true;
        // The 0.0 for a missing converter is never stored, because the next test fails first. ok
        // starts as true and is there for the converter to clear when it cannot read the text.
        const double value = converter != nullptr ? converter->convertStringToReal(info, 0, CString(text.c_str()), &ok) : 0.0;
        if (converter == nullptr || !ok)
            return fail("\"" + text + "\" is no value of " + key);
        return setStored(name, value, element);
    }

    // Looks a registry up by its path in the instance's object tree. Null means that the lookup
    // failed, and callers turn it into a message.
    CAudioParamRegistry* registry(const char* path)
    {
        cptr<CAudioParamRegistry*> found;
        if (instance.getAudioRoot()->findObjectChecked(found, CString(path)) != 0)
            return nullptr;
        return found.get();
    }

    BankWrapper& instance;
    CAudioParamCollector& collector;
};

// The compressed block of bytes the stream writer makes.
template <class Write>
bool compressed(int tag, CBuffer<unsigned char, 48>& out, Write write)
{
    // The writer is used twice. write() fills it with the plain data, which moves to out; then the
    // compressed form of out, marked with the tag, is written into the same writer and moves to
    // out in its place. out holds the finished block only when the result is true.
    CWriteSeqBuffer writer(16384);
    if (!write(writer))
        return false;
    writer.moveToBuffer(out);
    if (writer.writeCompressedData(out, tag) != 0)
        return false;
    writer.moveToBuffer(out);
    return true;
}

// The lines stay in source order and may repeat a key: both texts are then set, and the later one
// remains.
struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> lines;
};

// Appends one Section per "[name]" line and gives each following pair to the latest section. The
// keys are not checked here; an unknown one is found when its preset is made.
bool parseSource(const std::string& path, std::vector<Section>& sections)
{
    std::ifstream in(path);
    if (!in)
        return fail("cannot read " + path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // The comment is cut before anything else, so neither a name nor a text can contain '#'.
        // "gain = 3 # loud" leaves "gain = 3". Without a '#', find() gives npos and substr() keeps
        // the whole line.
        const std::string text = trim(line.substr(0, line.find('#')));
        if (text.empty())
            continue;
        if (text.front() == '[' && text.back() == ']') {
            sections.push_back({trim(text.substr(1, text.size() - 2)), {}});
            continue;
        }
        // Splits at the first '=', so a text may contain further ones. A pair ahead of the first
        // section has no preset to go to and is an error with its line number.
        const size_t equals = text.find('=');
        if (equals == std::string::npos || sections.empty())
            return fail(path + ":" + std::to_string(number) + ": expected \"[name]\" or \"key = text\"");
        sections.back().lines.emplace_back(trim(text.substr(0, equals)), trim(text.substr(equals + 1)));
    }
    return !sections.empty() || fail(path + " holds no preset");
}

// Captures one preset per section through the master registry. The order within a pass matters:
// reset to the defaults, set the texts, capture, then remove the items that are no part of a
// sound.
bool makeFactoryBank(Maker& maker, const std::vector<Section>& sections, CBuffer<unsigned char, 48>& out)
{
    CAudioParamRegistry* master = maker.registry("plugin.param-registry");
    if (master == nullptr)
        return fail("no master registry");
    CAudioPresetBank bank;
    bank.setName(CString("Bank"));
    for (const Section& section : sections) {
        master->activateDefaultPreset();
        for (const auto& [key, text] : section.lines)
            if (!maker.setText("plugin.modMain." + key, text))
                return fail("in preset " + section.name);
        // The preset is added first and filled in place; the reference is used only until the next
        // pass adds another.
        CAudioPreset& preset = bank.presets.add();
        master->acquirePresetForBank(preset);
        // The registry's id goes before the section's name with a colon between, the same form
        // that the mode lists use.
        preset.name = master->getId() + ":" + CString(section.name.c_str());
        // A capture holds the persistent values too (the bypass): they are the host's state's,
        // not a factory sound's.
        CStructArray<CString, 8> persistent;
        for (auto item = preset.items.begin(); item != preset.items.end(); ++item) {
            // Captured keys are relative to the main module, so the prefix is put back to find the
            // parameter. An item without a parameter of that name stays in the preset.
            CAudioParam* param = maker.param(("plugin.modMain." + std::string(item.key().getASCIIPtr())).c_str());
            if (param == nullptr)
                continue;
            CAudioParamSync sync(param, nullptr);
            if (param->getInfo() != nullptr && param->getInfo()->isPersistent)
                persistent.add(item.key());
        }
        // Erased in a second pass, because removing items during the walk could spoil its
        // iterator.
        for (int i = 0; i < persistent.getCount(); ++i)
            preset.items.erase(persistent[i]);
    }
    // Leaves the instance at its defaults rather than at the values of the last section.
    master->activateDefaultPreset();
    // exportData() reports success as 0, while compressed() expects true.
    return compressed(CAudioPresetBank::FileTag, out, [&](CWriteSeqBuffer& w) { return bank.exportData(w) == 0; });
}

// A shared preset list of one bank with an empty name, from stored values.
bool makeList(Maker& maker, const char* registryPath, const char* prefix, const dravelbank::PresetList& list,
              CBuffer<unsigned char, 48>& out)
{
    CAudioParamRegistry* registry = maker.registry(registryPath);
    if (registry == nullptr)
        return fail(std::string("no registry ") + registryPath);
    // The bank added here gets no name, which is the form the shared lists have. With an empty
    // list the result is still one bank, only without presets; the routing list is made that way.
    CAudioPresetBank::CBankList banks;
    CAudioPresetBank& bank = banks.add();
    CAudioParamRegistry* master = maker.registry("plugin.param-registry");
    for (const dravelbank::ListPreset& entry : list) {
        // Each preset starts from the defaults.
        if (master != nullptr)
            master->activateDefaultPreset();
        for (const dravelbank::ListValue& value : entry.values) {
            const std::string name = std::string(prefix) + value.key;
            // {"block-size", 8} goes to setStored() and {"overlap", 0, "75"} to setText(). The
            // first value that fails ends the whole list.
            if (value.text != nullptr ? !maker.setText(name, value.text) : !maker.setStored(name, value.stored))
                return fail(std::string("in preset ") + entry.name);
        }
        CAudioPreset& preset = bank.presets.add();
        registry->acquirePreset(preset, 0);
        // Set after the capture, so that this name stands whatever the capture put there.
        preset.name = registry->getId() + ":" + CString(entry.name);
        // Applies to this preset only; the parameter itself keeps its value until the next reset.
        for (const char* key : entry.omitted)
            if (key != nullptr)
                preset.items.erase(CString(key));
    }
    return compressed(CAudioPresetBank::ListTag, out,
                      [&](CWriteSeqBuffer& w) { return CAudioPresetBank::exportList(w, banks) == 0; });
}

// ---- The colour schemes (dravel-palette makes their themes from the editor's palette) ----
// Reads SCHEMES: int32 count, then per scheme a name and its theme form, each an int32 length
// and its bytes; false for a damaged file.
bool readSchemes(const std::vector<unsigned char>& bytes, std::vector<std::pair<CString, std::vector<unsigned char>>>& out)
{
    CMemoryReader reader(bytes.data(), static_cast<int>(bytes.size()));
    int count = 0;
    // A negative count is damage. A count of 0 passes here and is turned away by the caller.
    if (reader.readInt32(count) != 0 || count < 0)
        return false;
    for (int i = 0; i < count; ++i) {
        CString name;
        int size = 0;
        // The length is compared with the size of the whole file before any memory is taken: in a
        // file of 1000 bytes, a damaged length of two billion fails here and not in the
        // allocation.
        if (reader.readString(name) != 0 || reader.readInt32(size) != 0 || size < 0
            || static_cast<size_t>(size) > bytes.size())
            return false;
        std::vector<unsigned char> theme(static_cast<size_t>(size));
        // A scheme with an empty theme is allowed and needs no read.
        if (size > 0 && reader.read(theme.data(), size) != 0)
            return false;
        out.emplace_back(name, std::move(theme));
    }
    return true;
}

// The colour-scheme list: one bank with an empty name, each scheme its name and its theme as the
// registry captures them.
bool makeColorSchemeList(Maker& maker, const std::vector<unsigned char>& source, CBuffer<unsigned char, 48>& out)
{
    std::vector<std::pair<CString, std::vector<unsigned char>>> schemes;
    if (!readSchemes(source, schemes) || schemes.empty())
        return fail("the colour schemes are damaged or empty");
    // Two objects are needed: the registry that captures a scheme, and the palette parameter that
    // holds the theme as raw bytes and so cannot be set through setText().
    CAudioParamRegistry* registry = maker.registry("plugin.param-registry-uicolor");
    CAudioParam* palette = maker.param("plugin.modMain.uicolor-params.palette");
    if (registry == nullptr || palette == nullptr)
        return fail("no colour-scheme registry or palette parameter");
    CAudioPresetBank::CBankList banks;
    CAudioPresetBank& bank = banks.add();
    // There is no reset to the defaults between schemes, as there is for the mode lists: every
    // pass sets both the name and the palette anew.
    for (const auto& [name, form] : schemes) {
        // A fresh buffer for each scheme, because moveRawDataElement() is handed it to move from.
        // The bytes are copied in, since the scheme list is read only here.
        CBuffer<unsigned char, 48> theme;
        theme.allocinit(static_cast<int>(form.size()));
        if (!form.empty())
            std::memcpy(theme.getPtr(), form.data(), form.size());
        if (!maker.setText("plugin.modMain.uicolor-params.mode-name", name.convertToASCII().getASCIIPtr()))
            return false;
        CAudioParamSync sync(palette, nullptr);
        palette->moveRawDataElement(0, 0, theme, nullptr, &sync, CAudioParamDist(nullptr, nullptr, false));
        CAudioPreset& preset = bank.presets.add();
        registry->acquirePreset(preset, 0);
        preset.name = registry->getId() + ":" + name;
    }
    return compressed(CAudioPresetBank::ListTag, out,
                      [&](CWriteSeqBuffer& w) { return CAudioPresetBank::exportList(w, banks) == 0; });
}
// ---- end of the colour schemes ----

bool makeAll(const std::string& folder, const std::vector<Section>& sections,
             const std::vector<unsigned char>* schemes)
{
    // Runs the whole job on one instance: initialise, make and write every output, release the
    // engine, then report. The instance ends with this function, before main() shuts the framework
    // down.
    BankWrapper instance;
    if (long error = instance.init()) {
        CErrorCodeInfo::fromHandle(error)->echoLines();
        return fail("the instance did not initialise");
    }
    instance.postInit();
    Maker maker(instance);
    // Shared by all the outputs. Each one is written right after it is made, before the next
    // overwrites the buffer.
    CBuffer<unsigned char, 48> bytes;
    const char* const modDravel = "plugin.modMain.modDravel.";
    struct Output {
        const char* file;
        bool made;
    };
    // The work happens while this array is being filled: a braced list is evaluated from left to
    // right, so the files are made in the order shown. In each row && skips the write when the
    // making failed, and a failed row does not stop the later ones, so one run reports every
    // output that could not be made. The saturation list pairs the "satbeta" registry with the
    // "vizuvez-params." prefix; both names are needed as they stand.
    const Output outputs[] = {
        {"FactoryROM.cbf", makeFactoryBank(maker, sections, bytes) && writeFile(folder + "/FactoryROM.cbf", bytes)},
        {"AppDataLocal_rezuze-presets",
         makeList(maker, "plugin.param-registry-rezuze", (std::string(modDravel) + "rezuze-params.").c_str(),
                  dravelbank::rezuzePresets(), bytes) &&
             writeFile(folder + "/AppDataLocal_rezuze-presets", bytes)},
        {"AppDataLocal_vizuvez-presets",
         makeList(maker, "plugin.param-registry-satbeta", (std::string(modDravel) + "vizuvez-params.").c_str(),
                  dravelbank::vizuvezPresets(), bytes) &&
             writeFile(folder + "/AppDataLocal_vizuvez-presets", bytes)},
        {"AppDataGlobal_spectrum-presets",
         makeList(maker, "plugin.param-registry-spectrum", (std::string(modDravel) + "spectrum-params.").c_str(),
                  dravelbank::spectrumPresets(), bytes) &&
             writeFile(folder + "/AppDataGlobal_spectrum-presets", bytes)},
        {"AppDataGlobal_routing-presets-sys",
         makeList(maker, "plugin.param-registry-io", "plugin.modMain.io-params.", {}, bytes) &&
             writeFile(folder + "/AppDataGlobal_routing-presets-sys", bytes)},
        {"AppDataLocal_uicolor-name",
         compressed(CAppData::StringTag, bytes, [](CWriteSeqBuffer& w) { return w.writeString(CString("Gray")) == 0; }) &&
             writeFile(folder + "/AppDataLocal_uicolor-name", bytes)},
    };
    // Without a SCHEMES argument the pointer is null, and the missing file counts as made.
    const bool schemesMade = schemes == nullptr || (makeColorSchemeList(maker, *schemes, bytes) &&
                                                    writeFile(folder + "/AppDataGlobal_uicolor-presets", bytes));
    instance.releaseEngine();
    bool ok = schemesMade || fail("could not make AppDataGlobal_uicolor-presets");
    // Goes through all rows without stopping at the first failure; a single one makes the result
    // false.
    for (const Output& output : outputs)
        if (!output.made)
            ok = fail(std::string("could not make ") + output.file);
    return ok;
}

} // namespace

// Exits with 2 for a wrong number of arguments, 1 for any failure and 0 when every file was
// written. All inputs are read and SOURCE.txt is parsed before the framework starts, so a bad
// input needs no shutdown.
int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: dravel-bank SHARED.lxd IMPULSES.fs SOURCE.txt OUT_FOLDER [SCHEMES]\n");
        return 2;
    }
    std::vector<unsigned char> shared, impulses;
    if (!readFile(argv[1], shared) || !readFile(argv[2], impulses)) {
        fail("cannot read the description or the impulse set");
        return 1;
    }
    std::vector<unsigned char> schemes;
    if (argc == 6 && !readFile(argv[5], schemes)) {
        fail("cannot read the colour schemes");
        return 1;
    }
    std::vector<Section> sections;
    if (!parseSource(argv[3], sections))
        return 1;
    // The resource table holds the addresses of the sizes, not the sizes, so they need variables
    // of their own. These and the vectors stay alive until after AppDeinit().
    const size_t sharedSize = shared.size(), impulsesSize = impulses.size();
// The second use of the resource list: one table row per resource, with the data, the address of
// its size and the name it is found under.
#define DRAVEL_BANK_ROW(symbol, name) {DravelBank_##symbol, &DravelBank_##symbol##_size, name},
    // The row with null pointers ends the table, as no count is passed along with it.
    const CApplication::CResourceInfo resources[] = {
        DRAVEL_GFX_RESOURCES(DRAVEL_BANK_ROW)
        {impulses.data(), &impulsesSize, "Impulses/DravelImpulses.fs"},
        {shared.data(), &sharedSize, "SharedData.xml"},
        {nullptr, nullptr, ""},
    };
    if (long error = AppInit(CApplication::Creators, resources)) {
        CErrorCodeInfo::fromHandle(error)->echoLines();
        fail("the framework did not start");
        return 1;
    }
    const bool ok = makeAll(argv[4], sections, argc == 6 ? &schemes : nullptr);
    AppDeinit();
    return ok ? 0 : 1;
}
