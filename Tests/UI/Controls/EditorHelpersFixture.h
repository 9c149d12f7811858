#pragma once
// What the tests of the editor's small helpers share: the input tests' windows with the helper
// classes registered, the fixture "editorhelpers.xml" loaded, the URL launcher replaced by a
// recording stand-in, and the Preferences folders pointed at a temporary folder, so that the
// application data the reminder stores is the test's own.
#include "CAppDataLocal.h"
#include "CFrame.h"
#include "CLastCheckDate.h"
#include "CPluginInfoList.h"
#include "CStatusLineController.h"
#include "CURLOpener.h"
#include "CWinErrorMessage.h"
#include "InputTestSupport.h"
#include "TempPrefsFolders.h"
#include "UrlLauncher.h"

#include <string>
#include <vector>

extern "C" const unsigned char lumo_test_description_editorhelpers[];
extern "C" const size_t lumo_test_description_editorhelpers_size;

namespace lumo::helperstest {

using inputtest::InputTest;
using testsupport::errorLines;
using testsupport::str;
using wmtest::Lines;

class EditorHelpersTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        ASSERT_TRUE(prefs.make("lumo-helpers"));
        AppDataLocal.reset();
        registerCreator(CFrame::Tag, &CFrame::create, &CView::registerHandlers);
        registerCreator(CStatusLineController::Tag, &CStatusLineController::create, &CView::registerHandlers);
        registerCreator(CWinErrorMessage::Tag, &CWinErrorMessage::create, &CWinErrorMessage::registerHandlers);
        registerCreator(CURLOpener::Tag, &CURLOpener::create, &CURLOpener::registerHandlers);
        registerCreator(CLastCheckDate::Tag, &CLastCheckDate::create, &CLastCheckDate::registerHandlers);
        registerCreator(CPluginInfoList::Tag, &CPluginInfoList::create, &CPluginInfoList::registerHandlers);
        CResourceReader::addMemoryResource(CString("editorhelpers.xml"), lumo_test_description_editorhelpers,
                                           static_cast<int>(lumo_test_description_editorhelpers_size));
        const long error = ui->loadXMLData(CString("editorhelpers.xml"), true);
        ASSERT_EQ(error, 0) << ::testing::PrintToString(errorLines(error));
        UrlLauncher::setStandIn([this](const std::string& url) { opened.push_back(url); });
        console.take();
        events();
    }

    void TearDown() override
    {
        UrlLauncher::setStandIn({});
        CResourceReader::MemoryResList.erase(CString("editorhelpers.xml"));
        InputTest::TearDown();
        AppDataLocal.reset();
        prefs.remove();
    }

    // The addresses the stand-in received since the last call.
    std::vector<std::string> takeOpened()
    {
        std::vector<std::string> out;
        out.swap(opened);
        return out;
    }

    static std::string attr(CObject* object, const char* name)
    {
        return str(object->getStringAttribute(CString(name)));
    }

    // The console lines since the last call that contain the text.
    std::vector<std::string> logged(const std::string& text)
    {
        std::vector<std::string> out;
        for (const std::string& line : console.take())
            if (line.find(text) != std::string::npos)
                out.push_back(line);
        return out;
    }

    testsupport::TempPrefsFolders prefs;
    std::vector<std::string> opened;
};

} // namespace lumo::helperstest
