// dravel-host: loads the Dravel bundle as a host would. Without a command it reports what its
// start-up logged and registered and the shared tree it built, and unloads it again; the
// commands describe the effect, list an instance's parameters, run wave files through one and
// open its editor under an input script.
#include "AutomationScript.h"
#include "EditorScript.h"
#include "EditorSession.h"
#include "HostArguments.h"
#include "HostedInstance.h"
#include "LoadedBundle.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "ScreenInfo.h"
#include "WindowSystem.h"
#include "ProcessFeed.h"
#include "ProcessRun.h"
#include "RecordingCollection.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#ifndef DRAVEL_HOST_BUNDLE_PATH
#error "DRAVEL_HOST_BUNDLE_PATH is the bundle's library, relative to the folder of this program"
#endif

namespace {

using dravelhost::LoadedBundle;

// The folder of this program, ending in "/"; empty when the system does not say.
std::string programFolder()
{
    // readlink writes no terminating zero, so the text is built from the length it returns. The
    // slash is kept: "/opt/x/host" gives "/opt/x/".
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return std::string();
    const std::string self(path, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/') + 1);
}

void printLog(const char* title, const std::vector<std::string>& lines)
{
    std::printf("%s (%zu line%s)\n", title, lines.size(), lines.size() == 1 ? "" : "s");
    for (const std::string& line : lines)
        std::printf("  %s\n", line.c_str());
}

// The context that getModuleName passes on to keepBundle and keepFolder; a name that is not
// reported stays empty and is printed as not found.
struct ModuleNames {
    std::string bundle;
    std::string folder;
};

void keepBundle(void* context, const char* text)
{
    // Assigning copies the text, so the name does not depend on how long the bundle keeps its
    // buffer.
    static_cast<ModuleNames*>(context)->bundle = text;
}

void keepFolder(void* context, const char* text)
{
    static_cast<ModuleNames*>(context)->folder = text;
}

// Totals that printObject gathers during a visit. The root has depth 0, so a tree of the root
// alone shows 0 levels below it.
struct TreeSummary {
    int objects = 0;
    int deepest = 0;
};

// Called back by visitSharedTree for an object; the context must be a TreeSummary, which is
// updated before the line is printed.
void printObject(void* context, int depth, const char* fullName, const char* tag, int attributeCount, int childCount)
{
    auto* summary = static_cast<TreeSummary*>(context);
    ++summary->objects;
    if (depth > summary->deepest)
        summary->deepest = depth;
    // Only the part after the last dot is shown: "a.b.c" prints as "c", and a name without a dot
    // prints whole.
    const char* name = std::strrchr(fullName, '.');
    name = name != nullptr ? name + 1 : fullName;
    // The empty string padded to 2 * depth makes the indent: depth 3 adds six spaces to the two
    // fixed ones.
    std::printf("  %*s%s [%s] %d attribute%s, %d child%s\n", 2 * depth, "", depth == 0 ? "(root)" : name,
                tag[0] != '\0' ? tag : "no tag", attributeCount, attributeCount == 1 ? "" : "s", childCount,
                childCount == 1 ? "" : "ren");
}

void printAttribute(void*, const char* name, const char* value)
{
    std::printf("  %s = \"%s\"\n", name, value);
}

void printErrorLine(void*, const char* line)
{
    std::printf("  %s\n", line);
}

// Prints what the bundle made of its start-up; false when the start-up failed (no application
// object, or no instance root could be made from the shared tree).
bool report(const LoadedBundle& bundle)
{
    const LoadedBundle::EntryPoints& entry = bundle.entries();
    // Zeroed first, so a field the bundle leaves alone reads as 0.
    DravelStartupInfo info{};
    entry.getStartupInfo(&info);
    std::printf("Application object: %s\n", info.hasApplication != 0 ? "running" : "none");
    std::printf("Creators: %d tag%s with %d handler table%s; resources: %d\n", info.creatorCount,
                info.creatorCount == 1 ? "" : "s", info.handlerTableCount, info.handlerTableCount == 1 ? "" : "s",
                info.resourceCount);

    ModuleNames names;
    entry.getModuleName(&keepBundle, &keepFolder, &names);
    std::printf("Bundle: %s\n", names.bundle.empty() ? "(not found)" : names.bundle.c_str());
    std::printf("Module folder: %s\n", names.folder.empty() ? "(not found)" : names.folder.c_str());

    TreeSummary summary;
    std::printf("Shared tree:\n");
    // The object lines are printed from inside the call, and the summary is complete only once it
    // returns. A negative result means there is no tree.
    if (entry.visitSharedTree(&printObject, &summary) < 0)
        std::printf("  (none)\n");
    else
        std::printf("  %d object%s, %d level%s below the root\n", summary.objects, summary.objects == 1 ? "" : "s",
                    summary.deepest, summary.deepest == 1 ? "" : "s");
    std::printf("Project attributes:\n");
    if (entry.visitAttributes("shared::project", &printAttribute, nullptr) < 0)
        std::printf("  (no project object)\n");

    std::printf("Instance root: ");
    // Error lines are printed during the call, which is why the text for a failure can point back
    // to them.
    const bool rootMade = entry.tryRoot("", &printErrorLine, nullptr) == 0;
    if (rootMade)
        std::printf("made and released\n");
    else
        std::printf("failed, as above\n");
    // A missing tree or project object is printed above but does not by itself make the result
    // false.
    return info.hasApplication != 0 && rootMade;
}

using namespace dravelhost;

// Reads a value as four characters, highest byte first: 0x61626364 gives "abcd". One byte outside
// the range from space to tilde makes the whole result empty, as for 0x00000001.
std::string fourCharText(uint32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        if (c < ' ' || c > '~')
            return std::string();
        text.push_back(c);
    }
    return text;
}

void printProperties(const char* indent, const RecordedProperties& properties)
{
    for (const auto& [property, value] : properties.entries) {
        // The quotes are printed only together with the text, so a value that is no character code
        // shows as hexadecimal alone.
        const std::string code = fourCharText(static_cast<uint32_t>(value));
        std::printf("%sproperty %d = 0x%08x%s%s%s\n", indent, static_cast<int>(property), static_cast<unsigned>(value),
                    code.empty() ? "" : " '", code.c_str(), code.empty() ? "" : "'");
    }
}

// Works on a failed or partial description too: the caller prints it before looking at the result.
void printDescription(const RecordedDescription& description)
{
    std::printf("Result: %d\n", static_cast<int>(description.result));
    std::printf("Manufacturer: %s\n", description.manufacturer.c_str());
    for (const std::string& name : description.packageNames)
        std::printf("Package name: %s\n", name.c_str());
    std::printf("Package version: %u\n", static_cast<unsigned>(description.packageVersion));
    for (const RecordedEffect& effect : description.effects) {
        std::printf("Effect %s\n", effect.effectId.c_str());
        for (const std::string& name : effect.names)
            std::printf("  name: %s\n", name.c_str());
        std::printf("  category: 0x%x\n", static_cast<unsigned>(effect.categoryBits));
        printProperties("  ", effect.properties);
        std::printf("  instance factory: %s; editor factory: %s\n", effect.parametersFactory != nullptr ? "yes" : "no",
                    effect.guiFactory != nullptr ? "yes" : "no");
        // Components are numbered from 1 in the output, while the index starts at 0.
        for (size_t c = 0; c < effect.components.size(); ++c) {
            const RecordedComponent& component = effect.components[c];
            std::printf("  component %zu: %d in, %d out%s\n", c + 1, component.inputChannels(), component.outputChannels(),
                        component.processProc != nullptr ? "" : " (no process procedure)");
            // The temporary string with the byte count lives until the printf call is over, so the
            // pointer into it holds that long.
            for (const RecordedField& field : component.fields)
                std::printf("    field %d: %s%s\n", static_cast<int>(field.field), field.kind.c_str(),
                            field.kind == "private-data" ? (" of " + std::to_string(field.size) + " bytes").c_str() : "");
            printProperties("    ", component.properties);
        }
    }
}

// Each parameter's identifier, name, steps, taper, default and its text; with withValues, also
// the value the instance holds and its text, beside the default.
void printParameters(HostedInstance& instance, bool withValues)
{
    // The count starts at 0, so nothing is listed if the call leaves it alone.
    lumo::HostEffectParameters* parameters = instance.parameters();
    int32_t count = 0;
    parameters->GetNumberOfParameters(&count);
    if (withValues)
        std::printf("%-4s %-20s %-24s %6s  %-18s %-9s %-16s %-10s %s\n", "#", "Identifier", "Name", "Steps", "Taper",
                    "Default", "Default text", "Value", "Value text");
    else
        std::printf("%-4s %-20s %-24s %6s  %-18s %-9s %s\n", "#", "Identifier", "Name", "Steps", "Taper", "Default",
                    "Default text");
    for (int32_t i = 0; i < count; ++i) {
        // A parameter without information is skipped, and its index shows as a gap in the first
        // column.
        const lumo::HostParameterInfo* info = parameters->GetParameterInfo(i);
        if (info == nullptr)
            continue;
        // Starts empty, so a default for which no text is written prints as blank.
        char shown[256] = "";
        parameters->GetParameterValueString(info->Identifier(), info->GetNormalizedDefaultValue(), 0, shown,
                                            static_cast<int32_t>(sizeof shown));
        std::printf("%-4d %-20s %-24s %6d  %-18s %-9.6g ", static_cast<int>(i), info->Identifier(), info->Name(),
                    static_cast<int>(info->GetNumberOfSteps()), info->TaperName(), info->GetNormalizedDefaultValue());
        if (!withValues) {
            std::printf("%s\n", shown);
            continue;
        }
        double value = 0.0;
        char valueText[256] = "";
        // A non-zero result means the instance gave no value; the row is still finished, with the
        // default's text.
        if (parameters->GetParameterNormalizedValue(info->Identifier(), &value) != 0) {
            std::printf("%-16s (unknown)\n", shown);
            continue;
        }
        parameters->GetParameterValueString(info->Identifier(), value, 0, valueText,
                                            static_cast<int32_t>(sizeof valueText));
        std::printf("%-16s %-10.6g %s\n", shown, value, valueText);
    }
}

// Reads a state file for an instance; false after printing the fault.
bool readStateFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::string problem;
    if (readFileBytes(path, ProcessRun::MaxStateBytes, bytes, problem))
        return true;
    std::printf("The state was not read: %s\n", problem.c_str());
    return false;
}

