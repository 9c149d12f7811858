// The bundle loaded and unloaded as a host does it, with what start-up and shutdown log.
#include "LoadedBundle.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using dravelhost::LoadedBundle;
using Lines = std::vector<std::string>;

// Takes a snapshot by value, so a test can go on reading the counts whatever the bundle does
// afterwards. Call it only between load and unload, since it goes through the bundle's entries.
DravelStartupInfo startupInfo(const LoadedBundle& bundle)
{
    // The braces set every field to zero, so a field the bundle leaves alone reads as 0 and not as
    // stack garbage.
    DravelStartupInfo info{};
    bundle.entries().getStartupInfo(&info);
    return info;
}

void collectLine(void* context, const char* line)
{
    // The context must be the address of a Lines. The text is copied into a string, so the pointer
    // needs to be valid only during the call.
    static_cast<Lines*>(context)->push_back(line);
}

// The lines of the error of making a root with that description, empty when it succeeds.
Lines tryRoot(const LoadedBundle& bundle, const char* name)
{
    Lines lines;
    const int result = bundle.entries().tryRoot(name, &collectLine, &lines);
    // Ties the two ways of reporting together: a result of 0 must come with no lines, any other
    // result with at least one. Callers can therefore compare with an empty Lines to ask for
    // success.
    EXPECT_EQ(result == 0, lines.empty());
    return lines;
}

// A position line without an object: the file, "( ", a line number and " )".
bool isPositionLine(const std::string& line, const std::string& file)
{
    // For the file "Sources/Core/CObject" the head has 22 characters. "Sources/Core/CObject( 12 )"
    // has 26, so the number is the 26 - 22 - 2 = 2 characters from position 22, "12".
    const std::string head = file + "( ";
    // The size must exceed head plus tail, so at least one character is left for the number. This
    // test has to come first: it keeps the unsigned subtraction below from wrapping round and the
    // tail from overlapping the head.
    if (line.size() <= head.size() + 2 || line.compare(0, head.size(), head) != 0 ||
        line.compare(line.size() - 2, 2, " )") != 0)
        return false;
    const std::string number = line.substr(head.size(), line.size() - head.size() - 2);
    return number.find_first_not_of("0123456789") == std::string::npos;
}

TEST(BundleLoading, LoadsAndUnloadsTwiceInOneProcess)
{
    // The bundle object lives inside the loop, so the second round starts from a new one and can't
    // lean on state kept by the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        LoadedBundle bundle;
        ASSERT_TRUE(bundle.load(DRAVEL_TEST_BUNDLE)) << bundle.error();
        // Static initialisation ran again: the application starts in every round and builds the
        // shared tree from its embedded description.
        const Lines& log = bundle.startupLog();
        // Has to be fatal, because the next lines index the log.
        ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
        EXPECT_EQ(log[0], "Initializing application...");
        // With start position 0, rfind can match only at the beginning, which makes this a prefix
        // test. The measured time after it differs from run to run and is left out.
        EXPECT_EQ(log[1].rfind("loadXMLData \"SharedData.xml\" init time: ", 0), 0u) << log[1];

        const DravelStartupInfo info = startupInfo(bundle);
        EXPECT_EQ(info.hasApplication, 1);
        EXPECT_EQ(info.hasSharedTree, 1);
        EXPECT_GT(info.creatorCount, 0);
        // Compared with each other and not with a fixed number, so adding a creator doesn't break
        // the test as long as its handler table comes with it.
        EXPECT_EQ(info.handlerTableCount, info.creatorCount);
        // The brush set, 7 fonts, 24 image sets, 8 application-data defaults, the factory
        // bank, the impulse set, the shared and the editor description.
        EXPECT_EQ(info.resourceCount, 44);

        // The shutdown line is checked after unload, as unloading is what makes the application
        // finalize.
        ASSERT_TRUE(bundle.unload()) << bundle.error();
        EXPECT_EQ(bundle.shutdownLog(), Lines{"Finalizing application..."});
    }
}

