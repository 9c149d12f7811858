// A whole-editor walk: the product's bundle, loaded as dravel-host loads it, opens its editor in
// the host's window, and each input becomes a walk of user gestures over it and over every window
// it opens: clicks, second clicks on the same place after a pause, double clicks, drags that end
// anywhere on the screen (or off it), moves, wheel turns, keys with and without modifiers,
// file-chooser answers, pauses of 0 to 1,500 ms, windows closed by their close boxes while what a
// click in them started still waits, and the host closing the editor at any moment. Points are
// taken where the windows draw something, mostly in the front window: title strips and close
// boxes, the filled boxes drawn there (buttons, a list's selected row), the ink of their text and
// controls, or anywhere at all.
//
// The input's bytes choose the walk's first gestures; a random sequence they seed chooses the
// rest, so that every input, the empty one too, is a whole walk and the same input the same walk.
//
// Beside crashes and leaks, which the sanitizers report, every parameter the host sees stays
// finite and inside 0 ... 1, every number of the stored state stays finite and the equalizer's
// bands inside their ranges, and a move with no button held changes neither the stored state nor
// what the editor keeps in the preference folder. Half of the walks end with the user's hand off
// the buttons: after the last release, plain moves and waits leave everything stored as it was.
//
// DRAVEL_WALK_SCRIPT=1 prints each walk to standard error as it runs, in the editor-script form of
// dravel-host --editor, so that a failing input can be read and tried there (dravel-host draws at
// the editor's own frame rate, so its timing between the timers' ticks differs a little).
#include "EditorScript.h"
#include "EditorSession.h"
#include "FuzzSupport.h"
#include "HostedInstance.h"
#include "LoadedBundle.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "NativeView.h"
#include "NativeWindow.h"
#include "RecordingCollection.h"
#include "ViewSnapshot.h"
#include "WindowSystem.h"

#include "CAppData.h"
#include "CMemoryReader.h"
#include "CString.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef DRAVEL_WALK_BUNDLE
#error "DRAVEL_WALK_BUNDLE is the path of the product's bundle library"
#endif

namespace {

using namespace dravelhost;
namespace fs = std::filesystem;

// At most this many gestures and this much editor time per walk: under the sanitizers a gesture
// costs about a tenth of a second, and the walk shares a small fuzzing budget with every other
// target. One gesture in 32 ends a walk earlier (the host closes the editor).
constexpr int MaxGestures = 120;
constexpr std::int64_t MaxWaitedMs = 60000;
constexpr int MaxWaitMs = 1500;
constexpr size_t MaxInputBytes = 1024;
// The host's display passes: every 100 ms of editor time rather than at the editor's 40 frames
// a second. Timers still fire on time; only the pictures between them are left out.
constexpr double FramesPerSecond = 10.0;

// A property of the walk; what broke is printed before the run ends.
void walkCheck(bool condition, const std::string& what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_editorwalk: %s\n", what.c_str());
        std::fflush(stderr);
        std::abort();
    }
}

// The input's bytes, taken in order, then a random sequence the bytes seed: every input is a whole
// walk, the empty one too, and the same input is the same walk.
class Picks {
public:
    Picks(const std::uint8_t* data, size_t size) : data(data), size(size)
    {
        std::uint32_t hash = 2166136261u;
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ data[i]) * 16777619u;
        rest.seed(hash);
    }

    unsigned byte() { return at < size ? data[at++] : static_cast<unsigned>(rest() >> 24); }
    // 0 ... n - 1 for n up to 256.
    unsigned below(unsigned n) { return n <= 1 ? 0u : byte() % n; }
    // 0 ... 1.
    double unit() { return (byte() | byte() << 8) / 65535.0; }

private:
    const std::uint8_t* data;
    size_t size;
    size_t at = 0;
    std::mt19937 rest;
};

struct Point {
    double x = 0.0, y = 0.0; // top-down screen points
};

// A visible window as the walk sees it: its place on the screen (top-down) and, once asked for,
// its picture and the filled boxes drawn in it.
struct SeenWindow {
    struct Box {
        double left, top, width, height;
        std::uint32_t colour;
    };

    lumo::NativeWindow* window = nullptr;
    bool isHost = false;
    double left = 0.0, top = 0.0, width = 0.0, height = 0.0;