// Saves the instance's state; false after printing the fault.
bool saveStateFile(HostedInstance& instance, const std::string& path)
{
    std::vector<unsigned char> bytes;
    std::string problem;
    // The whole state is in memory before the file is written, so a failed save leaves a file
    // already at that path untouched.
    if (!instance.saveState(bytes)) {
        std::printf("The state was not saved: %s\n", instance.error().c_str());
        return false;
    }
    if (!writeFileBytes(path, bytes, problem)) {
        std::printf("The state was not saved: %s\n", problem.c_str());
        return false;
    }
    return true;
}

// The events of the command line and the automation file, or false after printing the fault.
bool collectEvents(const HostArguments& args, std::vector<AutomationEvent>& events)
{
    // Options are parsed before the file is read, so a bad option is the fault reported when both
    // are wrong.
    AutomationScript script;
    for (const HostArguments::ParameterOption& option : args.parameterOptions())
        if (!script.addOption(option.value, option.isText)) {
            std::fprintf(stderr, "dravel-host: %s %s: %s\n", option.isText ? "--text" : "--set", option.value.c_str(),
                         script.error().c_str());
            return false;
        }
    if (!args.automationPath().empty()) {
        std::vector<unsigned char> bytes;
        std::string problem;
        if (!readFileBytes(args.automationPath(), AutomationScript::MaxFileBytes, bytes, problem)) {
            std::fprintf(stderr, "dravel-host: %s\n", problem.c_str());
            return false;
        }
        // Only a view of the bytes, which therefore have to stay in place until addFile returns.
        const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!script.addFile(content)) {
            std::fprintf(stderr, "dravel-host: %s: %s\n", args.automationPath().c_str(), script.error().c_str());
            return false;
        }
    }
    // Assigned only after everything was accepted; on a failure the caller's list is unchanged.
    events = script.sortedEvents();
    return true;
}

