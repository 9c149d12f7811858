// Loading compiled descriptions into object trees: the fixtures of data/descriptions are
// compiled at build time and embedded into this executable, and are loaded both in place (as
// embedded resources) and from files holding the same bytes.
#include "CResourceReader.h"
#include "CompiledDescription.h"
#include "TestDescriptionSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

// Loads descriptions through loadXMLData and judges the outcome from three sides: the resulting
// object tree, the journal that the probe objects write while they are built, and the lines of the
// returned error or the log. The fixture class registers the embedded bytes under plain names
// before each test, so a plain name loads in place, while a full path into a temporary folder
// loads from a file. The journal is shared by the objects of a test, so tests clear it just before
// the step they want to observe. The first tests cover initialisation and attribute rules, the
// next ones template records and their replay, and the last ones failures, size limits and the
// timing line.
extern "C" const unsigned char lumo_test_description_tree[];
extern "C" const size_t lumo_test_description_tree_size;
extern "C" const unsigned char lumo_test_description_rules[];
extern "C" const size_t lumo_test_description_rules_size;
extern "C" const unsigned char lumo_test_description_templates[];
extern "C" const size_t lumo_test_description_templates_size;

namespace lumo::desctest {
namespace {

using Bytes = std::vector<unsigned char>;

// The tag that creates a CLoadProbe, the class whose objects write the journal entries the tests
// compare.
const std::string Probe = "test:load-probe";

// One embedded fixture. The arrays are declared without a length, so sizeof cannot be used on them
// and the size has to come from a symbol of its own.
struct Embedded {
    const char* name;
    const unsigned char* data;
    size_t size;
    // Returns a copy, which a test can damage or cut without touching the embedded array that
    // other tests load in place.
    Bytes bytes() const { return Bytes(data, data + size); }
};

const Embedded Tree{"tree.xml", lumo_test_description_tree, lumo_test_description_tree_size};
const Embedded Rules{"rules.xml", lumo_test_description_rules, lumo_test_description_rules_size};
const Embedded Templates{"templates.xml", lumo_test_description_templates, lumo_test_description_templates_size};

// Owns a fresh directory for the lifetime of one test. An empty path means that the directory
// could not be created, and SetUp checks for that.
class TempFolder {
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. The six X characters must stay at the end,
        // because mkdtemp requires them there and overwrites them in this very string with the
        // unique part.
        std::string pattern = std::string(base != nullptr && base[0] != 0 ? base : "/tmp") + "/lumo-descriptions-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~TempFolder()
    {
        // The overload taking an error code reports a failed removal through it instead of
        // throwing, which must not happen in a destructor.
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string write(const std::string& name, const Bytes& bytes) const
    {
        const std::string file = path + "/" + name;
        // Truncation lets a test write the same name repeatedly. The stream closes when the
        // function returns, so the caller gets the name of a file whose buffered bytes have been
        // flushed.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    std::string path;
};

// The fixture of all load tests. It adds the registered resources, the temporary folder and
// further roots to what DescriptionTest provides, such as the root and the captured console lines.
class DescriptionLoad : public DescriptionTest {
protected:
    void SetUp() override
    {
        DescriptionTest::SetUp();
        // A fatal failure here makes the framework skip the test body, so no test goes on to write
        // to paths that lack their folder.
        ASSERT_FALSE(temp.path.empty());
        for (const Embedded* e : {&Tree, &Rules, &Templates})
            CResourceReader::addMemoryResource(CString(e->name), e->data, static_cast<int>(e->size));
    }
    // Erases just the names that went through addResource, since their bytes belong to a test body
    // that has already ended. The three fixtures can stay registered because their arrays live as
    // long as the program.
    void TearDown() override
    {
        DescriptionTest::TearDown();
        for (const char* name : registered)
            CResourceReader::MemoryResList.erase(CString(name));
        registered.clear();
    }

    // Loads an embedded fixture in place, or the same bytes from a file.
    long load(CObject* target, const Embedded& e, bool fromFile, bool runInit = true)
    {
        // The two branches give different names on purpose: the bare name matches the registered
        // resource, while the file's name carries the folder in front and so does not match it.
        const std::string name = fromFile ? temp.write(e.name, e.bytes()) : e.name;
        return target->loadXMLData(CString(name.c_str()), runInit);
    }
    // Expects a load without error lines and shows the first one if there are any. The failure is
    // not fatal, so the calling test continues.
    void expectLoads(CObject* target, const Embedded& e, bool fromFile)
    {
        const std::vector<std::string> lines = errorLines(load(target, e, fromFile));
        EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines.front());
    }

    // Registers bytes (kept alive by the caller) as an embedded resource.
    void addResource(const char* name, const Bytes& bytes)
    {
        // The resource refers to the caller's bytes, so they must outlive every load that uses the
        // name, and also any template object loaded in place, whose body points into them.
        CResourceReader::addMemoryResource(CString(name), bytes.data(), static_cast<int>(bytes.size()));
        registered.push_back(name);
    }

    // Another root, of a tree (and a notify server) of its own, released with the test.
    CObject* makeRoot()
    {
        auto* other = new CObject;
        other->initRoot(new CNotifyServer);
        otherRoots.push_back(std::make_unique<CObjectKeeper<CObject*>>(other));
        return other;
    }

    // Returns the captured log lines that contain the text anywhere, in the order they were
    // logged.
    std::vector<std::string> logLinesWith(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const std::string& line : console.lines)
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

    TempFolder temp;
    // Holds the pointers themselves, not copies of the names, so addResource needs names that last
    // until TearDown, as string literals do.
    std::vector<const char*> registered;
    // In creation order, which one test relies on when it picks roots by index. Being declared
    // last, this member is destroyed first, so these roots go before the temporary folder is
    // removed.
    std::vector<std::unique_ptr<CObjectKeeper<CObject*>>> otherRoots;
};

// ---- The tree and the order of initialisation ----

TEST_F(DescriptionLoad, BuildsTheTreeInTheInitialisationOrder)
{
    expectLoads(root, Tree, false);
    // An "add" entry is written by the parent and the other entries by the object itself. The root
    // here is no probe, so "project" and "texts" appear without an "add", and the unnamed content
    // child has an "add" but no "init".
    const std::vector<std::string> expected = {
        // Attributes are set before init with their handlers deferred; initAttrs runs them,
        // the attribute set last first; each child is complete before its next sibling.
        "init project state 0 attrs a,b,product-name",
        "initAttrs project state 1",
        "handler project 1",
        "handler project 2",
        "add project.first",
        "init project.first state 0 attrs width",
        "initAttrs project.first state 1",
        "handler project.first 10",
        "initChilds project.first state 2",
        "add project.second after project.first state 4",
        "init project.second state 0 attrs c",
        "initAttrs project.second state 1",
        "handler project.second x",
        "add project.second.inner",
        "init project.second.inner state 0 attrs a",
        "initAttrs project.second.inner state 1",
        "handler project.second.inner deep",
        "initChilds project.second.inner state 2",
        "initChilds project.second state 2",
        "add project.third after project.second state 4",
        "init project.third state 0 attrs -",
        "initAttrs project.third state 1",
        // Text becomes an unnamed child.
        "add project.third.",
        "initChilds project.third state 2",
        "initChilds project state 2",
        "init texts state 0 attrs cafe,euro",
        "initAttrs texts state 1",
        "initChilds texts state 2",
    };
    EXPECT_EQ(journal(), expected);

    EXPECT_EQ(root->getInitState(), 4);
    CObject* project = find(root, "project");
    ASSERT_NE(project, nullptr);
    EXPECT_NE(dynamic_cast<CLoadProbe*>(project), nullptr);
    EXPECT_EQ(str(project->getTag()), "test:load-probe");
    EXPECT_EQ(attr(project, "product-name"), "Dravel");
    EXPECT_EQ(attr(project, "a"), "1");
    EXPECT_EQ(attr(project, "b"), "2");
    EXPECT_EQ(std::vector<std::string>({"first", "second", "third"}),
              std::vector<std::string>({str(project->getChilds()[0]->getName()), str(project->getChilds()[1]->getName()),
                                        str(project->getChilds()[2]->getName())}));
    // State 4 is the final state: an object reports 0 in init, 1 in initAttrs and 2 in initChilds,
    // and 4 once it is complete.
    for (const char* path : {"project", "project.first", "project.second", "project.second.inner", "project.third", "texts"})
        EXPECT_EQ(find(root, path)->getInitState(), 4) << path;

    // Text becomes a "content" child holding it in "value".
    ASSERT_EQ(find(root, "project.third")->getChilds().getCount(), 1);
    CObject* content = find(root, "project.third")->getChilds()[0];
    EXPECT_EQ(content->getInitState(), 4);
    EXPECT_EQ(str(content->getTag()), "content");
    EXPECT_EQ(attr(content, "value"), "Added gate module.");

    // UTF-8 texts: an 8-bit string for "Café", a 32-bit one for the euro sign.
    CObject* texts = find(root, "texts");
    const CString& cafe = texts->findAttribute(CString("cafe"))->getString();
    // Lengths count characters, not bytes: the last letter takes two bytes in UTF-8, so the five
    // bytes of the text give a length of 4.
    EXPECT_EQ(cafe.getLength(), 4);
    EXPECT_EQ(cafe[3], 0xE9);
    EXPECT_FALSE(cafe.isWideChar());
    const CString& euro = texts->findAttribute(CString("euro"))->getString();
    EXPECT_EQ(euro.getLength(), 3);
    EXPECT_EQ(euro[2], 0x20AC);
    // The width belongs to the whole string, so a single character beyond 8 bits makes all of it
    // wide.
    EXPECT_TRUE(euro.isWideChar());

    // No object was made without a creator, so the log only holds the load's timing line.
    EXPECT_TRUE(logLinesWith("Creating CObject").empty());
}

// A probe serves as the target here, because its own phases would then show up in the journal
// under "<root>" if the load ran them.
TEST_F(DescriptionLoad, WithoutInitialisationTheTargetKeepsItsStateAndTheChildrenComplete)
{
    auto* target = new CLoadProbe;
    target->initRoot(new CNotifyServer);
    CObjectKeeper<CObject*> keeper(target);
    // The target goes through its phases by hand first. The journal is cleared afterwards, so that
    // a "<root>" entry found later can only come from the load.
    ASSERT_EQ(target->init(), 0);
    ASSERT_EQ(target->initAttrs(), 0);
    ASSERT_EQ(target->initChilds(), 0);
    const int state = target->getInitState();
    journal().clear();

    // Comparing with an empty list, rather than testing for emptiness, makes a failure print all
    // the error lines.
    EXPECT_EQ(errorLines(load(target, Tree, false, false)), std::vector<std::string>());
    for (const std::string& entry : journal())
        EXPECT_EQ(entry.find("<root>"), std::string::npos) << entry;
    // Written by the target as the parent, which shows that the load still adds children to it
    // although its own initialisation is skipped.
    EXPECT_EQ(journal().front(), "add project");
    EXPECT_EQ(target->getInitState(), state);
    EXPECT_EQ(find(target, "project.second.inner")->getInitState(), 4);
    EXPECT_EQ(find(target, "texts")->getInitState(), 4);
}

TEST_F(DescriptionLoad, EmptyAndFalseValuesOnlyReplaceAttributesThatExist)
{
    expectLoads(root, Rules, false);
    struct Case {
        const char* object;
        const char* attribute;
        const char* expected;
    };
    // Only the exact texts "" and "false" are held back when the attribute is absent. "False", "0"
    // and a single blank are ordinary values and create it.
    const std::vector<Case> cases = {
        {"lacks", "v-false", "<absent>"},
        {"lacks", "v-empty", "<absent>"},
        {"lacks", "v-capital", "False"},
        {"lacks", "v-zero", "0"},
        {"lacks", "v-blank", " "},
        {"lacks", "preset", "default"},
        {"has-false", "preset", "false"},
        {"has-empty", "preset", ""},
        // An attribute set earlier in the same record exists by then.
        {"repeated", "x", "false"},
        {"repeated", "y", "2"},
        {"repeated", "z", ""},
        {"repeated", "a", "second"},
    };
    for (const Case& c : cases) {
        CObject* o = find(root, c.object);
        ASSERT_NE(o, nullptr) << c.object;
        EXPECT_EQ(attr(o, c.attribute), c.expected) << c.object << " " << c.attribute;
    }
    CAttribute* replaced = find(root, "has-false")->findAttribute(CString("preset"));
    // The argument is the opposite of the expected answer, so a result that merely echoed it would
    // fail.
    EXPECT_FALSE(replaced->getBool(true));
    // A value set twice runs its deferred handler once, with the later value.
    std::vector<std::string> handlers;
    // A position of 0 from rfind with a start of 0 means that the entry begins with the prefix.
    for (const std::string& entry : journal())
        if (entry.rfind("handler repeated", 0) == 0)
            handlers.push_back(entry);
    EXPECT_EQ(handlers, std::vector<std::string>({"handler repeated second"}));
}

// ---- Templates ----

TEST_F(DescriptionLoad, TemplateRecordsBecomeTemplateObjectsOfTheirParent)
{
    // Each pass gets a root of its own, so the trees of the two ways of loading never mix and the
    // pool's count at the end belongs to one load.
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "in place");
        CObject* target = makeRoot();
        journal().clear();
        expectLoads(target, Templates, fromFile);

