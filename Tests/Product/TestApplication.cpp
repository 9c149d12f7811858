// The application object in-process, over creator tables and descriptions of the tests' own;
// each test leaves the framework's registries as it found them.
#include "CApplication.h"
#include "CConsole.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CSystem.h"
#include "ErrorCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumo {
namespace {

using Lines = std::vector<std::string>;

std::string str(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.getLength(); ++i)
        out += static_cast<char>(text[i]);
    return out;
}

// The lines of an error chain, which is released; the position lines lose their numbers.
Lines errorLines(long error)
{
    Lines lines;
    CString text;
    if (!isError(error, text, true))
        return lines;
    const std::string all = str(text);
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = all.substr(start, end - start);
        const size_t open = line.find("( ");
        if (open != std::string::npos && line.find(" )", open) != std::string::npos)
            line = line.substr(0, open) + "( n )" + line.substr(line.find(" )", open) + 2);
        lines.push_back(line);
    }
    return lines;
}

class CaptureConsole : public CConsole {
public:
    void echo(const char* line) override { lines.push_back(line); }
    Lines lines;
};

class CCounted : public CObject {
public:
    static CObject* create() { return new CCounted; }
};

const CApplication::CCreatorInfo PlainObjectTable[] = {
    {"core:object", &CObject::create, &CObject::registerHandlers},
    {"test:counted", &CCounted::create, &CObject::registerHandlers},
    {"ui:param-data", &CObject::create, &CObject::registerHandlers},
    {"ui:state-data", &CObject::create, &CObject::registerHandlers},
    {"ui:textview-p", &CObject::create, &CObject::registerHandlers},
    {"", nullptr, nullptr},
};

const CApplication::CCreatorInfo RepeatedTagTable[] = {
    {"core:object", &CObject::create, &CObject::registerHandlers},
    {"test:counted", &CCounted::create, &CObject::registerHandlers},
    {"core:object", &CObject::create, &CObject::registerHandlers},
    {"ui:state-data", &CObject::create, &CObject::registerHandlers},
    {"", nullptr, nullptr},
};

const CApplication::CResourceInfo NoResources[] = {
    {nullptr, nullptr, ""},
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CConsole::Console = &console;
        savedCreators = CObject::Creators;
        CObject::Creators.clear();
    }

    void TearDown() override
    {
        CObject::SharedObject = nullptr;
        CObject::Creators = savedCreators;
        CApplication::ObjectHandlers.clear();
        CSystem::AppModuleName = CString();
        CSystem::AppModulePath = CString();
        CConsole::Console = nullptr;
    }

    // Runs init on a new application object over the tables, releasing it when init fails.
    static long startApplication(const CApplication::CCreatorInfo* creators)
    {
        auto* app = new CApplication(creators, NoResources);
        const long error = app->init();
        if (error != 0)
            app->release();
        else
            application = app;
        return error;
    }

    static void stopApplication()
    {
        if (application != nullptr)
            application->release();
        application = nullptr;
    }

    static inline CApplication* application = nullptr;
    CMap<CString, CObject::CObjectCreator> savedCreators;
    CaptureConsole console;
};

TEST_F(ApplicationTest, EveryRowGetsItsOwnHandlerTable)
{
    ASSERT_EQ(errorLines(startApplication(PlainObjectTable)), Lines());
    EXPECT_EQ(CObject::Creators.getCount(), 5);
    ASSERT_EQ(CApplication::ObjectHandlers.getCount(), 5);

    // The four tags made by CObject::create: four tables, each filled alike.
    const char* const plainTags[] = {"core:object", "ui:param-data", "ui:state-data", "ui:textview-p"};
    const CObjectHandlers* first = nullptr;
    for (const char* tag : plainTags) {
        SCOPED_TRACE(tag);
        const CObject::CObjectCreator* creator = CObject::valueOf(CObject::Creators, CString(tag));
        ASSERT_NE(creator, nullptr);
        EXPECT_EQ(creator->create, &CObject::create);
        if (first == nullptr) {
            first = creator->handlers;
            continue;
        }
        EXPECT_NE(creator->handlers, first);
        EXPECT_EQ(creator->handlers->eventHandlers.getCount(), first->eventHandlers.getCount());
        EXPECT_EQ(creator->handlers->attrHandlers.getCount(), first->attrHandlers.getCount());
    }
    // Tables follow the rows in order.
    EXPECT_EQ(CObject::valueOf(CObject::Creators, CString("test:counted"))->handlers, &CApplication::ObjectHandlers[1]);
    stopApplication();
    EXPECT_EQ(console.lines.back(), "Finalizing application...");
}

TEST_F(ApplicationTest, RepeatedTagStopsInitAndKeepsEarlierRows)
{
    const Lines lines = errorLines(startApplication(RepeatedTagTable));
    EXPECT_EQ(lines, (Lines{"Creator for 'core:object' has already been registered.", "Sources/Core/CObject( n )",
                            "Sources/Core/CApplication( n )"}));
    EXPECT_EQ(CObject::Creators.getCount(), 2);
    EXPECT_EQ(CObject::SharedObject.get(), nullptr);
    EXPECT_EQ(console.lines, (Lines{"Initializing application...", "Finalizing application..."}));

    CObject* root = reinterpret_cast<CObject*>(0x10);
    EXPECT_EQ(errorLines(CApplication::initRootObject(root, CString())),
              (Lines{"No shared object created.", "Sources/Core/CApplication( n )"}));
    EXPECT_EQ(root, reinterpret_cast<CObject*>(0x10));
}

TEST_F(ApplicationTest, EmptyRootHasItsOwnNotifyServer)
{
    auto* app = new CApplication(PlainObjectTable, NoResources);
    ASSERT_EQ(errorLines(app->initSharedObject(CString())),
              (Lines{"Unable to find object 'shared::project' ('.project')", "Sources/Core/CObject( n )",
                     "Sources/Core/CApplication( n )"}));
    ASSERT_NE(CObject::SharedObject.get(), nullptr);
    EXPECT_EQ(CObject::SharedObject->getNotifyServer(), nullptr);

    CObject* first = nullptr;
    CObject* second = nullptr;
    ASSERT_EQ(errorLines(CApplication::initRootObject(first, CString())), Lines());
    ASSERT_EQ(errorLines(CApplication::initRootObject(second, CString())), Lines());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getInitState(), 3);
    EXPECT_TRUE(first->getChilds().isEmpty());
    EXPECT_EQ(first->getRoot(), first);
    EXPECT_NE(first->getNotifyServer(), nullptr);
    EXPECT_NE(first->getNotifyServer(), second->getNotifyServer());
    // Registered, so that services outside the tree reach it by its id; gone with its root.
    const int id = first->getNotifyServer()->getId();
    EXPECT_TRUE(CNotifyServer::isServerRegistered(id));
    first->release();
    EXPECT_FALSE(CNotifyServer::isServerRegistered(id));
    second->release();
    app->release();
}

TEST_F(ApplicationTest, SecondSharedTreeIsRefused)
{
    auto* app = new CApplication(PlainObjectTable, NoResources);
    isError(app->initSharedObject(CString()));
    CObject* shared = CObject::SharedObject.get();
    EXPECT_EQ(errorLines(app->initSharedObject(CString())),
              (Lines{"Shared object already exists.", "Sources/Core/CApplication( n )"}));
    EXPECT_EQ(CObject::SharedObject.get(), shared);
    app->release();
}

} // namespace
} // namespace lumo