// The editor's input from --events files and --event lines, in the order given, each with the
// name its faults go under; false after printing the fault.
struct ScriptPart {
    // The file's path, or "--event" for lines from the command line.
    std::string label;
    EditorScript script;
};

bool collectEditorScripts(const HostArguments& args, std::vector<ScriptPart>& parts)
{
    // Counts the --event lines over the whole command line, not within a part: in A, file, B the
    // line B is number 2.
    int place = 0;
    for (const HostArguments::ScriptSource& source : args.scriptSources()) {
        if (source.isFile) {
            ScriptPart part{source.text, EditorScript()};
            std::vector<unsigned char> bytes;
            std::string problem;
            if (!readFileBytes(source.text, EditorScript::MaxFileBytes, bytes, problem)) {
                std::fprintf(stderr, "dravel-host: %s\n", problem.c_str());
                return false;
            }
            if (!part.script.addFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
                std::fprintf(stderr, "dravel-host: %s: %s\n", source.text.c_str(), part.script.error().c_str());
                return false;
            }
            parts.push_back(std::move(part));
        } else {
            // Neighbouring --event lines share one part, and a file between them starts another.
            // A, B, file, C gives three parts, which keeps the order given.
            if (parts.empty() || parts.back().label != "--event")
                parts.push_back(ScriptPart{"--event", EditorScript()});
            if (!parts.back().script.addLine(source.text, ++place)) {
                std::fprintf(stderr, "dravel-host: --event: %s\n", parts.back().script.error().c_str());
                return false;
            }
        }
    }
    return true;
}