        CObject* holder = find(target, "holder");
        ASSERT_NE(holder, nullptr);
        CObject* row = find(target, "holder.row");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(str(row->getTag()), "template");
        EXPECT_EQ(row->getInitState(), 4);
        ASSERT_NE(holder->findTemplate(CString("row")), nullptr);
        EXPECT_EQ(holder->findTemplate(CString("row")), row);
        EXPECT_EQ(target->findTemplate(CString("small")), find(target, "small"));
        // The body is not built at load: no "cell" yet, and the sibling after the template is
        // there.
        EXPECT_EQ(row->getChilds().getCount(), 0);
        // Finding this sibling shows that the loader went on at the right byte after stepping over
        // the template's unbuilt body.
        EXPECT_NE(find(target, "holder.after"), nullptr);
        for (const std::string& entry : journal())
            EXPECT_EQ(entry.find("cell"), std::string::npos) << entry;

        const CObject::CTemplateData* rowData = row->getTemplateData();
        const CObject::CTemplateData* smallData = find(target, "small")->getTemplateData();
        ASSERT_NE(rowData, nullptr);
        ASSERT_NE(smallData, nullptr);
        EXPECT_EQ(str(rowData->baseTag), "test:load-probe");
        EXPECT_EQ(rowData->isInPlace, !fromFile);
        const unsigned char* first = Templates.data;
        const unsigned char* last = Templates.data + Templates.size;
        if (!fromFile) {
            // The lower bound is strict because the pool and the root's fields come before any
            // body, so a body cannot start at the first byte.
            EXPECT_TRUE(rowData->bodyData > first && rowData->bodyData < last);
            EXPECT_TRUE(smallData->bodyData > first && smallData->bodyData < last);
        } else {
            // Copies: a body of up to 48 bytes inline, a longer one in a block.
            EXPECT_EQ(rowData->bodyData, rowData->body.getPtr());
            // The two templates are there to cover both kinds of storage. When the fixture
            // changes, the body of "row" has to stay above 48 bytes and that of "small" at or
            // below it.
            EXPECT_GT(rowData->body.getCapacity(), 48);
            EXPECT_FALSE(rowData->body.isInline());
            EXPECT_EQ(smallData->bodyData, smallData->body.getPtr());
            EXPECT_LE(smallData->body.getCapacity(), 48);
            EXPECT_TRUE(smallData->body.isInline());
        }
        // Both template records hold the description's pool; the load's own reference is gone.
        EXPECT_EQ(rowData->strings.get(), smallData->strings.get());
        // One reference for "row" and one for "small". The template inside the body of "row" does
        // not count yet, as it is made only when "row" is replayed.
        EXPECT_EQ(rowData->strings->refCount, 2);
    }
    EXPECT_TRUE(logLinesWith("Creating CObject").empty());
}

// Creates two objects from one template after loadXMLData has returned, so the body and the pool
// must be kept alive by the template objects alone.
TEST_F(DescriptionLoad, TemplatesReplayTheirBodyLongAfterTheLoad)
{
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "in place");
        CObject* target = makeRoot();
        expectLoads(target, Templates, fromFile);
        CObject* holder = find(target, "holder");
        // A plain pointer that takes no reference, so the counts below are not disturbed. It stays
        // valid because the "row" template in the tree holds the pool.
        const CObject::CStringMap* pool = holder->findTemplate(CString("row"))->getTemplateData()->strings.get();
        journal().clear();