struct ModuleNames {
    std::string bundle;
    std::string folder;
};

ModuleNames moduleNames(const LoadedBundle& bundle)
{
    ModuleNames names;
    // Lambdas without captures convert to plain function pointers. Both receive the same context,
    // the address of names, and each fills its own field.
    bundle.entries().getModuleName([](void* c, const char* t) { static_cast<ModuleNames*>(c)->bundle = t; },
                                   [](void* c, const char* t) { static_cast<ModuleNames*>(c)->folder = t; }, &names);
    return names;
}

// The visitor below fills this by position. Swapping two fields of the same type would still
// compile but mix up their values.
struct TreeObject {
    int depth;
    std::string fullName;
    std::string tag;
    int attributes;
    int children;
};

// Keeps the objects in the order they are visited. The tests rely on that: the root comes first,
// and lists of fonts and converters are compared in sequence.
std::vector<TreeObject> sharedTree(const LoadedBundle& bundle)
{
    std::vector<TreeObject> objects;
    const int visited = bundle.entries().visitSharedTree(
        [](void* c, int depth, const char* name, const char* tag, int attributes, int children) {
            static_cast<std::vector<TreeObject>*>(c)->push_back({depth, name, tag, attributes, children});
        },
        &objects);
    // The returned count must match the number of callbacks made.
    EXPECT_EQ(visited, static_cast<int>(objects.size()));
    return objects;
}

// The result of the visit is not passed on, so an unknown path gives an empty list here. Callers
// notice it when they compare with the attributes they expect.
std::vector<std::pair<std::string, std::string>> attributesOf(const LoadedBundle& bundle, const char* path)
{
    std::vector<std::pair<std::string, std::string>> attributes;
    bundle.entries().visitAttributes(
        path,
        [](void* c, const char* name, const char* value) {
            static_cast<std::vector<std::pair<std::string, std::string>>*>(c)->emplace_back(name, value);
        },
        &attributes);
    return attributes;
}

TEST(BundleLoading, SharedTreeNamesTheBundleAndItsFolder)
{
    LoadedBundle bundle;
    ASSERT_TRUE(bundle.load(DRAVEL_TEST_BUNDLE)) << bundle.error();

    const std::vector<TreeObject> tree = sharedTree(bundle);
    ASSERT_GE(tree.size(), 2u);
    EXPECT_EQ(tree[0].depth, 0);
    EXPECT_EQ(tree[0].fullName, "");
    EXPECT_EQ(tree[1].fullName, "project");
    EXPECT_EQ(tree[1].tag, "core:object");

    // No web addresses yet: the project has no pages of its own, and empty values are not stored.
    const auto project = attributesOf(bundle, "shared::project");
    // Vectors compare element by element, so the order counts too: the attributes are expected
    // sorted by name.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"app-full-name", "Quenlor Dravel"},
        {"app-name", "Dravel"},
        {"app-name-concat", "Dravel"},
        {"app-vendor", "Quenlor"},
        {"app-version", "2.3"},
        {"auto-oversampling-rtmode", "1"},
        {"bundle-id", "com.quenlor.dravel"},
        {"full-name", "project"},
        {"is-symmetric-io", "true"},
        {"plugin-category-aax", "Harmonic"},
        {"plugin-code", "Drvl"},
        {"plugin-group-count", "8"},
        {"plugin-intchannel-count", "2"},
        {"plugin-names-aax", "Dravel;Dravl;Drvl;Drv;Dv"},
        {"use-routing", "true"},
    };
    EXPECT_EQ(project, expected);
    // An unknown path is answered with -1. No callback is given, so this also relies on a failed
    // lookup calling nothing.
    EXPECT_EQ(bundle.entries().visitAttributes("shared::nothing-here", nullptr, nullptr), -1);

    // The bundle is the folder of the library; the module folder holds the bundle.
    const std::string library = DRAVEL_TEST_BUNDLE;
    // For a library at "/a/b/lib.so" this gives "/a/b". The folder expected below is then "/a/",
    // with its closing slash kept by the + 1.
    const std::string bundleFolder = library.substr(0, library.rfind('/'));
    const ModuleNames names = moduleNames(bundle);
    EXPECT_EQ(names.bundle, bundleFolder);
    EXPECT_EQ(names.folder, bundleFolder.substr(0, bundleFolder.rfind('/') + 1));
    ASSERT_TRUE(bundle.unload()) << bundle.error();
}

