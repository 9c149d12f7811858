// A seeded run of random input over the product's equalizer surface: presses, moves, releases,
// double clicks and wheel turns of either button with any modifiers, mostly over the curves,
// sometimes off the surface or out of the editor. Whenever no button is held, and at the end,
// every band is finite and inside its parameter's range, the band count is the product's five
// (it has no gesture that adds or removes a band), no sweep runs and the state holds no value of
// a temporary band.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "SurfaceEditorTest.h"

#include "SanitizedBuild.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

constexpr unsigned RandomRunSeed = 0x5eed99u;
constexpr int RandomRunCheckEvery = 150;
// Under the sanitizers a frame costs twenty times as much: they run the same inputs' first
// quarter, which is there for what they find in memory, not for more gestures.
constexpr int RandomRunEvents = lumo::testsupport::SanitizedBuild ? 600 : 2400;

struct BandRange {
    const char* what;
    double min, max;
    bool whole; // a type number
};
// The parameters' own ranges; the gain is stored as a factor of -15 to +15 dB.
const BandRange RandomRunRanges[] = {
    {"mode", 0.0, 10.0, true},
    {"prevmode", 0.0, 10.0, true},
    {"freq", 20.0, 16000.0, false},
    {"gain", std::pow(10.0, -15.0 / 20.0), std::pow(10.0, 15.0 / 20.0), false},
    {"bw", 0.01, 7.0, false},
};

class EditorSurfaceRandomRun : public SurfaceEditorTest {
protected:
    EditorSurfaceRandomRun() : SurfaceEditorTest("dravel-surface-random-run") { }

    // A point over the curves (a little beyond their edges too), off the spectrum button.
    std::string curvesPoint()
    {
        const Box& c = mainwindow::EqCurves;
        const Box& button = mainwindow::SpectrumSettingsButton;
        for (;;) {
            const double x = std::uniform_real_distribution<double>(c.left - 8.0, c.left + c.width + 8.0)(random);
            const double y = std::uniform_real_distribution<double>(c.top - 8.0, c.top + c.height + 8.0)(random);
            if (!(x >= button.left - 2 && x < button.left + button.width + 2 && y >= button.top - 2 &&
                  y < button.top + button.height + 2))
                return at(std::round(x * 2.0) / 2.0, std::round(y * 2.0) / 2.0);
        }
    }
    // Where a move or a release goes: mostly the curves, else anywhere in the window or far out.
    std::string anyPoint()
    {
        const double r = chance();
        if (r < 0.8)
            return curvesPoint();
        if (r < 0.93)
            return at(std::round(std::uniform_real_distribution<double>(0.0, 480.0)(random)),
                      std::round(std::uniform_real_distribution<double>(0.0, 300.0)(random)));
        return at(std::round(std::uniform_real_distribution<double>(-300.0, 800.0)(random)),
                  std::round(std::uniform_real_distribution<double>(-300.0, 900.0)(random)));
    }
    std::string modifiers()
    {
        std::string mods;
        for (const char* key : {"shift", "cmd", "alt"})
            if (chance() < 0.18)
                mods += std::string(" ") + key;
        if (chance() < 0.04)
            mods += " ctrl";
        return mods;
    }
    double chance() { return std::uniform_real_distribution<double>(0.0, 1.0)(random); }

    // The next few lines of the run; held: the button held, 0 for none.
    void next(Lines& lines, char& held)
    {
        const double r = chance();
        if (held != 0) {
            if (r < 0.25) {
                lines.push_back(std::string("release ") + held + " " + anyPoint() + modifiers());
                held = 0;
            } else if (r < 0.9) {
                lines.push_back("move " + anyPoint() + modifiers());
            } else if (r < 0.95) {
                lines.push_back("wheel " + std::to_string(chance() < 0.5 ? -1 : 1) + " " + anyPoint() + modifiers());
            } else {
                lines.push_back("frames 1");
            }
            return;
        }
        if (r < 0.45) {
            lines.push_back("move " + anyPoint() + modifiers());
        } else if (r < 0.62) {
            const std::string mods = modifiers();
            const std::string p = curvesPoint();
            lines.insert(lines.end(), {"move " + p + mods, "press L " + p + mods});
            held = 'L';
        } else if (r < 0.68) {
            const std::string p = curvesPoint();
            lines.insert(lines.end(), {"move " + p, "press R " + p + modifiers()});
            held = 'R';
        } else if (r < 0.74) {
            const std::string mods = modifiers();
            const std::string p = curvesPoint();
            lines.insert(lines.end(), {"move " + p + mods, "press L " + p + mods, "release L " + p + mods,
                                       "press L " + p + " 2" + mods, "release L " + p + mods});
        } else if (r < 0.84) {
            lines.push_back("wheel " + std::to_string(chance() < 0.5 ? -1 : 1) + " " + curvesPoint() + modifiers());
        } else if (r < 0.97) {
            lines.push_back("frames 1");
        } else {
            lines.push_back("wait 120");
        }
    }

    void checkBands(int done)
    {
        SCOPED_TRACE(::testing::Message() << "after " << done << " inputs");
        EXPECT_EQ(group(0).sweeping, 0);
        EXPECT_EQ(band(0).isButtonDown, 0);
        EXPECT_EQ(engine("band-count", 0), 5.0);
        EXPECT_EQ(band(0).pointCount, 5);
        for (const BandRange& range : RandomRunRanges) {
            for (int index = 0; index < 5; ++index) {
                const double v = engine(range.what, index);
                EXPECT_TRUE(std::isfinite(v)) << range.what << " " << index;
                EXPECT_GE(v, range.min - 1e-9) << range.what << " " << index;
                EXPECT_LE(v, range.max + 1e-9) << range.what << " " << index;
                if (range.whole) {
                    EXPECT_EQ(v, std::round(v)) << range.what << " " << index;
                }
            }
            // Nothing is stored for a sixth band: a temporary band leaves no value behind.
            EXPECT_LE(engineCount(range.what), 5) << range.what;
        }
    }

    int engineCount(const char* what)
    {
        auto probe = fixtureEntry<DravelSurfaceEngineCountProc>(DRAVEL_SURFACE_ENGINE_COUNT);
        return probe != nullptr ? probe(session->instance()->parameters(), what, 0) : -1;
    }

    std::mt19937 random{RandomRunSeed};
};

TEST_F(EditorSurfaceRandomRun, BandsStayInsideTheirRangesAndNoTemporaryBandStays)
{
    char held = 0;
    int done = 0;
    while (done < RandomRunEvents) {
        Lines lines;
        while (static_cast<int>(lines.size()) < RandomRunCheckEvery || held != 0)
            next(lines, held);
        run(lines);
        ASSERT_FALSE(HasFatalFailure());
        done += static_cast<int>(lines.size());
        // Past the unhold time, with the pointer at rest, before the bands are read.
        run({"move " + restPoint(), "frames 1"});
        session->advanceMs(300);
        session->advanceFrames(1);
        checkBands(done);
        if (HasFailure())
            return;
    }
    // A popup the run left open goes with a click on the rest point.
    run({"press L " + restPoint(), "release L " + restPoint(), "frames 2"});
    restAndSettle();
    checkBands(done);
}

} // namespace
} // namespace dravelhost::test