        CObject* made[2] = {};
        for (int i = 0; i < 2; ++i) {
            const CString name(i == 0 ? "r1" : "r2");
            ASSERT_EQ(errorLines(holder->createChild<CObject>(made[i], CString("row"), name, true, nullptr, nullptr)),
                      std::vector<std::string>());
        }
        for (CObject* r : made) {
            const std::string name = str(r->getFullName());
            SCOPED_TRACE(name);
            EXPECT_NE(dynamic_cast<CLoadProbe*>(r), nullptr);
            EXPECT_EQ(str(r->getTag()), "test:load-probe");
            // The created object carries the tag of the template's base, not "template", and keeps
            // a link to the template object it was made from.
            EXPECT_EQ(r->getTemplateObject(), find(target, "holder.row"));
            EXPECT_EQ(attr(r, "a"), "from-template");
            EXPECT_EQ(attr(r, "width"), "5");
            CObject* cell = find(r, "cell");
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(attr(cell, "c"), "in-body");
            EXPECT_EQ(cell->getInitState(), 4);
            // The template inside the body is made again for every object and held by it.
            CObject* inner = find(r, "inner");
            ASSERT_NE(inner, nullptr);
            EXPECT_EQ(str(inner->getTag()), "template");
            EXPECT_EQ(r->findTemplate(CString("inner")), inner);
            // The same pool object, not an equal copy: the nested template shares the texts of the
            // description it came from.
            EXPECT_EQ(inner->getTemplateData()->strings.get(), pool);
        }
        EXPECT_NE(find(made[0], "inner"), find(made[1], "inner"));
        // Its attributes run their handlers in initAttrs, the one set last first, before the
        // body's children are built.
        const std::vector<std::string>& j = journal();
        // Gives the position of an entry, or the journal's size if it is not there, so a missing
        // entry on the left of EXPECT_LT fails the check.
        const auto at = [&](const std::string& entry) { return std::find(j.begin(), j.end(), entry) - j.begin(); };
        EXPECT_LT(at("handler holder.r1 5"), at("handler holder.r1 from-template"));
        EXPECT_LT(at("handler holder.r1 from-template"), at("add holder.r1.cell"));
        EXPECT_LT(at("add holder.r1.inner after holder.r1.cell state 4"), at("initChilds holder.r1 state 2"));

