#pragma once
// Knobs on the real engine side: the gesture fixture (gain over the groups Main, Aux and Side,
// three elements 0..10; the group list "ui.groups") with knob groups made from the run-time
// template of data/knobs.xml, as the product writes them, in a root view of their own with
// constant-ramp colours ("Knob" 10, its "Indicator" slot "KnobIndicator" 20, the swatch's
// "Custom2" 30) and a test knob
// image set of 85 frames: frame k's layer 0 fills the columns 0..k/4 (slot 0), its layer 1 the
// bottom row (slot 1) and its layer 2 the top row (slot 2), so that the frame drawn and each
// layer's colour show in the pixels; after them a 6 × 4 label background ("LabelBG").
#include "CFrame.h"
#include "CKnob.h"
#include "CKnobLabels.h"
#include "CColorSwatch.h"
#include "CSector.h"
#include "CViewState.h"
#include "GestureFixture.h"
#include "ViewImageSupport.h"

#include <memory>
#include <string>

extern "C" const unsigned char lumo_test_description_knobs[];
extern "C" const size_t lumo_test_description_knobs_size;

namespace lumo::knobtest {

using namespace gesturetest;

class KnobTest : public GestureTest {
protected:
    static constexpr int FrameCount = 85;
    static constexpr int FrameWidth = 24;
    static constexpr int FrameHeight = 8;
    static constexpr unsigned char KnobGrey = 10;
    static constexpr unsigned char IndicatorGrey = 20;
    static constexpr unsigned char SwatchGrey = 30;

    void SetUp() override
    {
        GestureTest::SetUp();
        if (HasFatalFailure())
            return;
        reg(CKnob::Tag, &CKnob::create, &CKnob::registerHandlers);
        reg(CKnobLabels::Tag, &CKnobLabels::create, &CKnobLabels::registerHandlers);
        reg("ui:frame", &CFrame::create, &CView::registerHandlers);
        reg("ui:knob-multichange-item", &CView::create, &CView::registerHandlers);
        reg(CViewState::Tag, &CViewState::create, &CObject::registerHandlers);
        reg(CColorSwatch::Tag, &CColorSwatch::create, &CObject::registerHandlers);
        reg("core:object", &CObject::create, &CObject::registerHandlers);
        reg("imageset", &CImageSetObject::create, &CImageSetObject::registerHandlers);
        CResourceReader::addMemoryResource(CString("knobs.xml"), lumo_test_description_knobs,
                                           static_cast<int>(lumo_test_description_knobs_size));
        ASSERT_EQ(firstLine(ui->loadXMLData(CString("knobs.xml"), true)), "");
        graphics = std::make_unique<viewtest::SharedGraphics>(CObject::SharedObject.get());
        CImageSet set;
        for (int k = 0; k < FrameCount; ++k) {
            CImage& image = *set.createImage(k);
            viewtest::addLayer(image, 0, FrameWidth, FrameHeight, {{0, k / 4 + 1}});
            viewtest::addLayer(image, 1, FrameWidth, FrameHeight, {{FrameHeight - 1, FrameHeight}}, true);
            viewtest::addLayer(image, 2, FrameWidth, FrameHeight, {{0, 1}}, true);
        }
        set.setRange(CString(""), 0, FrameCount - 1);
        viewtest::addLayer(*set.createImage(FrameCount), 0, 6, 4);
        set.setRange(CString("Short"), 10, 12);
        set.setRange(CString("LabelBG"), FrameCount, FrameCount);
        graphics->addImageSet("knob", set);
        graphics->addPalette("knob-colors", viewtest::paletteBytes({{"Default", 5}, {"Knob", KnobGrey},
                                                                    {"KnobIndicator", IndicatorGrey},
                                                                    {"Custom2", SwatchGrey},
                                                                    {"Disabled", 3}, {"DisabledText", 4}}));
        CObject* swatch = nullptr;
        ASSERT_EQ(firstLine(ui->createChild(swatch, CString("test:knob-swatch"), CString("swatch"), true, nullptr, nullptr)), "");
        knobs = dynamic_cast<CView*>(addInitialised(ui, CView::Tag, "knobs",
                                                    {{"is-root-view", "true"}, {"palette", "knob-colors"},
                                                     {"width", "400"}, {"height", "300"}}));
        ASSERT_NE(knobs, nullptr);
        console.take();
    }