TEST(BundleLoading, SharedTreeHoldsTheGraphicSets)
{
    // Start-up logs nothing beyond its two lines (first test), so every set loaded.
    LoadedBundle bundle;
    ASSERT_TRUE(bundle.load(DRAVEL_TEST_BUNDLE)) << bundle.error();
    // Grouping keeps the visiting order within each tag. Looking up a tag that no object has
    // yields an empty list, which then fails the comparison.
    std::map<std::string, std::vector<std::string>> byTag;
    for (const TreeObject& object : sharedTree(bundle))
        byTag[object.tag].push_back(object.fullName);
    EXPECT_EQ(byTag["brushset"], std::vector<std::string>{"bs.brushes"});
    EXPECT_EQ(byTag["font"], (std::vector<std::string>{"font.base", "font.micro", "font.micro-sm", "font.small",
                                                        "font.compact", "font.title"}));
    // Fatal, since front() and back() on an empty list are undefined.
    ASSERT_EQ(byTag["imageset"].size(), 24u);
    EXPECT_EQ(byTag["imageset"].front(), "is.button");
    EXPECT_EQ(byTag["imageset"].back(), "is.quenlor");

    // The bold style is an object of its own with its own file, but it doesn't carry the "font"
    // tag and so is missing from the list above.
    const auto bold = attributesOf(bundle, "shared::font.base.bold");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"file", "../../../Gfx/Fonts/base_b.fnt"}, {"full-name", "font.base.bold"}, {"is-font-style", "true"}};
    EXPECT_EQ(bold, expected);
}

TEST(BundleLoading, SharedTreeHoldsTheProductsConverters)
{
    LoadedBundle bundle;
    ASSERT_TRUE(bundle.load(DRAVEL_TEST_BUNDLE)) << bundle.error();
    EXPECT_EQ(bundle.startupLog().size(), 2u) << ::testing::PrintToString(bundle.startupLog());

    std::vector<std::pair<std::string, std::string>> converters;
    // The prefix is 15 characters long, the same number substr drops: "audio.paramcvt.gain-drive"
    // becomes "gain-drive". Changing the prefix means changing that number. Several names may
    // share one tag, as the three gain converters do.
    for (const TreeObject& object : sharedTree(bundle))
        if (object.fullName.rfind("audio.paramcvt.", 0) == 0)
            converters.emplace_back(object.fullName.substr(15), object.tag);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"gain", "audio:cvt-gain"},         {"gain-drive", "audio:cvt-gain"}, {"gain-load", "audio:cvt-gain"},
        {"freq", "audio:cvt-freq"},         {"freq-lowpass", "audio:cvt-freq"}, {"bw", "audio:cvt-bw"},
        {"ratio", "audio:cvt-ratio"},       {"real", "audio:cvt-real"},     {"real-bias", "audio:cvt-real"},
        {"percent", "audio:cvt-percent"},   {"percent-bias", "audio:cvt-percent"}, {"time", "audio:cvt-time"},
        {"enum", "audio:cvt-enum"},         {"enum-enable", "audio:cvt-enum"}, {"text", "audio:cvt-text"},
    };
    EXPECT_EQ(converters, expected);
    ASSERT_TRUE(bundle.unload()) << bundle.error();
}