        // Row and small, and the inner template of each made object, hold the pool.
        EXPECT_EQ(pool->refCount, 4);
        // Releasing the first object destroys its inner template too, which gives back one
        // reference: 2 from the load plus 2 from the replays is 4, and 3 remain.
        made[0]->release();
        EXPECT_EQ(pool->refCount, 3);
    }
}

TEST_F(DescriptionLoad, InPlaceAndFileLoadsOfTheSameBytesGiveTheSameTree)
{
    for (const Embedded* e : {&Tree, &Rules, &Templates}) {
        SCOPED_TRACE(e->name);
        CObject* inPlace = makeRoot();
        CObject* fromFile = makeRoot();
        expectLoads(inPlace, *e, false);
        expectLoads(fromFile, *e, true);
        EXPECT_EQ(dump(inPlace), dump(fromFile));
        // Two empty dumps would also be equal, so a minimum size makes sure that there was
        // something to compare.
        EXPECT_GT(dump(inPlace).size(), 40u);
    }
    // And so do the replays of their templates.
    CObject* a = find(otherRoots[4]->get(), "holder");
    CObject* b = find(otherRoots[5]->get(), "holder");
    for (CObject* holder : {a, b}) {
        CObject* made = nullptr;
        ASSERT_EQ(holder->createChild<CObject>(made, CString("row"), CString("made"), true, nullptr, nullptr), 0);
        // "small" belongs to the root, the parent of "holder", so both objects can be called
        // "made" without sharing a parent.
        ASSERT_EQ(holder->getParent()->createChild<CObject>(made, CString("small"), CString("made"), true, nullptr, nullptr), 0);
    }
    EXPECT_EQ(dump(otherRoots[4]->get()), dump(otherRoots[5]->get()));
    EXPECT_EQ(attr(find(otherRoots[5]->get(), "made"), "a"), "small");
}