// Takes the events by value, so that a caller that moves its list in hands it on without a copy.
ProcessSettings processSettings(const HostArguments& args, std::vector<AutomationEvent> events)
{
    ProcessSettings settings;
    settings.inputPath = args.inputPath();
    settings.outputPath = args.outputPath();
    settings.blockSize = args.blockSize();
    settings.tailSeconds = args.tailSeconds();
    settings.events = std::move(events);
    settings.loadStatePath = args.loadStatePath();
    settings.saveStatePath = args.saveStatePath();
    return settings;
}

// The report of a finished run; the exit status.
int reportRun(const ProcessRun& run)
{
    // The report is printed even when the render has non-finite samples; those only turn the exit
    // status into 1.
    run.printReport(stdout);
    if (const long long faults = run.nonFiniteOutput(); faults > 0) {
        // Flushed so that the report comes before the error message when both streams go to the
        // same place.
        std::fflush(stdout);
        std::fprintf(stderr, "dravel-host: the render holds %lld non-finite sample%s\n", faults,
                     faults == 1 ? "" : "s");
        return 1;
    }
    return 0;
}

int processFailed(const ProcessRun& run)
{
    std::fflush(stdout);
    std::fprintf(stderr, "Processing failed: %s\n", run.error().c_str());
    // Refused text gives 2, the status that unreadable events and editor scripts get as well;
    // other failures give 1.
    return run.textRefused() ? 2 : 1;
}

