// Where the windows of the probed product's editor draw their texts, as the editor itself lays
// them out (bundle/DrawnTextProbe.h): each caption and each shown paragraph of a text view (list
// rows and read-outs too), its box in its window's pixels, the state it is drawn in and the name
// of its colour; and the picture of any open window, to find them in.
#pragma once

// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "bundle/DrawnTextProbe.h"
#include "bundle/ShownNamesProbe.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace dravelhost::test {

// A text the probe lists: its view, its state ("caption", "plain", "selected", "hovered" or
// "disabled"), the colour its text is drawn in, its paragraph (-1 for a caption), its box, where
// its text starts and ends laid out whole and its text (at most 80 characters, control characters
// as blanks).
struct ListedText {
    std::string path, state, colour, text;
    int index = -1;
    // Where its text starts and ends along the line laid out whole, in window pixels.
    double from = 0, to = 0;
    PixelBox box;
};

// A text as the shown-names probe lists it (ShownNamesProbe.h): its view, its paragraph (-1 for a
// caption), its line count, the edges of what is drawn and of its room, and what is drawn.
struct ShownText {
    std::string path;
    int index = -1, lines = 0;
    double left = 0, right = 0, roomLeft = 0, roomRight = 0;
    std::string drawn;
};

class DrawnTextTest : public DrawnControlTest {
protected:
    explicit DrawnTextTest(const char* prefsName) : DrawnControlTest(prefsName) { }

    // A press on the paragraph of the list view where the window in front draws it, then what
    // the gesture waits for (a second press after "wait 700" is no double-click).
    void clickParagraph(const std::string& window, const std::string& list, int index,
                        const std::string& afterwards = "frames 6")
    {
        for (const ListedText& t : listedTexts(window))
            if (t.path == list && t.index == index) {
                const std::string at = frontPoint(t.box.centreX(), t.box.centreY());
                run({"move " + at, "frames 1", "press L " + at, "release L " + at, afterwards});
                return;
            }
        FAIL() << list << " draws no paragraph " << index;
    }

    // The texts the window whose root view is at the full path shows.
    std::vector<ListedText> listedTexts(const std::string& window)
    {
        auto probe = fixtureEntry<DravelProductDrawnTextsProc>(DRAVEL_PRODUCT_DRAWN_TEXTS);
        // The main window lists a few hundred texts.
        static char text[1 << 20];
        text[0] = 0;
        EXPECT_TRUE(probe != nullptr && probe(session->instance()->editor(), window.c_str(), text, sizeof text));
        std::vector<ListedText> out;
        std::istringstream in(text);
        for (std::string row; std::getline(in, row);) {
            std::istringstream fields(row);
            ListedText t;
            std::string number;
            double box[4] = {};
            std::getline(fields, t.path, '\t');
            std::getline(fields, t.state, '\t');
            std::getline(fields, number, '\t');
            t.index = std::atoi(number.c_str());
            for (double& v : box) {
                std::getline(fields, number, '\t');
                v = std::atof(number.c_str());
            }
            std::getline(fields, t.colour, '\t');
            std::getline(fields, number, '\t');
            t.from = std::atof(number.c_str());
            std::getline(fields, number, '\t');
            t.to = std::atof(number.c_str());
            std::getline(fields, t.text);
            t.box = PixelBox{static_cast<int>(std::floor(box[0])), static_cast<int>(std::floor(box[1])),
                             static_cast<int>(std::ceil(box[0] + box[2])), static_cast<int>(std::ceil(box[1] + box[3]))};
            out.push_back(t);
        }
        return out;
    }

    // What each text of the window whose root view is at the full path draws, as laid out once
    // the window has had its first frames.
    std::vector<ShownText> shownTexts(const std::string& window)
    {
        session->advanceFrames(2);
        auto probe = fixtureEntry<DravelProductShownNamesProc>(DRAVEL_PRODUCT_SHOWN_NAMES);
        static char text[1 << 18];
        text[0] = 0;
        EXPECT_TRUE(probe != nullptr && probe(session->instance()->editor(), window.c_str(), text, sizeof text));
        std::vector<ShownText> out;
        std::istringstream in(text);
        for (std::string row; std::getline(in, row);) {
            std::istringstream fields(row);
            ShownText t;
            std::string number;
            std::getline(fields, t.path, '\t');
            std::getline(fields, number, '\t');
            t.index = std::atoi(number.c_str());
            std::getline(fields, number, '\t');
            t.lines = std::atoi(number.c_str());
            for (double* v : {&t.left, &t.right, &t.roomLeft, &t.roomRight}) {
                std::getline(fields, number, '\t');
                *v = std::atof(number.c_str());
            }
            std::getline(fields, t.drawn);
            out.push_back(t);
        }
        return out;
    }

    // The picture of the window that many places behind the front one (the host's view for the
    // main window).
    lumo::PixelSurface windowPicture(size_t behind)
    {
        const lumo::WindowSystem& system = EditorSession::windowSystem();
        if (behind + 1 >= system.orderedWindows().size())
            return picture();
        return lumo::composeView(*system.orderedWindows()[behind]->contentView());
    }
};

} // namespace dravelhost::test