// ---- Failures ----

TEST_F(DescriptionLoad, AFailingChildIsReleasedAndTheErrorNamesEveryLevel)
{
    // Each value is put into the "fail" attribute of the object c, which then refuses in that
    // phase. The rest of the tree is the same in all four passes.
    for (const char* phase : {"init", "handler", "initAttrs", "initChilds"}) {
        SCOPED_TRACE(phase);
        CObject* target = makeRoot();
        journal().clear();
        // first, a > b > (before, c > below, later), never: c fails in the phase.
        const Bytes bytes = compile(element(
            "", "", {},
            {element(Probe, "first"),
             element(Probe, "a", {},
                     {element(Probe, "b", {},
                              {element(Probe, "before"), element(Probe, "c", {{"fail", phase}}, {element(Probe, "below")}),
                               element(Probe, "later")})}),
             element(Probe, "never")}));
        const std::string file = temp.write("failing", bytes);
        const std::vector<std::string> lines = errorLines(target->loadXMLData(CString(file.c_str()), true));
        ASSERT_GE(lines.size(), 6u);

        EXPECT_EQ(lines[0], std::string("Refused in ") + (std::string(phase) == "handler" ? "a handler" : phase) + ".");
        // Position lines from the failing object up: its own, then one per level above it,
        // then the root's (the loader's and loadXMLData's), which has no name.
        std::vector<std::string> names;
        for (size_t i = 1; i < lines.size(); ++i) {
            const size_t slashes = lines[i].find(" // ");
            names.push_back(slashes == std::string::npos ? "" : lines[i].substr(slashes + 4));
        }
        // How many lines the failing object adds itself is left open beyond the minimum of two.
        // They are counted and skipped, and what follows must match exactly.
        size_t own = 0;
        while (own < names.size() && names[own] == "a.b.c")
            ++own;
        EXPECT_GE(own, 2u);
        EXPECT_EQ(std::vector<std::string>(names.begin() + static_cast<long>(own), names.end()),
                  std::vector<std::string>({"a.b", "a", "", ""}));
        EXPECT_EQ(lines.back().rfind("Sources/Core/CObject( ", 0), 0u) << lines.back();

        // Each level whose child failed fails in turn and is released with its subtree: the
        // whole branch down to the failing object goes. What came before it stays; nothing
        // after it is made.
        EXPECT_NE(find(target, "first"), nullptr);
        EXPECT_EQ(find(target, "first")->getInitState(), 4);
        // Only "first" is left: "a" was taken out of the root again, and "never" was not added.
        EXPECT_EQ(target->getChilds().getCount(), 1);
        const std::vector<std::string>& j = journal();
        const auto has = [&](const std::string& entry) { return std::find(j.begin(), j.end(), entry) != j.end(); };
        for (const char* gone : {"a.b.before", "a.b.c", "a.b", "a"})
            EXPECT_TRUE(has(std::string("delete ") + gone)) << gone;
        // The children of c are built after its initAttrs and before its initChilds. Only a
        // failure in that last phase therefore finds "below" already made, while the three earlier
        // ones leave nothing to delete.
        EXPECT_EQ(has("delete a.b.c.below"), std::string(phase) == "initChilds");
        EXPECT_FALSE(has("add a.b.later"));
        // The root is no probe and writes no "add" entry, so the proof that "never" was not made
        // has to be the absence of its own "init" entry.
        EXPECT_FALSE(has("init never state 0 attrs -"));
        // Children are released before their parent.
        const auto at = [&](const std::string& entry) { return std::find(j.begin(), j.end(), entry) - j.begin(); };
        EXPECT_LT(at("delete a.b.before"), at("delete a.b"));
        EXPECT_LT(at("delete a.b"), at("delete a"));
        // No timing line for a failed load.
        EXPECT_TRUE(logLinesWith("loadXMLData \"" + file).empty());
    }
}