// --editor, with --process when given: the editor then opens on the instance that runs the
// file, which is fed as the editor's time passes; what is left of the file runs after the
// script and the pictures, before the editor closes. The exit status.
int runEditor(const HostArguments& args, const RecordedDescription& description, std::vector<AutomationEvent> events,
              lumo::MainLoop& loop, lumo::ManualLoopClock* clock, CallLog& log)
{
    // All scripts are parsed before a run begins or a window opens, so a faulty line ends the
    // command with nothing started.
    std::vector<ScriptPart> parts;
    if (!collectEditorScripts(args, parts))
        return 2;
    const double width = args.screenWidth(), height = args.screenHeight();
    // Replaces the screen list with a single screen at the origin; this comes before the session
    // opens its window on it.
    EditorSession::windowSystem().setScreens({lumo::ScreenInfo{{0.0, 0.0, width, height}, {0.0, 0.0, width, height}}});
    // Declared before the session: the session closes the editor before the run's instance goes.
    ProcessRun run(log, description);
    // Also declared before the session, whose time feed holds a reference to it.
    ProcessFeed feed(run);
    std::vector<unsigned char> state;
    if (args.process()) {
        // The run has to begin first, because the session below is given the instance it makes.
        // Without a run, the state file is read here instead.
        if (!run.begin(processSettings(args, std::move(events))))
            return processFailed(run);
    } else if (!args.loadStatePath().empty() && !readStateFile(args.loadStatePath(), state)) {
        return 1;
    }
    // The caller has already refused an empty effect list, so front() has an element.
    EditorSession session(log, description.effects.front(), loop, clock, stdout);
    if (args.process()) {
        session.useInstance(*run.instance());
        // As the session's time passes, the feed moves the run through its file by the same
        // milliseconds.
        session.setTimeFeed([&feed](std::int64_t ms) { feed.advance(ms); });
    }
    // State bytes are passed only without a run; a run has the state's path in its settings.
    if (!session.open(args.process() || args.loadStatePath().empty() ? nullptr : &state)) {
        std::printf("The editor did not open: %s\n", session.error().c_str());
        return 1;
    }
    lumo::HostPoint size;
    session.instance()->editor()->GetViewSize(&size);
    std::printf("The editor is open at %g x %g in the host's window.\n", static_cast<double>(size.horizontal),
                static_cast<double>(size.vertical));
    if (args.process())
        std::printf("The editor's instance runs %s as its time passes.\n", args.inputPath().c_str());
    std::fflush(stdout);
    int status = 0;
    // These frames pass before the first command, and the editor may ask to end during them, so
    // the request is checked before the script starts.
    session.advanceFrames(args.frames());
    bool ended = session.terminationRequested();
    for (const ScriptPart& part : parts) {
        for (const EditorCommand& command : part.script.commands()) {
            // Leaves only the inner loop; each later part then stops here at its first command, so
            // nothing more is run.
            if (ended)
                break;
            // A failed command ends the script but not this function: the pictures, the state and
            // the rest of the file still follow, and the status stays 1.
            if (!session.run(command)) {
                std::printf("%s: %s\n", part.label.c_str(), session.error().c_str());
                status = 1;
                ended = true;
                break;
            }
            std::fflush(stdout);
            ended = session.terminationRequested();
        }
    }
    if (session.terminationRequested())
        std::printf("The editor asked the application to end.\n");
    // Pictures show what the script left, also after a failed command, and have to be written
    // while the editor is open.
    if (!args.pngPath().empty() && !session.writeEditorPng(args.pngPath())) {
        std::printf("The editor's picture was not written: %s\n", session.error().c_str());
        status = 1;
    }
    if (!args.screenPngPath().empty() && !session.writeScreenPng(args.screenPngPath())) {
        std::printf("The screen's picture was not written: %s\n", session.error().c_str());
        status = 1;
    }
    // The state as the script left it; a run saves it after the rest of its file.
    if (!args.process() && !args.saveStatePath().empty() && !saveStateFile(*session.instance(), args.saveStatePath()))
        status = 1;
    // Printed before close, while the session still has its windows.
    session.printWindows();
    // From here on the session's time no longer moves the file; finish alone takes what is left of
    // it.
    session.setTimeFeed(nullptr);
    // The rest of the file runs while the editor is still open, as a host goes on playing: the
    // render is then the one a run without the editor makes.
    const bool processed = !args.process() || (!feed.failed() && run.finish());
    // The run outlives this call, so the instance the editor was opened on is still there while it
    // closes.
    session.close();
    std::printf("The editor was closed.\n");
    if (!args.process())
        return status;
    // An earlier fault keeps its status: a failed script (1) followed by refused text (2) ends
    // with 1, while refused text alone ends with 2.
    if (!processed) {
        const int failed = processFailed(run);
        return status != 0 ? status : failed;
    }
    const int reported = reportRun(run);
    return status != 0 ? status : reported;
}