    bool pictured = false;
    lumo::PixelSurface picture;
    std::uint32_t background = 0;
    std::vector<Box> boxes;
    // The boxes' colours, rarest first: a list's selected row is drawn in a colour few boxes use.
    std::vector<std::uint32_t> colours;
};

std::uint32_t colourAt(const lumo::PixelSurface& shot, int x, int y)
{
    const std::uint8_t* p = shot.pixelAt(x, y);
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

int colourDistance(std::uint32_t a, std::uint32_t b)
{
    int sum = 0;
    for (int shift : { 16, 8, 0 })
        sum += std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
    return sum;
}

// The picture of the window, its most common colour, and the filled boxes in it: regions of one
// colour other than the background, at least 12 by 6 pixels and at most 56 high, that fill most
// of their bounding box. Buttons, title strips and the highlighted rows of lists are such boxes.
// The search runs on every second pixel each way, which keeps rows of 12 pixels and up.
void lookAt(SeenWindow& seen)
{
    if (seen.pictured)
        return;
    seen.pictured = true;
    const std::shared_ptr<lumo::NativeView>& content = seen.window->contentView();
    if (!content)
        return;
    seen.picture = lumo::composeView(*content);
    const lumo::PixelSurface& shot = seen.picture;
    const int w = shot.width() / 2, h = shot.height() / 2;
    if (w <= 0 || h <= 0)
        return;
    std::vector<std::uint32_t> grid(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grid[static_cast<size_t>(y) * w + x] = colourAt(shot, 2 * x, 2 * y);
    std::vector<std::uint32_t> sorted(grid);
    std::sort(sorted.begin(), sorted.end());
    size_t most = 0;
    for (size_t i = 0; i < sorted.size();) {
        const size_t end = static_cast<size_t>(std::upper_bound(sorted.begin() + static_cast<long>(i), sorted.end(),
                                                                sorted[i]) - sorted.begin());
        if (end - i > most)
            most = end - i, seen.background = sorted[i];
        i = end;
    }
    const double scaleX = seen.width / shot.width(), scaleY = seen.height / shot.height();
    std::vector<char> visited(grid.size(), 0);
    std::vector<int> stack;
    for (size_t start = 0; start < grid.size(); ++start) {
        if (visited[start] || grid[start] == seen.background)
            continue;
        const std::uint32_t colour = grid[start];
        int minX = w, minY = h, maxX = -1, maxY = -1, area = 0;
        stack.assign(1, static_cast<int>(start));
        visited[start] = 1;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % w, y = at / w;
            ++area;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            const int next[4] = { x > 0 ? at - 1 : -1, x + 1 < w ? at + 1 : -1, y > 0 ? at - w : -1,
                                  y + 1 < h ? at + w : -1 };
            for (int n : next)
                if (n >= 0 && !visited[static_cast<size_t>(n)] && grid[static_cast<size_t>(n)] == colour) {
                    visited[static_cast<size_t>(n)] = 1;
                    stack.push_back(n);
                }
        }
        const int boxW = maxX - minX + 1, boxH = maxY - minY + 1;
        if (boxW < 6 || boxH < 3 || boxH > 28 || area * 2 < boxW * boxH)
            continue;
        seen.boxes.push_back(SeenWindow::Box{ 2 * minX * scaleX, 2 * minY * scaleY, 2 * boxW * scaleX,
                                              2 * boxH * scaleY, colour });
    }
    // Colours by how many boxes use them, fewest first.
    std::vector<std::pair<int, std::uint32_t>> uses;
    for (const SeenWindow::Box& box : seen.boxes) {
        auto it = std::find_if(uses.begin(), uses.end(), [&](const auto& u) { return u.second == box.colour; });
        if (it == uses.end())
            uses.emplace_back(1, box.colour);
        else
            ++it->first;
    }
    std::stable_sort(uses.begin(), uses.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& use : uses)
        seen.colours.push_back(use.second);
}

// The product's bundle, loaded once for the whole run, with the host's loop and window system
// and a preference folder of its own.
class Host {
public:
    Host()
    {
        char pattern[] = "/tmp/lumo-fuzz-editorwalk-XXXXXX";
        lumo::fuzz::check(mkdtemp(pattern) != nullptr);
        folder = pattern;
        // Nothing the walk stores may reach the user's real preferences.
        prefs = folder / "prefs";
        fs::create_directories(prefs / "user");
        fs::create_directories(prefs / "local");
        setenv("LUMO_PREFS_USER", (prefs / "user").c_str(), 1);
        setenv("LUMO_PREFS_LOCAL", (prefs / "local").c_str(), 1);
        // The files the chooser may answer with: none there yet, text that is no preset, a folder.
        fs::create_directories(folder / "chosen");
        std::ofstream(folder / "chosen" / "junk.cpf") << "not a preset";
        std::ofstream(folder / "chosen" / "junk.wav") << "not a wave";
        loop.bindToCurrentThread();
        loop.makeMain();
        if (!bundle.load(DRAVEL_WALK_BUNDLE)) {
            std::fprintf(stderr, "fuzz_editorwalk: %s\n", bundle.error().c_str());
            std::abort();
        }
        bundle.entries().setNoiseSeed(1);
        collection = std::make_unique<RecordingCollection>(log);
        collection->description().result = bundle.entries().getEffectDescriptions(collection.get());
        walkCheck(collection->description().result == 0 && !collection->description().effects.empty(),
                  "the bundle describes no effect");
        EditorSession::windowSystem().setScreens(
            { lumo::ScreenInfo{ { 0.0, 0.0, ScreenWidth, ScreenHeight }, { 0.0, 0.0, ScreenWidth, ScreenHeight } } });
        // The chooser's log lines are part of the run, not of its report.
        EditorSession::windowSystem().fileChooser().setLogSink([](const std::string&) {});
        printScript = std::getenv("DRAVEL_WALK_SCRIPT") != nullptr;
    }

    static constexpr double ScreenWidth = 1920.0, ScreenHeight = 1080.0;

    fs::path folder, prefs;
    lumo::ManualLoopClock clock;
    lumo::MainLoop loop{ &clock };
    CallLog log;
    LoadedBundle bundle;
    std::unique_ptr<RecordingCollection> collection;
    bool printScript = false;
};

// Every file of the preference folder with its bytes.
std::map<std::string, std::string> storedFiles(const fs::path& root)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(root, error))
        if (entry.is_regular_file(error)) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    return files;
}