TEST_F(DescriptionLoad, DamagedDescriptionsBuildNothing)
{
    const Bytes good = Tree.bytes();
    const size_t n = DescriptionWriter::nodeOffset(good);
    struct Case {
        const char* label;
        std::function<void(Bytes&)> damage;
        const char* message;
    };
    // The pool cases change the text count at byte 0 and the offset of text 1 at byte 12, after 8
    // header bytes and one offset of 4. The record cases count from the root record: its child
    // count is at n + 7 and the tag of its first child at n + 9, which holds only while the root
    // has no attributes.
    const std::vector<Case> cases = {
        {"string count past the block", [](Bytes& d) { DescriptionWriter::put32(d, 0, 0x10000000); },
         "Invalid string pool: 268435456 texts in a block of"},
        {"offset outside the block", [](Bytes& d) { DescriptionWriter::put32(d, 12, -7); }, "starts at offset -7, outside the block"},
        {"index past the texts", [&](Bytes& d) { DescriptionWriter::put16(d, n + 9, 0x7FFF); }, "is text 32767, not below the string count"},
        {"child count past the data", [&](Bytes& d) { DescriptionWriter::put16(d, n + 7, 0xFFFF); }, "the child list at byte"},
        {"trailing byte", [](Bytes& d) { d.push_back(7); }, "1 bytes follow the root node"},
    };
    for (const Case& c : cases) {
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (fromFile ? " (file)" : " (in place)"));
            Bytes damaged = good;
            c.damage(damaged);
            // One root serves all cases, and the journal is cleared before each load, so an entry
            // or a child found afterwards comes from the damage just tried.
            journal().clear();
            long error;
            if (fromFile) {
                error = root->loadXMLData(CString(temp.write("damaged", damaged).c_str()), true);
            } else {
                addResource("damaged", damaged);
                error = root->loadXMLData(CString("damaged"), true);
            }
            const std::vector<std::string> lines = errorLines(error);
            ASSERT_FALSE(lines.empty());
            EXPECT_NE(lines.front().find(c.message), std::string::npos) << lines.front();
            EXPECT_EQ(root->getChilds().getCount(), 0);
            // Stronger than an empty root: an object that was made and then released again would
            // have left entries here.
            EXPECT_TRUE(journal().empty());
        }
    }
}