// The commands, on a loaded bundle; the exit status.
int runCommands(const HostArguments& args, const LoadedBundle& bundle, lumo::MainLoop& loop,
                lumo::ManualLoopClock* clock)
{
    // Events are read before the bundle is asked for anything, so bad ones end the program early.
    std::vector<AutomationEvent> events;
    if (args.process() && !collectEvents(args, events))
        return 2;
    // Before any instance: renders repeat bit for bit.
    bundle.entries().setNoiseSeed(args.seed());
    // Declared first, because the collection and the instances below refer to it and must go
    // before it.
    CallLog log;
    RecordingCollection collection(log);
    // A reference into the collection: the call below fills the record through the descriptors,
    // and only the result is stored from here.
    RecordedDescription& description = collection.description();
    description.result = bundle.entries().getEffectDescriptions(&collection);
    if (args.describe())
        printDescription(description);
    // Comes after the printing above, so that --describe also shows a description that failed or
    // has no effect.
    if (description.result != 0 || description.effects.empty()) {
        std::printf("The bundle describes no effect (result %d).\n", static_cast<int>(description.result));
        return 1;
    }
    // Lists the first effect on its first component only. The listing does not end the command: an
    // editor or a run may follow it.
    if (args.listParameters()) {
        const RecordedEffect& effect = description.effects.front();
        if (effect.components.empty()) {
            std::printf("The effect has no component.\n");
            return 1;
        }
        HostedInstance instance(log, effect, effect.components.front(), 48000.0f);
        if (!instance.create()) {
            std::printf("No instance could be made: %s\n", instance.error().c_str());
            return 1;
        }
        const std::string statePath = args.loadStatePath();
        if (!statePath.empty()) {
            std::vector<unsigned char> state;
            if (!readStateFile(statePath, state))
                return 1;
            // Loaded before the table is printed, so the value columns show the state beside the
            // defaults.
            if (!instance.loadState(state)) {
                std::printf("The state of %s was refused: %s\n", statePath.c_str(), instance.error().c_str());
                return 1;
            }
            std::printf("Values from the state in %s:\n", statePath.c_str());
        }
        // Without a state the value columns are left out.
        printParameters(instance, !statePath.empty());
    }
    // Tested before the plain run, because --editor together with --process is handled in
    // runEditor. That call may take the events, as it returns from here.
    if (args.editor())
        return runEditor(args, description, std::move(events), loop, clock, log);
    if (args.process()) {
        ProcessRun run(log, description);
        if (!run.run(processSettings(args, std::move(events))))
            return processFailed(run);
        return reportRun(run);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A write past the file size limit then fails with an error the program reports, instead of
    // killing it with a partial output behind.
    std::signal(SIGXFSZ, SIG_IGN);
    dravelhost::HostArguments args(argc, argv);
    // A negative result means the program goes on; zero or more is the exit status to end with.
    if (const int status = args.check(); status >= 0)
        return status;
    // The process's main loop is the host's, on its main thread: the bundle's timers join it. The
    // editor runs on a clock that moves only when its script lets time pass, unless --realtime.
    lumo::ManualLoopClock manualClock;
    // Null with --realtime and for every command without an editor, so the main loop then gets no
    // manual clock.
    lumo::ManualLoopClock* clock = args.editor() && !args.realtime() ? &manualClock : nullptr;
    lumo::MainLoop mainLoop(clock);
    // Bound and made main before the bundle is loaded, so that the loop is there when its start-up
    // creates timers.
    mainLoop.bindToCurrentThread();
    mainLoop.makeMain();
    std::string bundlePath = args.bundlePath();
    // The default is relative to the program's own folder, so it does not depend on the working
    // directory.
    if (bundlePath.empty()) {
        bundlePath = programFolder() + DRAVEL_HOST_BUNDLE_PATH;
        // Tidies the composed path; if it cannot be resolved, it stays as it was and loading is
        // still tried.
        char resolved[PATH_MAX];
        if (realpath(bundlePath.c_str(), resolved) != nullptr)
            bundlePath = resolved;
    }

    if (args.describe() || args.listParameters() || args.process() || args.editor()) {
        LoadedBundle bundle;
        if (!bundle.load(bundlePath)) {
            printLog("Start-up log", bundle.startupLog());
            std::printf("The bundle could not be loaded: %s\n", bundle.error().c_str());
            return 1;
        }
        // The instances, the collection and the log are locals of this call, so they are gone
        // before the bundle leaves its scope.
        return runCommands(args, bundle, mainLoop, clock);
    }

    std::printf("Loading %s\n", bundlePath.c_str());
    // Flushed so that this line is out even if the process ends while loading.
    std::fflush(stdout);
    LoadedBundle bundle;
    const bool loaded = bundle.load(bundlePath);
    // Printed whether or not the load succeeded, as the log shows how far the start-up came.
    printLog("Start-up log", bundle.startupLog());
    if (!loaded) {
        std::printf("The bundle could not be loaded: %s\n", bundle.error().c_str());
        return 1;
    }
    // Kept rather than acted on, so that a bundle with a failed start-up still goes through its
    // unloading.
    const bool startedUp = report(bundle);

    std::printf("Unloading the bundle\n");
    std::fflush(stdout);
    // The entry points must not be called after this; the shutdown log is read from the host's own
    // object.
    const bool unloaded = bundle.unload();
    printLog("Shutdown log", bundle.shutdownLog());
    if (!unloaded) {
        std::printf("The bundle was not unloaded cleanly: %s\n", bundle.error().c_str());
        return 1;
    }
    std::printf("The bundle was unloaded.\n");
    // Judged last: a failed start-up gives status 1 even though the unloading went well.
    if (!startedUp) {
        std::printf("The bundle's start-up failed.\n");
        return 1;
    }
    return 0;
}
