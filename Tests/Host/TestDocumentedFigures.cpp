// What the README and the pages in docs/ state that a command can check, read from the pages
// themselves: the controls tables' ranges, defaults and host names against the parameters the
// plug-in gives a host, the exit status of every dravel-host command a page shows with one, the
// benchmark binaries they name against the ones the build makes, and how far another noise seed
// moves a render. A page that drifts from the product fails here, not in a newcomer's hands.
#include "HostFixture.h"
#include "HostProgramRun.h"
#include "MainWindowBoxes.h"
#include "SanitizedBuild.h"
#include "TestAppDataFolders.h"
#include "TestFileHelpers.h"

#include "CString.h"
#include "CWaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace dravelhost::test::documented {
namespace {

using namespace lumo;
using lumo::testfiles::TempFolder;
namespace fs = std::filesystem;

const fs::path SourceRoot = DRAVEL_TEST_SOURCE_ROOT;

std::string readPage(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The cells of a Markdown table row, trimmed; empty for a line that is no row.
std::vector<std::string> cells(const std::string& line)
{
    std::vector<std::string> out;
    if (line.size() < 2 || line.front() != '|' || line.back() != '|')
        return out;
    size_t start = 1;
    for (size_t bar = line.find('|', start); bar != std::string::npos; bar = line.find('|', start)) {
        out.push_back(trim(line.substr(start, bar - start)));
        start = bar + 1;
    }
    return out;
}

// One controls-table row that names host parameters.
struct DocumentedControl {
    std::string control;
    std::vector<std::string> identifiers;
    std::string range; // "-10 to 60 dB (0)" or "off or on (off)"
};

// Every row of the page's tables whose header has "host" and "range (default)" columns and whose
// host cell is not empty.
std::vector<DocumentedControl> documentedControls(const std::string& page)
{
    std::vector<DocumentedControl> out;
    int hostColumn = -1, rangeColumn = -1;
    for (const std::string& line : lines(page)) {
        const std::vector<std::string> row = cells(line);
        if (row.empty()) {
            hostColumn = rangeColumn = -1;
            continue;
        }
        const auto host = std::find(row.begin(), row.end(), "host");
        const auto range = std::find(row.begin(), row.end(), "range (default)");
        if (host != row.end() && range != row.end()) {
            hostColumn = static_cast<int>(host - row.begin());
            rangeColumn = static_cast<int>(range - row.begin());
            continue;
        }
        if (hostColumn < 0 || row.size() <= static_cast<size_t>(std::max(hostColumn, rangeColumn)) ||
            row[static_cast<size_t>(hostColumn)].empty() || row[0].rfind("---", 0) == 0)
            continue;
        DocumentedControl control{row[0], {}, row[static_cast<size_t>(rangeColumn)]};
        std::istringstream ids(row[static_cast<size_t>(hostColumn)]);
        for (std::string id; std::getline(ids, id, ',');)
            control.identifiers.push_back(trim(id));
        out.push_back(control);
    }
    return out;
}

bool asNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Whether a page's word for a value is the host's text of it: the same number, or the same word.
bool sameValue(const std::string& documented, const std::string& host)
{
    double a = 0.0, b = 0.0;
    if (asNumber(documented, a) && asNumber(host, b))
        return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a));
    return lowered(documented) == lowered(host);
}

// The default text of each parameter `dravel-host --params` prints (its last column).
std::map<std::string, std::string> listedDefaults(const std::string& output)
{
    std::map<std::string, std::string> out;
    // "#  Identifier  Name  Steps  Taper  Default  Default text"; the taper has spaces of its own.
    const std::regex row(R"(^\d+\s+(\S+)\s+.*\s(?:binary|linear [-0-9.]+ to [-0-9.]+)\s+\S+\s+(.*)$)");
    for (const std::string& line : lines(output)) {
        std::smatch m;
        if (std::regex_match(line, m, row))
            out[m[1]] = trim(m[2]);
    }
    return out;
}

// The program run once for each command (arguments and folder), a few at a time: each loads the
// product, and CI may have two cores.
std::vector<HostProgramRun> runSideBySide(const std::vector<std::pair<std::string, std::string>>& commands)
{
    constexpr size_t SideBySide = 4;
    std::vector<HostProgramRun> results;
    std::vector<std::future<HostProgramRun>> running;
    for (size_t k = 0; k < commands.size(); ++k) {
        running.push_back(std::async(std::launch::async, [&command = commands[k]] {
            return runHostProgram(command.first, command.second);
        }));
        if (running.size() == SideBySide || k + 1 == commands.size()) {
            for (auto& run : running)
                results.push_back(run.get());
            running.clear();
        }
    }
    return results;
}