TEST_F(DescriptionLoad, EveryTruncatedDescriptionIsRefused)
{
    const Bytes good = Templates.bytes();
    // Runs from no bytes at all up to one byte short of the whole, so the cut falls once at every
    // position in the pool and the records.
    for (size_t length = 0; length < good.size(); ++length) {
        const Bytes cut(good.begin(), good.begin() + static_cast<long>(length));
        addResource("cut", cut);
        const long inPlace = root->loadXMLData(CString("cut"), true);
        // A new file each time: truncating one file over and over is slow on some file systems.
        const std::string file = temp.write("cut" + std::to_string(length), cut);
        const long fromFile = root->loadXMLData(CString(file.c_str()), true);
        EXPECT_FALSE(errorLines(inPlace).empty()) << length;
        EXPECT_FALSE(errorLines(fromFile).empty()) << length;
        // Fatal, because objects left in the shared root would make the check fail for all the
        // lengths that follow.
        ASSERT_EQ(root->getChilds().getCount(), 0) << length;
    }
}

TEST_F(DescriptionLoad, TheDeepestNestingAllowedLoadsAndOneLevelMoreIsRefused)
{
    // The root record and levels - 1 nested children.
    const auto chain = [](int levels) {
        DRecord r = element(Probe, "c");
        // Starts at 2 because the root and the innermost record are already two levels. For levels
        // = 3 the loop runs once, giving the root, one "c" and another "c" inside it. Needs levels
        // of at least 2.
        for (int i = 2; i < levels; ++i) {
            std::vector<DRecord> children;
            children.push_back(std::move(r));
            r = element(Probe, "c", {}, std::move(children));
        }
        std::vector<DRecord> top;
        top.push_back(std::move(r));
        return compile(element("", "", {}, std::move(top)));
    };
    EXPECT_EQ(errorLines(root->loadXMLData(CString(temp.write("deepest", chain(MaxDescriptionNesting)).c_str()), true)),
              std::vector<std::string>());
    int depth = 0;
    // Follows the chain as long as there is exactly one child and stops at the innermost object,
    // which has none. The root itself is not counted, hence one less than the limit.
    for (const CObject* o = root; o->getChilds().getCount() == 1; o = o->getChilds()[0])
        ++depth;
    EXPECT_EQ(depth, MaxDescriptionNesting - 1);

    // A new root, since the first one now holds the deepest tree and could not show that nothing
    // was built.
    CObject* other = makeRoot();
    const std::vector<std::string> lines =
        errorLines(other->loadXMLData(CString(temp.write("deeper", chain(MaxDescriptionNesting + 1)).c_str()), true));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("records nest deeper than 1000 levels"), std::string::npos) << lines.front();
    EXPECT_EQ(other->getChilds().getCount(), 0);
}