TEST(BundleLoading, SharedTreeWithoutProjectLeavesTheModulePathEmpty)
{
    LoadedBundle bundle;
    ASSERT_TRUE(bundle.load(DRAVEL_TEST_NOPROJECT_BUNDLE)) << bundle.error();
    const Lines& log = bundle.startupLog();
    // Two ordinary start-up lines, then one error of three lines: the message and two positions.
    ASSERT_EQ(log.size(), 5u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0], "Initializing application...");
    EXPECT_EQ(log[1].rfind("loadXMLData \"SharedData.xml\"", 0), 0u) << log[1];
    EXPECT_EQ(log[2], "Unable to find object 'shared::project' ('.project')");
    EXPECT_TRUE(isPositionLine(log[3], "Sources/Core/CObject")) << log[3];
    EXPECT_TRUE(isPositionLine(log[4], "Sources/Core/CApplication")) << log[4];

    // Loading went on: the application runs with the tree that was built.
    const DravelStartupInfo info = startupInfo(bundle);
    EXPECT_EQ(info.hasApplication, 1);
    const std::vector<TreeObject> tree = sharedTree(bundle);
    // Just the nameless root and "settings".
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[1].fullName, "settings");
    const ModuleNames names = moduleNames(bundle);
    // Without the project object neither name is set, so both stay empty strings.
    EXPECT_EQ(names.bundle, "");
    EXPECT_EQ(names.folder, "");
    EXPECT_EQ(tryRoot(bundle, ""), Lines());
    ASSERT_TRUE(bundle.unload()) << bundle.error();
    EXPECT_EQ(bundle.shutdownLog(), Lines{"Finalizing application..."});
}

TEST(BundleLoading, EmptyRootsComeAndGoWhileLoaded)
{
    LoadedBundle bundle;
    ASSERT_TRUE(bundle.load(DRAVEL_TEST_BUNDLE)) << bundle.error();
    // The second call would fail if the first root left something behind that blocks another.
    EXPECT_EQ(tryRoot(bundle, ""), Lines());
    EXPECT_EQ(tryRoot(bundle, ""), Lines());
    ASSERT_TRUE(bundle.unload()) << bundle.error();
}

TEST(BundleLoading, RepeatedCreatorTagStopsStartup)
{
    LoadedBundle bundle;
    // Load reports success even though the application doesn't start, so the failure has to be
    // read from the log and the start-up info.
    ASSERT_TRUE(bundle.load(DRAVEL_TEST_DUPTAG_BUNDLE)) << bundle.error();

    // Loading never fails: the application is released again and the error logged.
    const Lines& log = bundle.startupLog();
    // The finalizing line stands before the error, which shows that the application is released
    // first and the message logged afterwards.
    ASSERT_EQ(log.size(), 5u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0], "Initializing application...");
    EXPECT_EQ(log[1], "Finalizing application...");
    EXPECT_EQ(log[2], "Creator for 'ui:param-data' has already been registered.");
    EXPECT_TRUE(isPositionLine(log[3], "Sources/Core/CObject")) << log[3];
    EXPECT_TRUE(isPositionLine(log[4], "Sources/Core/CApplication")) << log[4];

    // The rows before the repeated one stay registered; no shared tree was built.
    const DravelStartupInfo info = startupInfo(bundle);
    EXPECT_EQ(info.hasApplication, 0);
    EXPECT_EQ(info.hasSharedTree, 0);
    EXPECT_EQ(info.creatorCount, 2);
    EXPECT_EQ(info.resourceCount, 0);

    // The entries can still be called without an application. Making a root then fails with a
    // message and a single position line.
    const Lines rootError = tryRoot(bundle, "");
    ASSERT_EQ(rootError.size(), 2u) << ::testing::PrintToString(rootError);
    EXPECT_EQ(rootError[0], "No shared object created.");
    EXPECT_TRUE(isPositionLine(rootError[1], "Sources/Core/CApplication")) << rootError[1];

    ASSERT_TRUE(bundle.unload()) << bundle.error();
    // Empty because the application was already finalized during start-up, leaving unload nothing
    // to log.
    EXPECT_EQ(bundle.shutdownLog(), Lines());
}

} // namespace