class DocumentedProduct : public BundleTest {
protected:
    DocumentedProduct() : BundleTest(DRAVEL_TEST_PRODUCT_BUNDLE) { }

    std::string textAt(HostEffectParameters& parameters, const std::string& id, double value)
    {
        char text[256] = "";
        EXPECT_EQ(parameters.GetParameterValueString(id.c_str(), value, 0, text, static_cast<int32_t>(sizeof text)), 0)
            << id;
        return text;
    }
};

// Each control the README gives a host name has the range and default the host reads at its
// ends and default, and every parameter a host sees is in the tables once.
TEST_F(DocumentedProduct, TheReadmesControlsTablesAreWhatAHostSees)
{
    const std::vector<DocumentedControl> documented = documentedControls(readPage(SourceRoot / "README.md"));
    const HostProgramRun listed = runHostProgram(std::string("--bundle '") + DRAVEL_TEST_PRODUCT_BUNDLE + "' --params");
    ASSERT_EQ(listed.status, 0) << listed.output;
    const std::map<std::string, std::string> defaults = listedDefaults(listed.output);
    ASSERT_EQ(defaults.size(), 19u) << listed.output;

    auto instance = makeInstance(2);
    HostEffectParameters& parameters = *instance->parameters();
    const std::regex numeric(R"(^(-?[0-9.]+) to (-?[0-9.]+)[^(]*\((-?[0-9.]+)\)$)");
    const std::regex choice(R"(^(.+) or (.+) \((.+)\)$)");
    std::multiset<std::string> seen;
    for (const DocumentedControl& control : documented) {
        std::smatch m;
        const bool isNumeric = std::regex_match(control.range, m, numeric);
        if (!isNumeric) {
            ASSERT_TRUE(std::regex_match(control.range, m, choice)) << control.control << ": " << control.range;
        }
        for (const std::string& id : control.identifiers) {
            SCOPED_TRACE(control.control + " (" + id + ")");
            seen.insert(id);
            ASSERT_EQ(defaults.count(id), 1u) << "no host parameter " << id;
            EXPECT_TRUE(sameValue(m[1], textAt(parameters, id, 0.0))) << m[1] << " / " << textAt(parameters, id, 0.0);
            EXPECT_TRUE(sameValue(m[2], textAt(parameters, id, 1.0))) << m[2] << " / " << textAt(parameters, id, 1.0);
            EXPECT_TRUE(sameValue(m[3], defaults.at(id))) << m[3] << " / " << defaults.at(id);
            // The ends' own texts are taken back as the ends; a number past an end is refused.
            for (const double end : {0.0, 1.0}) {
                double value = -1.0;
                EXPECT_EQ(parameters.GetParameterValueFromString(id.c_str(), &value, textAt(parameters, id, end).c_str()),
                          0);
                EXPECT_EQ(value, end);
            }
            if (isNumeric) {
                const double lo = std::stod(m[1]), hi = std::stod(m[2]);
                for (const double past : {lo - (hi - lo) / 100, hi + (hi - lo) / 100}) {
                    double value = -1.0;
                    EXPECT_NE(parameters.GetParameterValueFromString(id.c_str(), &value, std::to_string(past).c_str()), 0)
                        << past;
                }
            }
        }
    }
    for (const auto& [id, text] : defaults)
        EXPECT_EQ(seen.count(id), 1u) << id << " is in the README's tables " << seen.count(id) << " times";
}