TEST_F(DescriptionLoad, AMissingFileIsAnError)
{
    // The folder exists and only the file does not, so the error comes from opening the file.
    const std::string missing = temp.path + "/missing.bin";
    const std::vector<std::string> lines = errorLines(root->loadXMLData(CString(missing.c_str()), true));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines.front().find("Unable to open file '" + missing + "' for reading"), std::string::npos) << lines.front();
    EXPECT_EQ(lines.back().rfind("Sources/Core/CObject( ", 0), 0u);
    EXPECT_EQ(root->getChilds().getCount(), 0);
}

// ---- The log ----

// Seconds written with four decimals.
bool isSeconds(const std::string& s)
{
    // "12.5000" has its dot at 2 and 7 - 2 - 1 = 4 digits after it. At least one digit must come
    // before the dot, and a second dot or a sign fails the digit test below.
    const size_t dot = s.find('.');
    if (dot == std::string::npos || dot == 0 || s.size() - dot - 1 != 4)
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (i != dot && (s[i] < '0' || s[i] > '9'))
            return false;
    return true;
}

// Whether line is head, seconds, " s @ ", seconds, " s", then tail.
bool isTimingLine(const std::string& line, const std::string& head, const std::string& tail)
{
    // The length test comes first so that head and tail cannot overlap and the unsigned
    // subtractions here and below cannot wrap around.
    if (line.size() < head.size() + tail.size() || line.rfind(head, 0) != 0 ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string times = line.substr(head.size(), line.size() - head.size() - tail.size());
    const size_t at = times.find(" s @ ");
    // The 7 is made up of 5 characters for " s @ " and 2 for the closing " s". In "0.0012 s @
    // 12.5000 s" the mark is at 6 and the length is 20, so the second number starts at 11 and has
    // 20 - 2 - 6 - 5 = 7 characters.
    if (at == std::string::npos || times.size() < at + 7 || times.compare(times.size() - 2, 2, " s") != 0)
        return false;
    return isSeconds(times.substr(0, at)) && isSeconds(times.substr(at + 5, times.size() - 2 - at - 5));
}

TEST_F(DescriptionLoad, EachLoadLogsItsTimeAndTheTimeSinceStartUp)
{
    // Tries the helper itself first, with a good line and with one that has only three decimals,
    // so that the checks on real log lines mean something.
    EXPECT_TRUE(isTimingLine("loadXMLData \"x\" init time: 0.0012 s @ 12.5000 s // a", "loadXMLData \"x\" init time: ", " // a"));
    EXPECT_FALSE(isTimingLine("loadXMLData \"x\" init time: 0.001 s @ 12.5000 s", "loadXMLData \"x\" init time: ", ""));

    expectLoads(root, Tree, false);
    CObject* target = find(root, "project.first");
    // Loading into a named object from a file covers the other form of the line: the full path
    // inside the quotes and the object's name at the end.
    expectLoads(target, Templates, true);
    const std::vector<std::string> lines = logLinesWith("loadXMLData");
    ASSERT_EQ(lines.size(), 2u);
    // The root has no full name, so its line has no " // " part.
    EXPECT_TRUE(isTimingLine(lines[0], "loadXMLData \"tree.xml\" init time: ", "")) << lines[0];
    EXPECT_TRUE(isTimingLine(lines[1], "loadXMLData \"" + temp.path + "/templates.xml\" init time: ", " // project.first"))
        << lines[1];
}

} // namespace
} // namespace lumo::desctest