// The stored state's numbers, decoded from the state chunk: one compressed preset block of items,
// each a parameter's full name and its data set of per-group doubles. Items of keyed data (texts)
// are kept as their bytes. Checks that every number is finite and every band inside its range.
struct StoredState {
    std::map<std::string, std::string> items; // key: the item's bytes
};

struct BandRange {
    const char* key;
    double min, max;
    bool whole;
};
// The equalizer's band values as the engine stores them; the gain as a factor of -15 ... +15 dB.
// The product has five bands and no gesture that adds or removes one.
const BandRange BandRanges[] = {
    { "modDravel.eq-params.band-count", 5.0, 5.0, true },
    { "modDravel.eq-params.mode", 0.0, 10.0, true },
    { "modDravel.eq-params.prevmode", 0.0, 10.0, true },
    { "modDravel.eq-params.freq", 20.0, 16000.0, false },
    { "modDravel.eq-params.gain", 0.177827941, 5.623413252, false },
    { "modDravel.eq-params.bw", 0.01, 7.0, false },
};
constexpr int BandCount = 5;

void checkItem(const std::string& key, const lumo::CBuffer<unsigned char, 48>& bytes)
{
    lumo::CMemoryReader reader(bytes.getPtr(), bytes.getCapacity());
    lumo::CString fullName;
    int version = 0, size = 0, type = 0, groups = 0;
    walkCheck(reader.readString(fullName) == 0 && reader.readInt32(version) == 0 && reader.readInt32(size) == 0 &&
                  reader.readInt32(type) == 0 && reader.readInt32(groups) == 0,
              "the stored item " + key + " does not read");
    if (type != 0)
        return;
    const BandRange* range = nullptr;
    for (const BandRange& r : BandRanges)
        if (key == r.key)
            range = &r;
    for (int g = 0; g < groups; ++g) {
        int count = 0;
        walkCheck(reader.readInt32(count) == 0 && count >= 0, "the stored item " + key + " does not read");
        if (range != nullptr)
            walkCheck(count <= BandCount, key + " stores " + std::to_string(count) + " bands");
        for (long long i = 0; i < static_cast<long long>(count) * size; ++i) {
            double v = 0.0;
            walkCheck(reader.readDouble(v) == 0, "the stored item " + key + " does not read");
            walkCheck(std::isfinite(v), key + " stores a number that is not finite");
            if (range == nullptr)
                continue;
            std::ostringstream what;
            what << key << " stores " << v << " outside " << range->min << " ... " << range->max;
            walkCheck(v >= range->min - 1e-9 && v <= range->max + 1e-9, what.str());
            if (range->whole)
                walkCheck(v == std::round(v), key + " stores a type that is no whole number");
        }
    }
}