// A dravel-host command a page shows with "# N:" ends with status N. The placeholders stand for
// files the test writes: IN.wav (mono, 48 kHz), LOW.wav (800 Hz), THREE.wav (three channels),
// BAD.state (no state), BAD.txt (an automation file with a line that does not read), and MISSING
// names nothing; OUT.wav and S.state are written by the command. A usage fault (2) writes
// nothing.
TEST(DocumentedStatuses, EveryCommandAPageShowsEndsAsItSays)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    auto writeWave = [&](const std::string& name, double rate, int channels) {
        CWaveFile out;
        out.isFloat = true;
        out.sampleRate = rate;
        out.channelCount = channels;
        out.physicalBitDepth = out.realBitDepth = 32;
        out.blockAlign = 4 * channels;
        CString path;
        path.assignUTF8(reinterpret_cast<const unsigned char*>((folder / name).c_str()));
        ASSERT_EQ(out.saveFile(path), 0);
        std::vector<std::vector<double>> data(static_cast<size_t>(channels), std::vector<double>(960));
        std::vector<const double*> pointers;
        for (auto& channel : data) {
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = 0.25 * std::sin(0.05 * static_cast<double>(i));
            pointers.push_back(channel.data());
        }
        ASSERT_EQ(out.writeData(pointers.data(), 960), 0);
        ASSERT_EQ(out.finalize(), 0);
    };
    writeWave("IN.wav", 48000.0, 1);
    writeWave("LOW.wav", 800.0, 1);
    writeWave("THREE.wav", 48000.0, 3);
    testfiles::writeWholeFile(folder / "BAD.state", std::string(64, 'x'));
    testfiles::writeWholeFile(folder / "BAD.txt", "0 Drive 0.5\n0.01 Drive loud\n");

    struct Shown {
        std::string page;
        std::string arguments;
        int status;
        std::string message; // the line it prints, where the page quotes one
    };
    std::vector<Shown> shown;
    const std::regex command(R"(^\s*(?:build/Tools/)?dravel-host (.*\S)\s+# ([0-9]): .*$)");
    for (const char* page : {"README.md", "docs/dravel-host.md"})
        for (const std::string& line : lines(readPage(SourceRoot / page))) {
            std::smatch m;
            if (std::regex_match(line, m, command))
                shown.push_back({page, m[1], std::stoi(m[2]), std::string()});
        }
    // The refusals the host page quotes, each run as the text it quotes (a quote may go on over
    // indented lines); under the sanitizers, whose runs are slow, the statuses alone.
    std::vector<std::string> quoted;
    for (const std::string& line : lines(readPage(SourceRoot / "docs" / "dravel-host.md"))) {
        if (line.rfind("    Processing failed: ", 0) == 0)
            quoted.push_back(trim(line));
        else if (!quoted.empty() && quoted.back().back() == ',' && line.rfind("    ", 0) == 0)
            quoted.back() += " " + trim(line);
    }
    ASSERT_GE(quoted.size(), 3u);
    const std::regex refusal(R"RX(^Processing failed: "([^"]*)" is no value of (\w+): .*$)RX");
    if (testsupport::SanitizedBuild)
        quoted.clear();
    for (const std::string& message : quoted) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(message, m, refusal)) << message;
        shown.push_back({"docs/dravel-host.md", "--process IN.wav OUT.wav --text '" + m[2].str() + "=" + m[1].str() + "'",
                         2, message});
    }
    ASSERT_GE(shown.size(), 8u);
    std::set<int> statuses;
    for (const Shown& s : shown)
        statuses.insert(s.status);
    EXPECT_EQ(statuses, (std::set<int>{0, 1, 2}));

    // Each command runs in its own folder, so that a few can run side by side.
    std::vector<std::pair<std::string, std::string>> commands;
    for (size_t k = 0; k < shown.size(); ++k) {
        const std::string own = folder / ("run-" + std::to_string(k));
        fs::create_directory(own);
        for (const char* input : {"IN.wav", "LOW.wav", "THREE.wav", "BAD.state", "BAD.txt"})
            fs::copy_file(folder / input, own + "/" + input);
        commands.push_back({std::string("--bundle '") + DRAVEL_TEST_PRODUCT_BUNDLE + "' " + shown[k].arguments, own});
    }
    const std::vector<HostProgramRun> results = runSideBySide(commands);
    for (size_t k = 0; k < shown.size(); ++k) {
        const HostProgramRun& run = results[k];
        SCOPED_TRACE(shown[k].page + ": dravel-host " + shown[k].arguments);
        EXPECT_EQ(run.status, shown[k].status) << run.output;
        if (!shown[k].message.empty()) {
            EXPECT_NE(run.output.find(shown[k].message + "\n"), std::string::npos) << run.output;
        }
        const std::string own = folder / ("run-" + std::to_string(k));
        if (shown[k].status == 2) {
            EXPECT_FALSE(fs::exists(own + "/OUT.wav"));
            EXPECT_FALSE(fs::exists(own + "/S.state"));
        }
    }
}

