// The settings window's selectors in the product's editor, driven by injected pointer input only:
// the title bar's button opens the window, a click on a rate stores it, a pick in the scale
// drop-down stores the scale with four decimals, and stored values that no button or item stands
// for leave the rate row without an active button and the editor at its own size.
#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "NativeWindow.h"
#include "ProductControlsTest.h"
#include "ViewSnapshot.h"
#include "WindowSystem.h"

#include <cstring>

namespace dravelhost::test {
namespace {

using namespace lumo;

constexpr Box SelectorsSettingsButton{416, 4, 56, 24};
// In the settings window, from its top-left corner: the rate row's buttons, 40 wide from 116, and
// the scale drop-down's button below them.
constexpr double SelectorsRateLeft = 116, SelectorsRateTop = 258, SelectorsRateWidth = 40;
constexpr Box SelectorsScaleButton{116, 290, 46, 24};

// A stored string of a store, read afresh from the preference folders.
std::string selectorsStored(CAppData& store, const char* key)
{
    store.reset();
    return store.getString(CString(key), CString("<none>")).convertToASCII().getASCIIPtr();
}

class EditorSelectors : public ProductControlsTest {
protected:
    EditorSelectors() : ProductControlsTest("dravel-selectors") { }

    void openSettings()
    {
        click(SelectorsSettingsButton);
        ASSERT_EQ(windowCount(), 2u) << "the settings window over the main window";
        frontOrigin(originX, originY);
    }

    Box rateButton(int i) const
    {
        return Box{originX + SelectorsRateLeft + SelectorsRateWidth * i, originY + SelectorsRateTop, SelectorsRateWidth, 24};
    }

    double originX = 0, originY = 0;
};

// A click on "50" stores the rate in the global preferences; the active button follows it.
TEST_F(EditorSelectors, AClickOnARateStoresIt)
{
    ASSERT_NO_FATAL_FAILURE(openSettings());
    EXPECT_EQ(selectorsStored(AppDataGlobal, "frames-per-second"), "<none>") << "nothing stored before";
    const PixelSurface before = composeMainDisplay(EditorSession::windowSystem());
    click(rateButton(3));
    EXPECT_EQ(selectorsStored(AppDataGlobal, "frames-per-second"), "50");
    const PixelSurface after = composeMainDisplay(EditorSession::windowSystem());
    double ex = 0, ey = 0;
    session->editorOrigin(ex, ey);
    for (int i : {2, 3}) {
        Box box = rateButton(i);
        box.left += ex;
        box.top += ey;
        EXPECT_GT(changedPixels(before, after, box, 1.0), 0) << "the active look moves from 40 to 50, button " << i;
    }
    Box untouched = rateButton(0);
    untouched.left += ex;
    untouched.top += ey;
    EXPECT_EQ(changedPixels(before, after, untouched, 1.0), 0);
}

// The drop-down's last item, "150%", is stored as "1.5000" in the local preferences.
TEST_F(EditorSelectors, AScalePickIsStoredWithFourDecimals)
{
    ASSERT_NO_FATAL_FAILURE(openSettings());
    const Box button{originX + SelectorsScaleButton.left, originY + SelectorsScaleButton.top, 46, 24};
    click(button);
    ASSERT_EQ(windowCount(), 3u) << "the drop-down";
    double listX = 0, listY = 0;
    frontOrigin(listX, listY);
    const NativeRect list = EditorSession::windowSystem().orderedWindows().front()->frame();
    // Six items from the list's top: the last one's middle.
    click(Box{listX, listY + list.height * 5.0 / 6.0, list.width, list.height / 6.0});
    EXPECT_EQ(selectorsStored(AppDataLocal, "ui-scale"), "1.5000");
    EXPECT_EQ(windowCount(), 2u) << "the pick closes the drop-down";
}

// Stored values from elsewhere: a rate outside the list leaves every rate button in the same
// inactive look; a damaged scale leaves the editor at its own size.
class EditorSelectorsStored : public ProductEditorTest {
protected:
    EditorSelectorsStored() : ProductEditorTest("dravel-selectors-stored") { }

    void SetUp() override
    {
        AppDataGlobal.reset();
        AppDataLocal.reset();
        ProductEditorTest::SetUp();
    }
    void TearDown() override
    {
        ProductEditorTest::TearDown();
        AppDataGlobal.reset();
        AppDataLocal.reset();
    }

    // The editor's size for a stored scale.
    void expectSizeFor(const char* scale, double width, double height)
    {
        SCOPED_TRACE(scale);
        AppDataLocal.setString(CString("ui-scale"), CString(scale), nullptr);
        ASSERT_TRUE(openSession()) << session->error();
        HostPoint size;
        ASSERT_EQ(session->instance()->editor()->GetViewSize(&size), HostResults::Ok);
        EXPECT_EQ(size.horizontal, width);
        EXPECT_EQ(size.vertical, height);
        session->close();
        session.reset();
    }

    // The face colour of each rate button (a pixel left of its title) for a stored rate.
    std::vector<std::vector<int>> rateFaces(const char* rate)
    {
        AppDataGlobal.setString(CString("frames-per-second"), CString(rate), nullptr);
        std::vector<std::vector<int>> faces;
        if (!openSession())
            return faces;
        session->advanceFrames(4);
        run({"move 444 16", "frames 1", "press L 444 16", "release L 444 16", "frames 4", "move 240 604", "frames 2"});
        const WindowSystem& system = EditorSession::windowSystem();
        if (system.orderedWindows().size() != 2)
            return faces;
        const NativeRect frame = system.orderedWindows().front()->frame();
        const double x = frame.x, y = system.flipY(frame.y + frame.height);
        const PixelSurface screen = composeMainDisplay(system);
        for (int i = 0; i < 5; ++i) {
            const std::uint8_t* p = screen.pixelAt(static_cast<int>(x + SelectorsRateLeft + SelectorsRateWidth * i + 5),
                                                   static_cast<int>(y + SelectorsRateTop + 12));
            faces.push_back({p[0], p[1], p[2]});
        }
        session->close();
        session.reset();
        return faces;
    }
};

// One stored value a test: the bundle's store keeps what it read for the rest of the process's
// life with the bundle.
TEST_F(EditorSelectorsStored, ARateOutsideTheListLeavesNoButtonActive)
{
    const auto faces = rateFaces("45");
    ASSERT_EQ(faces.size(), 5u);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(faces[i], faces[0]) << "button " << i;
}

TEST_F(EditorSelectorsStored, TheStoredRateMakesItsButtonActive)
{
    const auto faces = rateFaces("30");
    ASSERT_EQ(faces.size(), 5u);
    EXPECT_NE(faces[1], faces[0]) << "30 is active";
    for (int i : {2, 3, 4})
        EXPECT_EQ(faces[i], faces[0]) << "button " << i;
}

TEST_F(EditorSelectorsStored, ADamagedScaleLeavesTheEditorAtItsOwnSize)
{
    expectSizeFor("abc", 480, 646);
}

TEST_F(EditorSelectorsStored, AZeroScaleLeavesTheEditorAtItsOwnSize)
{
    expectSizeFor("0", 480, 646);
}

TEST_F(EditorSelectorsStored, AStoredScaleSizesTheEditor)
{
    expectSizeFor("1.5000", 720, 969);
}

} // namespace
} // namespace dravelhost::test