StoredState readState(HostedInstance& instance)
{
    std::vector<unsigned char> chunk;
    walkCheck(instance.saveState(chunk), "the state was not saved: " + instance.error());
    lumo::CMemoryReader reader(chunk.data(), static_cast<int>(chunk.size()));
    lumo::CBuffer<unsigned char, 48> block;
    walkCheck(reader.readCompressedData(block, lumo::makeTag("aprs")) == 0, "the state chunk is no preset block");
    lumo::CMemoryReader preset(block);
    lumo::CString name;
    int count = 0;
    walkCheck(preset.readString(name) == 0 && preset.readInt32(count) == 0 && count >= 0,
              "the state's preset does not read");
    StoredState state;
    for (int i = 0; i < count; ++i) {
        lumo::CString key;
        int length = 0;
        walkCheck(preset.readString(key) == 0 && preset.readInt32(length) == 0 && length >= 0,
                  "the state's items do not read");
        lumo::CBuffer<unsigned char, 48> bytes;
        bytes.allocinit(length);
        walkCheck(length == 0 || preset.read(bytes.getPtr(), length) == 0, "the state's items do not read");
        const std::string keyText = key.convertToASCII().getASCIIPtr();
        checkItem(keyText, bytes);
        state.items[keyText] = std::string(reinterpret_cast<const char*>(bytes.getPtr()), static_cast<size_t>(length));
    }
    return state;
}

void checkParameters(HostedInstance& instance)
{
    lumo::HostEffectParameters* parameters = instance.parameters();
    int32_t count = 0;
    parameters->GetNumberOfParameters(&count);
    for (int32_t i = 0; i < count; ++i) {
        const lumo::HostParameterInfo* info = parameters->GetParameterInfo(i);
        if (info == nullptr)
            continue;
        double value = -1.0;
        walkCheck(parameters->GetParameterNormalizedValue(info->Identifier(), &value) == 0,
                  std::string("the host cannot read ") + info->Identifier());
        std::ostringstream what;
        what << info->Identifier() << " reads " << value << " to the host";
        walkCheck(std::isfinite(value) && value >= 0.0 && value <= 1.0, what.str());
    }
}

// What the instance and the editor keep: the state and the preference files.
struct Stored {
    StoredState state;
    std::map<std::string, std::string> files;
};

Stored readStored(HostedInstance& instance, const fs::path& prefs)
{
    checkParameters(instance);
    return Stored{ readState(instance), storedFiles(prefs) };
}

void checkUnchanged(const Stored& before, const Stored& after, const std::string& by)
{
    for (const auto& [key, bytes] : after.state.items) {
        const auto it = before.state.items.find(key);
        walkCheck(it != before.state.items.end() && it->second == bytes, by + " changed the stored " + key);
    }
    walkCheck(after.state.items.size() == before.state.items.size(), by + " removed stored items");
    for (const auto& [path, bytes] : after.files) {
        const auto it = before.files.find(path);
        walkCheck(it != before.files.end() && it->second == bytes, by + " changed the stored file " + path);
    }
    walkCheck(after.files.size() == before.files.size(), by + " removed a stored file");
}

// One input's walk over an open editor: gestures, each followed by the user's pause.
class Walk {
public:
    Walk(Host& host, EditorSession& session, Picks& picks) : host(host), session(session), picks(picks) { }

    // The gestures; false when the host closes the editor during them (or the editor asked to end).
    bool gestures()
    {
        for (int step = 0; step < MaxGestures && waited < MaxWaitedMs; ++step) {
            if (!gesture() || session.terminationRequested())
                return false;
            wait(pause());
        }
        return true;
    }