    void TearDown() override
    {
        GestureTest::TearDown();
        graphics.reset();
        CResourceReader::MemoryResList.erase(CString("knobs.xml"));
    }

    // A knob group at (left, top) in the knobs' root, with the group attributes given (element,
    // linked-knob, is-link-inversed, inner-radius, outer-radius), laid out; its knob. They are
    // creation attributes, so that they replace the template's.
    CKnob* knob(const char* name, int left, int top, std::vector<std::pair<const char*, const char*>> attrs = {})
    {
        CObject::CAttributeMap map;
        const std::string border = "L" + std::to_string(left) + " T" + std::to_string(top);
        map[CString("outer-border")] = CString(border.c_str());
        for (const auto& [key, value] : attrs)
            map[CString(key)] = CString(value);
        CView* group = nullptr;
        const long error = knobs->createChild(group, CString("test:knob-group"), CString(name), true, &map, nullptr);
        EXPECT_EQ(firstLine(error), "") << name;
        if (group == nullptr)
            return nullptr;
        EXPECT_EQ(firstLine(knobs->updateDelayedOperations()), "");
        return dynamic_cast<CKnob*>(group->findObject(CString(".knob-base")));
    }

    // An event's parameters: the position in the knob's pixels and the flags given.
    static CObject::CAttributeMap event(double x, double y, std::vector<std::pair<const char*, int>> flags = {})
    {
        CObject::CAttributeMap params;
        params[CString("x")] = x;
        params[CString("y")] = y;
        for (const auto& [name, value] : flags)
            params[CString(name)] = value;
        return params;
    }

    // A press at the knob's centre, a vertical move of dy pixels (up negative) and no release;
    // flags go with both events.
    void pressAndMove(CKnob* k, double dy, std::vector<std::pair<const char*, int>> flags = {}, bool right = false)
    {
        const double x = k->getCenterX(), y = k->getCenterY();
        pointerAt(100.0, 300.0);
        CObject::CAttributeMap down = event(x, y, flags);
        ASSERT_EQ(firstLine(right ? k->onMousePressR(down) : k->onMousePress(down)), "");
        pointerAt(100.0, 300.0 + dy);
        flags.emplace_back("button", right ? 'R' : 'L');
        CObject::CAttributeMap move = event(x, y + dy, flags);
        ASSERT_EQ(firstLine(k->onMouseMove(move)), "");
    }

    void releaseKnob(CKnob* k, bool right = false)
    {
        CObject::CAttributeMap up = event(k->getCenterX(), k->getCenterY());
        ASSERT_EQ(firstLine(right ? k->onMouseReleaseR(up) : k->onMouseRelease(up)), "");
    }

    // The normalised gain of an element in a group as the handle reads it.
    double value(int element, int group = -1) { return param->getAutomationValue(element, group)[0]; }

    void setGain(int group, std::vector<double> reals)
    {
        for (size_t i = 0; i < reals.size(); ++i)
            gainBridge->setRealValue(group, static_cast<int>(i), CSubDouble(reals[i]));
        drain();
    }

    // The knob drawn into a fresh sector after the frame's preparation.
    std::unique_ptr<CSector> drawn(CKnob* k)
    {
        auto sector = viewtest::makeSector(0, 0);
        EXPECT_TRUE(k->getIsPrepareDraw(++frame));
        k->drawAll(*sector);
        return sector;
    }

    std::unique_ptr<viewtest::SharedGraphics> graphics;
    CView* knobs = nullptr;
    int frame = 0;
};

} // namespace lumo::knobtest
