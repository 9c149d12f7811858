// The spectrum view's wave-file analysis reporting to a progress window: a window released by an
// event that a report handles ends the analysis as a cancel, with nothing stored and the window
// not touched again (the analysis reads only the window's released flag after each report);
// a window left open sees the reports through to the end and the spectrum stored.
#include "CProgressBar.h"
#include "CSpectrum.h"
#include "CSpectrumData.h"
#include "CWaveFile.h"
#include "EditorHelpersFixture.h"
#include "SpectrumRawParam.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace lumo::helperstest {
namespace {

// Runs a stereo float wave file, written afresh into a temporary folder, through
// CSpectrum::readFromWaveFile with a real progress window attached. SetUp opens the status window,
// finds the view that opens the bar and writes the file; each test then opens a bar, loads the
// file and checks the error lines, the EWaveResult and the raw parameter that receives the
// spectrum. The tests differ in who ends the bar: an event queued on the loop in the first, the
// test itself in the second. Both close the wave before TearDown deletes the folder.
class SpectrumWaveProgressTest : public EditorHelpersTest {
protected:
    void SetUp() override
    {
        EditorHelpersTest::SetUp();
        registerCreator("test:progress-bar", &CProgressBar::create, &CProgressBar::registerHandlers);
        window = open(ui, "test:status-window", "status");
        ASSERT_NE(window, nullptr) << ::testing::PrintToString(lastError);
        givePalette(window);
        opener = dynamic_cast<CView*>(window->findObject(CString(".window-status")));
        ASSERT_NE(opener, nullptr);
        // The process id in the name keeps test processes that run side by side out of each
        // other's folder.
        dir = std::filesystem::temp_directory_path() / ("dravel-wave-progress-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // Stereo, 100000 frames: twelve chunks, a report after each.
        const int frames = 100000;
        std::vector<double> left(frames), right(frames);
        for (int i = 0; i < frames; ++i) {
            // At 48000 frames per second the left period is 48 frames and the right about 109, so
            // the two channels carry clearly different signals.
            left[i] = 0.5 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0);
            right[i] = 0.25 * std::sin(2.0 * M_PI * 440.0 * i / 48000.0);
        }
        CWaveFile w;
        w.isFloat = true;
        w.channelCount = 2;
        w.physicalBitDepth = 32;
        w.realBitDepth = 32;
        // Two channels of 4-byte floats make 8 bytes per frame; a change of channelCount or bit
        // depth has to change this too.
        w.blockAlign = 8;
        w.sampleRate = 48000.0;
        const double* channels[] = {left.data(), right.data()};
        file = (dir / "progress.wav").string();
        ASSERT_EQ(w.saveFile(CString(file.c_str())), 0);
        ASSERT_EQ(w.writeData(channels, frames), 0);
        ASSERT_EQ(w.finalize(), 0);
        console.take();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
        EditorHelpersTest::TearDown();
    }

    CProgressBar* openBar()
    {
        CProgressBar* bar = nullptr;
        const long error = CProgressBar::createProgressBar(opener, bar, CString("Analysing"), false, false);
        EXPECT_EQ(error, 0) << ::testing::PrintToString(errorLines(error));
        return bar;
    }

    CView* window = nullptr;
    CView* opener = nullptr;
    std::filesystem::path dir;
    std::string file;
};

TEST_F(SpectrumWaveProgressTest, AWindowReleasedDuringAReportCancelsTheAnalysis)
{
    CProgressBar* bar = openBar();
    ASSERT_NE(bar, nullptr);
    loop.pump();
    // The flag is fetched while the bar still exists, because after the release the test may read
    // the flag but no longer the bar.
    CProgressBar::CReleasedFlag released = bar->getReleasedFlag();
    // Released by an event the first report's pump handles.
    loop.post([&] { bar->release(); });
    CWaveFile wave;
    ASSERT_EQ(wave.loadFile(CString(file.c_str())), 0);
    CSpectrum view;
    testsupport::CSpectrumRawParam param;
    // Starts at the opposite of the expected outcome, so the check below passes only if the
    // analysis really writes its result.
    CSpectrum::EWaveResult result = CSpectrum::EWaveResult::Stored;
    ASSERT_EQ(errorLines(view.readFromWaveFile(wave, bar, 0, 1024, 0.5, 0.0, &param, 0, CRefCountVariable<bool>(false),
                                               &result)),
              Lines());
    EXPECT_TRUE(released->load());
    EXPECT_EQ(opener->findObject(CString(".progress-bar")), nullptr);
    EXPECT_EQ(result, CSpectrum::EWaveResult::Cancelled);
    EXPECT_TRUE(param.items.empty());
    wave.closeInFile();
}

TEST_F(SpectrumWaveProgressTest, AnOpenWindowFollowsTheAnalysisToTheEnd)
{
    CProgressBar* bar = openBar();
    ASSERT_NE(bar, nullptr);
    loop.pump();
    CWaveFile wave;
    ASSERT_EQ(wave.loadFile(CString(file.c_str())), 0);
    CSpectrum view;
    testsupport::CSpectrumRawParam param;
    CSpectrum::EWaveResult result = CSpectrum::EWaveResult::Cancelled;
    ASSERT_EQ(errorLines(view.readFromWaveFile(wave, bar, 0, 1024, 0.5, 0.0, &param, 0, CRefCountVariable<bool>(false),
                                               &result)),
              Lines());
    EXPECT_EQ(result, CSpectrum::EWaveResult::Stored);
    EXPECT_FALSE(bar->getReleasedFlag()->load());
    EXPECT_FALSE(bar->getIsCancelled());
    ASSERT_EQ(param.items.count(0), 1u);
    CSpectrumData data;
    ASSERT_EQ(data.loadSet(param.items[0]), 0);
    // The stored block length is the 1024 handed to readFromWaveFile above.
    EXPECT_EQ(data.blockLength, 1024);
    wave.closeInFile();
    // Nothing has released this bar yet, so the test does it, after the last look at its flags.
    bar->release();
}

} // namespace
} // namespace lumo::helperstest