    // Lets go of a held button, lets what the release started play out with the pointer still,
    // then only moves the pointer and waits: nothing stored may change.
    void plainMovesKeepTheStore()
    {
        if (held >= 0)
            release(anyPoint(), "");
        wait(MaxWaitMs);
        if (session.terminationRequested())
            return;
        const Stored before = readStored(*session.instance(), host.prefs);
        const int moves = 1 + static_cast<int>(picks.below(4));
        for (int i = 0; i < moves; ++i) {
            line("move " + at(pickPoint()));
            wait(pause());
        }
        wait(MaxWaitMs);
        checkUnchanged(before, readStored(*session.instance(), host.prefs),
                       "plain moves and waits after the last release");
    }

private:
    bool gesture()
    {
        const unsigned op = picks.below(32);
        if (op < 7) {
            // A click; now and then of the right button.
            const Point p = pickPoint();
            click(picks.below(6) == 0 ? "R" : "L", p, modifiers());
        } else if (op < 11) {
            // A second click on the same place after a pause, as a user renames a list's row.
            const Point p = pickPoint();
            click("L", p, "");
            wait(pause());
            click("L", p, "");
        } else if (op < 13) {
            const Point p = pickPoint();
            const std::string mods = modifiers();
            click("L", p, mods);
            press("L", p, 2, mods);
            release(p, mods);
        } else if (op < 17) {
            // A drag that ends anywhere: on a control, in another window, off the screen.
            const std::string mods = modifiers();
            press(picks.below(8) == 0 ? "R" : "L", pickPoint(), 1, mods);
            const int moves = 1 + static_cast<int>(picks.below(4));
            Point to;
            for (int i = 0; i < moves; ++i) {
                to = anyPoint();
                line("move " + at(to) + mods);
                if (picks.below(4) == 0)
                    wait(pause());
            }
            release(picks.below(3) == 0 ? anyPoint() : to, mods);
        } else if (op < 19) {
            line("move " + at(pickPoint()) + modifiers());
        } else if (op < 21) {
            const int lines = static_cast<int>(picks.below(7)) - 3;
            line("wheel " + std::to_string(lines == 0 ? 1 : lines) + " " + at(pickPoint()) + modifiers());
        } else if (op < 24) {
            key();
        } else if (op < 25) {
            chooserAnswer();
        } else if (op < 30) {
            openOrClose();
        } else if (op < 31) {
            wait(pause());
        } else {
            // The host closes the editor now, whatever waits.
            return false;
        }
        return true;
    }

    // In a window the editor opened: one or two clicks there, then its close box while what
    // they started still waits. With the main window in front: a button of its title strip,
    // where the other windows open from.
    void openOrClose()
    {
        std::vector<SeenWindow>& all = windows();
        if (all.empty())
            return;
        const SeenWindow front = all.front();
        if (front.isHost) {
            click("L", titlePoint(front), "");
            return;
        }
        const Point p = pickPoint();
        const int clicks = 1 + static_cast<int>(picks.below(2));
        for (int i = 0; i < clicks; ++i) {
            if (i > 0)
                wait(pause());
            click("L", p, "");
        }
        wait(pause());
        closeBox();
    }

    void line(const std::string& text)
    {
        EditorScript script;
        walkCheck(script.addLine(text, ++lineNumber), "the walk wrote a line the script reader refuses: " + text);
        if (host.printScript)
            std::fprintf(stderr, "%s\n", text.c_str());
        // A move with no button held stores nothing: what was stored before it is read once
        // (again after anything else ran), and compared with what is stored after it.
        const bool plainMove = text.rfind("move", 0) == 0 && held < 0;
        if (plainMove && !beforeMove)
            beforeMove = readStored(*session.instance(), host.prefs);
        for (const EditorCommand& command : script.commands())
            walkCheck(session.run(command), "the session refused " + text + ": " + session.error());
        if (!plainMove) {
            looked = false;
            beforeMove.reset();
            return;
        }
        Stored after = readStored(*session.instance(), host.prefs);
        checkUnchanged(*beforeMove, after, "a move with no button held (" + text + ")");
        beforeMove = std::move(after);
    }

    void click(const char* button, const Point& p, const std::string& mods)
    {
        press(button, p, 1, mods);
        release(p, mods);
    }

    void press(const char* button, const Point& p, int clicks, const std::string& mods)
    {
        if (held >= 0)
            release(p, mods);
        // The hand gets there first, with no button held, as it does before every press.
        line("move " + at(p));
        line(std::string("press ") + button + " " + at(p) + (clicks > 1 ? " " + std::to_string(clicks) : "") + mods);
        held = button[0] == 'R' ? 1 : 0;
        lastPress = p;
        hasPressed = true;
    }