// Every benchmark binary a page names is one the build makes for `make bench`, and the build
// page names each of them.
TEST(DocumentedBenchmarks, ThePagesNameTheBinariesTheBuildMakes)
{
    std::set<std::string> built;
    const std::string cmake = readPage(SourceRoot / "Bench" / "CMakeLists.txt");
    const std::regex byFunction(R"(lumo_bench_executable\((\w+)[ )])");
    const std::regex byHand(R"(add_executable\((\w+_bench)\s)");
    for (auto it = std::sregex_iterator(cmake.begin(), cmake.end(), byFunction); it != std::sregex_iterator(); ++it)
        built.insert((*it)[1].str() + "_bench");
    for (auto it = std::sregex_iterator(cmake.begin(), cmake.end(), byHand); it != std::sregex_iterator(); ++it)
        built.insert((*it)[1]);
    ASSERT_GE(built.size(), 6u);

    std::vector<fs::path> pages{SourceRoot / "README.md"};
    for (const auto& entry : fs::directory_iterator(SourceRoot / "docs"))
        if (entry.path().extension() == ".md")
            pages.push_back(entry.path());
    const std::regex named(R"(\b([a-z0-9]+_bench)\b)");
    for (const fs::path& page : pages) {
        const std::string text = readPage(page);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), named); it != std::sregex_iterator(); ++it)
            EXPECT_EQ(built.count((*it)[1]), 1u) << page.filename() << " names " << (*it)[1] << ", which no build makes";
    }
    const std::string buildPage = readPage(SourceRoot / "docs" / "build-and-ci.md");
    for (const std::string& binary : built)
        EXPECT_NE(buildPage.find("`" + binary + "`"), std::string::npos) << "build-and-ci.md does not name " << binary;
}

// The README's figures for another noise seed: the guitar DI rendered with seeds 1 and 2 differs
// in the stated count of samples, each by at most the stated amount. Under the sanitizers the DI
// renders too slowly, and only its first part is rendered, for the bound alone.
TEST(DocumentedSeeds, AnotherSeedMovesARenderAsTheReadmeSays)
{
    const std::string readme = readPage(SourceRoot / "README.md");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(readme, m,
                                  std::regex(R"(moves some samples by at most ([0-9.e-]+) [^:]*: seeds 1 and 2 differ)"
                                             R"( in ([0-9,]+) of the guitar DI's ([0-9,]+) samples)")));
    const double bound = std::stod(m[1]);
    auto number = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ','), text.end());
        return std::stol(text);
    };
    const long differing = number(m[2]), total = number(m[3]);

    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    std::string input = DRAVEL_TEST_GUITAR_DI;
    const bool whole = !testsupport::SanitizedBuild;
    if (!whole) {
        CWaveFile di, part;
        CString from, to;
        from.assignUTF8(reinterpret_cast<const unsigned char*>(DRAVEL_TEST_GUITAR_DI));
        input = folder / "part.wav";
        to.assignUTF8(reinterpret_cast<const unsigned char*>(input.c_str()));
        ASSERT_EQ(di.loadFile(from), 0);
        part.isFloat = true;
        part.sampleRate = di.sampleRate;
        part.channelCount = 1;
        part.physicalBitDepth = part.realBitDepth = 32;
        part.blockAlign = 4;
        ASSERT_EQ(part.saveFile(to), 0);
        std::vector<double> samples(24000);
        double* channels[] = {samples.data()};
        int delivered = 0;
        ASSERT_EQ(di.readData(channels, 24000, delivered), 0);
        const double* written[] = {samples.data()};
        ASSERT_EQ(part.writeData(written, delivered), 0);
        ASSERT_EQ(part.finalize(), 0);
    }
    auto render = [&](int seed) {
        return std::make_pair(std::string("--bundle '") + DRAVEL_TEST_PRODUCT_BUNDLE + "' --process '" + input + "' '" +
                                  (folder / ("seed" + std::to_string(seed) + ".wav")) + "' --seed " + std::to_string(seed),
                              std::string());
    };
    const std::vector<HostProgramRun> seeds = runSideBySide({render(1), render(2)});
    const HostProgramRun &one = seeds[0], &two = seeds[1];
    ASSERT_EQ(one.status, 0) << one.output;
    ASSERT_EQ(two.status, 0) << two.output;

    auto read = [&](int seed) {
        CWaveFile in;
        CString path;
        path.assignUTF8(reinterpret_cast<const unsigned char*>((folder / ("seed" + std::to_string(seed) + ".wav")).c_str()));
        EXPECT_EQ(in.loadFile(path), 0);
        std::vector<double> samples(static_cast<size_t>(in.frameCount));
        double* channels[] = {samples.data()};
        int delivered = 0;
        EXPECT_EQ(in.readData(channels, static_cast<int>(in.frameCount), delivered), 0);
        samples.resize(static_cast<size_t>(delivered));
        return samples;
    };
    const std::vector<double> a = read(1), b = read(2);
    ASSERT_EQ(a.size(), b.size());
    long moved = 0;
    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        moved += a[i] != b[i];
        largest = std::max(largest, std::fabs(a[i] - b[i]));
    }
    EXPECT_GT(moved, 0);
    EXPECT_LE(largest, bound);
    if (whole) {
        EXPECT_EQ(static_cast<long>(a.size()), total);
        EXPECT_EQ(moved, differing);
    }
}