    void release(const Point& p, const std::string& mods)
    {
        if (held < 0)
            return;
        line(std::string("release ") + (held == 1 ? "R" : "L") + " " + at(p) + mods);
        held = -1;
    }

    void wait(std::int64_t ms)
    {
        if (ms <= 0)
            return;
        waited += ms;
        line("wait " + std::to_string(ms));
    }

    // The user's pause after a gesture, 0 to 1,500 ms: none at all for a third of them, within
    // the double-click and click-to-edit waits for another third.
    std::int64_t pause()
    {
        const unsigned b = picks.byte();
        if (b < 88)
            return 0;
        if (b < 172)
            return (b - 88) * 6;
        return std::min<std::int64_t>(MaxWaitMs, 500 + (b - 172) * 12);
    }

    std::string modifiers()
    {
        const unsigned b = picks.byte();
        std::string mods;
        if ((b & 7) == 1)
            mods += " shift";
        if ((b >> 3 & 7) == 1)
            mods += " cmd";
        if ((b >> 6) == 1)
            mods += " alt";
        if ((b & 0x3F) == 0x3F)
            mods += " ctrl";
        return mods;
    }

    void key()
    {
        static const char* const Named[] = { "return", "enter", "tab",    "escape",   "backspace", "delete",
                                             "space",  "home",  "end",    "pageup",   "pagedown",  "left",
                                             "right",  "up",    "down" };
        static const char Typed[] = "aZ6-.,0x`";
        const unsigned k = picks.below(24);
        const std::string name = k < std::size(Named)
                                     ? std::string(Named[k])
                                     : std::string(1, Typed[(k - std::size(Named)) % (sizeof Typed - 1)]);
        line("key " + name + modifiers());
    }

    void chooserAnswer()
    {
        const fs::path chosen = host.folder / "chosen";
        static const char* const Answers[] = { "walk.cpf", "walk.cbf", "junk.cpf", "junk.wav", "missing/none.cpf" };
        const unsigned pick = picks.below(std::size(Answers) + 1);
        if (pick == std::size(Answers))
            line("cancel");
        else
            line("choose " + (chosen / Answers[pick]).string());
    }

    // The close box of the front window other than the host's, where the product draws it.
    void closeBox()
    {
        for (const SeenWindow& w : windows())
            if (!w.isHost) {
                click("L", { w.left + w.width - 14.0, w.top + 12.0 }, "");
                return;
            }
    }

    std::vector<SeenWindow>& windows()
    {
        if (looked)
            return seen;
        looked = true;
        seen.clear();
        lumo::WindowSystem& system = EditorSession::windowSystem();
        const lumo::NativeWindow* hostWindow = session.instance()->view().window().get();
        for (lumo::NativeWindow* window : system.orderedWindows()) {
            SeenWindow w;
            w.window = window;
            w.isHost = window == hostWindow;
            const lumo::NativeRect frame = window->frame();
            w.left = frame.x;
            w.top = system.flipY(frame.y + frame.height);
            w.width = frame.width;
            w.height = frame.height;
            if (w.width >= 1.0 && w.height >= 1.0)
                seen.push_back(std::move(w));
        }
        return seen;
    }

    // A point where a user would act, mostly in the front window: on a filled box (a button, the
    // selected row), on something drawn, on the title strip or the close box, anywhere inside.
    Point pickPoint()
    {
        std::vector<SeenWindow>& all = windows();
        const unsigned which = picks.byte();
        if (all.empty())
            return anyPoint();
        SeenWindow& w = which < 200 ? all.front() : all[which % all.size()];
        const unsigned kind = picks.below(16);
        if (kind < 5)
            return boxPoint(w, kind == 4);
        if (kind < 8)
            return inkPoint(w);
        if (kind < 10 || (kind == 10 && w.isHost))
            return titlePoint(w);
        if (kind == 10 && !w.isHost)
            return { w.left + w.width - 14.0 + (static_cast<int>(picks.below(5)) - 2),
                     w.top + 12.0 + (static_cast<int>(picks.below(5)) - 2) };
        if (kind < 14)
            return { w.left + picks.unit() * w.width, w.top + picks.unit() * w.height };
        return anyPoint();
    }

    // On the window's title strip.
    Point titlePoint(const SeenWindow& w)
    {
        return { w.left + 8.0 + picks.unit() * std::max(1.0, w.width - 40.0), w.top + 4.0 + picks.below(20) };
    }

    // Inside a filled box, its colour picked first so that the few boxes of a rare colour (a
    // list's selected row) are as likely as the many of a common one (buttons).
    Point boxPoint(SeenWindow& w, bool rarest)
    {
        lookAt(w);
        if (w.boxes.empty())
            return inkPoint(w);
        const std::uint32_t colour =
            rarest ? w.colours.front() : w.colours[picks.below(static_cast<unsigned>(w.colours.size()))];
        std::vector<const SeenWindow::Box*> ofColour;
        for (const SeenWindow::Box& box : w.boxes)
            if (box.colour == colour)
                ofColour.push_back(&box);
        const SeenWindow::Box& box = *ofColour[picks.below(static_cast<unsigned>(ofColour.size()))];
        const double fx = 0.25 + 0.5 * picks.unit();
        return { w.left + box.left + fx * box.width, w.top + box.top + box.height / 2.0 };
    }

    // On something drawn: a pixel far from the window's background, found among random tries.
    Point inkPoint(SeenWindow& w)
    {
        lookAt(w);
        const lumo::PixelSurface& shot = w.picture;
        std::minstd_rand random(picks.byte() | picks.byte() << 8 | 1u);
        if (shot.width() > 0 && shot.height() > 0)
            for (int tries = 0; tries < 64; ++tries) {
                const int x = static_cast<int>(random() % static_cast<unsigned>(shot.width()));
                const int y = static_cast<int>(random() % static_cast<unsigned>(shot.height()));
                if (colourDistance(colourAt(shot, x, y), w.background) > 60)
                    return { w.left + (x + 0.5) * w.width / shot.width(),
                             w.top + (y + 0.5) * w.height / shot.height() };
            }
        return { w.left + picks.unit() * w.width, w.top + picks.unit() * w.height };
    }

    // Anywhere: around a window, on the screen, or up to 300 points past its edges.
    Point anyPoint()
    {
        const unsigned where = picks.below(4);
        std::vector<SeenWindow>& all = windows();
        if (where < 2 && !all.empty()) {
            const SeenWindow& w = all[picks.below(static_cast<unsigned>(all.size()))];
            return { w.left - 40.0 + picks.unit() * (w.width + 80.0), w.top - 40.0 + picks.unit() * (w.height + 80.0) };
        }
        if (where == 2)
            return { picks.unit() * Host::ScreenWidth, picks.unit() * Host::ScreenHeight };
        return { -300.0 + picks.unit() * (Host::ScreenWidth + 600.0),
                 -300.0 + picks.unit() * (Host::ScreenHeight + 600.0) };
    }

    // In the editor's points, as the script takes them, rounded to a quarter point.
    std::string at(const Point& p)
    {
        double left = 0.0, top = 0.0;
        session.editorOrigin(left, top);
        const auto quarter = [](double v) { return std::round(v * 4.0) / 4.0; };
        std::ostringstream text;
        text << quarter(p.x - left) << " " << quarter(p.y - top);
        return text.str();
    }

    Host& host;
    EditorSession& session;
    Picks& picks;
    std::vector<SeenWindow> seen;
    bool looked = false;
    int held = -1; // 0 left, 1 right
    Point lastPress;
    bool hasPressed = false;
    int lineNumber = 0;
    std::int64_t waited = 0;
    std::optional<Stored> beforeMove;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Host host;
    static lumo::fuzz::MemoryBound memory;
    if (size > MaxInputBytes)
        return 0;
    Picks picks(data, size);
    // Whether the walk ends with plain moves and the store's check, or with the host closing the
    // editor right after the last gesture.
    const bool endsWithMoves = (picks.byte() & 1) == 0;
    {
        // The host's log of the instance's calls lives as long as the instance.
        CallLog log;
        EditorSession session(log, host.collection->description().effects.front(), host.loop, &host.clock, nullptr);
        session.setFramesPerSecond(FramesPerSecond);
        walkCheck(session.open(), "the editor did not open: " + session.error());
        Walk walk(host, session, picks);
        if (walk.gestures() && endsWithMoves)
            walk.plainMovesKeepTheStore();
        if (host.printScript)
            std::fprintf(stderr, "# the host closes the editor\n");
        session.close();
    }
    memory.settle();
    memory.check();
    return 0;
}