// The README's factory-preset script, run as written: the state it saves holds the preset it
// names, by the bank's own source, in every host parameter (those the preset leaves alone at
// their defaults: every preset starts from them).
TEST(DocumentedPreset, TheReadmesScriptSavesThePresetItNames)
{
    const std::string readme = readPage(SourceRoot / "README.md");
    std::smatch named;
    ASSERT_TRUE(std::regex_search(readme, named, std::regex(R"RX(picks its \w+ preset, "([^"]+)")RX")));
    const std::string preset = named[1];
    // The script: the command that opens the editor and saves a state, with its continuations.
    std::string script;
    bool inside = false;
    for (const std::string& line : lines(readme)) {
        const std::string text = trim(line);
        if (!inside && text.rfind("build/Tools/dravel-host --editor", 0) == 0 &&
            readme.find("--save-state", readme.find(text)) != std::string::npos)
            inside = true;
        if (!inside)
            continue;
        const bool continued = !text.empty() && text.back() == '\\';
        script += " " + (continued ? text.substr(0, text.size() - 1) : text);
        if (!continued)
            break;
    }
    std::smatch saved;
    ASSERT_TRUE(std::regex_search(script, saved, std::regex(R"(--save-state (\S+))"))) << script;
    const std::string state = saved[1]; // before the script it points into changes
    script = std::regex_replace(script, std::regex(R"(^\s*build/Tools/dravel-host)"), "");

    // The bank's source: the preset's lines, keyed as the host list names its parameters.
    std::map<std::string, std::string> hostKeys; // "modDravel.pre-eq-gain[1]" -> "PrEQMid"
    const std::string shared = readPage(SourceRoot / "Product" / "SharedData.xml");
    const std::regex ext(R"RX(<audio:ext-param name="\w+"[^>]*param-name="plugin\.modMain\.([^"]+)"[^>]*element-index="(\d+)"[^>]*ext-name="(\w+)")RX");
    for (auto it = std::sregex_iterator(shared.begin(), shared.end(), ext); it != std::sregex_iterator(); ++it) {
        const std::string element = (*it)[2];
        hostKeys[(*it)[1].str() + (element == "0" ? "" : "[" + element + "]")] = (*it)[3];
    }
    ASSERT_EQ(hostKeys.size(), 19u);
    std::map<std::string, std::string> expected; // host identifier -> text
    bool inPreset = false;
    for (const std::string& line : lines(readPage(SourceRoot / "Product" / "FactoryBank.txt"))) {
        if (!line.empty() && line.front() == '[') {
            inPreset = line == "[" + preset + "]";
            continue;
        }
        const size_t equals = line.find(" = ");
        if (inPreset && equals != std::string::npos && hostKeys.count(line.substr(0, equals)))
            expected[hostKeys[line.substr(0, equals)]] = line.substr(equals + 3);
    }
    ASSERT_GE(expected.size(), 3u) << preset;

    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    lumo::apptest::SavedEnv savedUser{"LUMO_PREFS_USER"}, savedLocal{"LUMO_PREFS_LOCAL"};
    setenv("LUMO_PREFS_USER", (folder / "prefs-user").c_str(), 1);
    setenv("LUMO_PREFS_LOCAL", (folder / "prefs-local").c_str(), 1);
    const std::string bundle = std::string("--bundle '") + DRAVEL_TEST_PRODUCT_BUNDLE + "' ";
    const HostProgramRun picked = runHostProgram(bundle + script, folder.path());
    ASSERT_EQ(picked.status, 0) << script << "\n" << picked.output;
    const HostProgramRun listed = runHostProgram(bundle + "--load-state " + state + " --params", folder.path());
    ASSERT_EQ(listed.status, 0) << listed.output;

    // The columns by the header's words: the default's text and the state's value text.
    const std::vector<std::string> rows = lines(listed.output);
    const auto header = std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("#    ", 0) == 0; });
    ASSERT_NE(header, rows.end()) << listed.output;
    const size_t defaultAt = header->find("Default text"), valueAt = header->find("Value "),
                 valueTextAt = header->find("Value text");
    int compared = 0;
    for (auto row = header + 1; row != rows.end(); ++row) {
        std::istringstream words(*row);
        std::string index, id;
        if (!(words >> index >> id) || row->size() <= valueTextAt)
            continue;
        const std::string shownDefault = trim(row->substr(defaultAt, valueAt - defaultAt));
        const std::string shown = trim(row->substr(valueTextAt));
        SCOPED_TRACE(preset + ": " + id);
        if (expected.count(id))
            EXPECT_TRUE(sameValue(expected[id], shown)) << expected[id] << " / " << shown;
        else
            EXPECT_EQ(shown, shownDefault);
        ++compared;
    }
    EXPECT_EQ(compared, 19);
}

// What the cabinet page says a host sees of an impulse the editor alone picks: the editor's
// "next" button, pressed where it is drawn, steps from the default impulse (1) to 3 and then to 5,
// which has no host step. The saved state lists "CabIndx" as its nearest step, 4, while 5 plays;
// a host that writes back the step it read, exactly, as printed, or as its text, keeps 5, and
// reaches 4 by way of another step; asked for the text "5", the host refuses it before rendering.
TEST(EditorOnlyImpulse, AHostSeesTheNearestStepAndWritingItBackKeepsTheImpulse)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    lumo::apptest::SavedEnv savedUser{"LUMO_PREFS_USER"}, savedLocal{"LUMO_PREFS_LOCAL"};
    setenv("LUMO_PREFS_USER", (folder / "prefs-user").c_str(), 1);
    setenv("LUMO_PREFS_LOCAL", (folder / "prefs-local").c_str(), 1);
    {
        CWaveFile out;
        out.isFloat = true;
        out.sampleRate = 48000.0;
        out.channelCount = 1;
        out.physicalBitDepth = out.realBitDepth = 32;
        out.blockAlign = 4;
        CString path;
        path.assignUTF8(reinterpret_cast<const unsigned char*>((folder / "in.wav").c_str()));
        ASSERT_EQ(out.saveFile(path), 0);
        // A plucked decay: every impulse colours it its own way.
        std::vector<double> samples(4800);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5 * std::exp(-0.001 * static_cast<double>(i)) * std::sin(0.09 * static_cast<double>(i)) *
                         std::sin(0.013 * static_cast<double>(i) * static_cast<double>(i % 7 + 1));
        const double* channels[] = {samples.data()};
        ASSERT_EQ(out.writeData(channels, static_cast<int>(samples.size())), 0);
        ASSERT_EQ(out.finalize(), 0);
    }
    const std::string bundle = std::string("--bundle '") + DRAVEL_TEST_PRODUCT_BUNDLE + "' ";
    const Box next = mainwindow::CabNextButton;
    const std::string at = std::to_string(static_cast<int>(next.centreX())) + " " +
                           std::to_string(static_cast<int>(next.centreY()));
    const std::string click = "--event 'press L " + at + "' --event 'release L " + at + "' --event 'frames 2' ";
    const HostProgramRun picked =
        runHostProgram(bundle + "--editor --frames 2 " + click + click + "--save-state '" + (folder / "five.state") + "'");
    ASSERT_EQ(picked.status, 0) << picked.output;

    const HostProgramRun listed = runHostProgram(bundle + "--load-state '" + (folder / "five.state") + "' --params");
    ASSERT_EQ(listed.status, 0) << listed.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(listed.output, m, std::regex(R"(\n8\s+CabIndx\s+.*\s(\S+)\s+4\n)")))
        << listed.output;
    const std::string shownValue = m[1];
    EXPECT_EQ(shownValue, "0.0740741");

    const std::string state = "--load-state '" + (folder / "five.state") + "' ";
    char exactStep[32];
    std::snprintf(exactStep, sizeof exactStep, "%.9g", static_cast<double>(static_cast<float>(4.0 / 54.0)));
    const struct {
        std::string name;
        std::string arguments;
    } renders[] = {
        {"state", state},
        {"exact", state + "--set CabIndx=" + exactStep},
        {"printed", state + "--set CabIndx=" + shownValue},
        {"text", state + "--text CabIndx=4"},
        {"around", state + "--text CabIndx=3 --text CabIndx=4"},
        {"four", "--text CabIndx=4 "},
        {"three", "--text CabIndx=3 "},
        {"asked", "--text CabIndx=5 "},
    };
    // Under the sanitizers, whose runs are slow, the renders that show what the page says and no
    // more.
    const std::set<std::string> checkedOnly = {"exact", "three", "around"};
    std::vector<std::pair<std::string, std::string>> commands;
    std::vector<std::string> names;
    for (const auto& r : renders) {
        if (testsupport::SanitizedBuild && checkedOnly.count(r.name))
            continue;
        commands.push_back({bundle + "--process '" + (folder / "in.wav") + "' '" + (folder / (r.name + ".wav")) + "' " +
                                r.arguments,
                            std::string()});
        names.push_back(r.name);
    }
    const std::vector<HostProgramRun> runs = runSideBySide(commands);
    std::map<std::string, std::string> rendered;
    for (size_t k = 0; k < runs.size(); ++k) {
        const HostProgramRun& run = runs[k];
        SCOPED_TRACE(names[k]);
        if (names[k] == "asked") {
            EXPECT_EQ(run.status, 2) << run.output;
            EXPECT_NE(run.output.find("\"5\" is no value of CabIndx: it takes 0, 1, 2, 3, 4, 6, 7,"),
                      std::string::npos)
                << run.output;
            EXPECT_FALSE(fs::exists(folder / "asked.wav"));
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.output;
        rendered[names[k]] = readPage(folder / (names[k] + ".wav"));
    }
    // (Compared as bytes; a failure names the pair, not the bytes.)
    EXPECT_TRUE(rendered["state"] != rendered["four"]);
    EXPECT_TRUE(rendered["printed"] == rendered["state"]);
    EXPECT_TRUE(rendered["text"] == rendered["state"]);
    if (testsupport::SanitizedBuild)
        return;
    EXPECT_TRUE(rendered["state"] != rendered["three"]);
    EXPECT_TRUE(rendered["four"] != rendered["three"]);
    EXPECT_TRUE(rendered["exact"] == rendered["state"]);
    // By way of another step, the host reaches the step it showed: once the cabinet's switch
    // from 5 has crossfaded, the render is impulse 4's.
    auto samples = [&folder](const std::string& name) {
        CWaveFile in;
        CString path;
        path.assignUTF8(reinterpret_cast<const unsigned char*>((folder / (name + ".wav")).c_str()));
        EXPECT_EQ(in.loadFile(path), 0);
        std::vector<double> out(static_cast<size_t>(in.frameCount));
        double* channels[] = {out.data()};
        int delivered = 0;
        EXPECT_EQ(in.readData(channels, static_cast<int>(in.frameCount), delivered), 0);
        out.resize(static_cast<size_t>(delivered));
        return out;
    };
    const std::vector<double> around = samples("around"), four = samples("four"), five = samples("state");
    ASSERT_EQ(around.size(), four.size());
    ASSERT_EQ(around.size(), 4800u);
    double apartFromFour = 0.0, apartFromFive = 0.0;
    for (size_t i = 2400; i < around.size(); ++i) {
        apartFromFour = std::max(apartFromFour, std::fabs(around[i] - four[i]));
        apartFromFive = std::max(apartFromFive, std::fabs(around[i] - five[i]));
    }
    EXPECT_EQ(apartFromFour, 0.0);
    EXPECT_GT(apartFromFive, 1e-4);
}

} // namespace
} // namespace dravelhost::test::documented
