/*
 * Sets up curve parameters and a surface bound to them, then reads and writes the curve through
 * that surface's layer. SetUp defines the two parameters and makes their bridges, but no surface;
 * a test calls make() next, and only then may it use s, points() or setPoints(). The layer's
 * children find the bridges by name, so the names in SetUp and make() must agree.
 */
#pragma once
// The surface in simple x-y mode over one curve layer: a two-value parameter holding the points
// (automation x, y; three at first: (0, 0.5), (0.5, 0.9), (1, 0.5)) and the freeform flag, both
// stored so that their changes make undo steps. The product's surface does not use this mode; the
// curve gestures are tested on it.
#include "TestControlSurfaceFixture.h"
#include "TestControlSurfaceUndoHistory.h"

#include <utility>
#include <vector>

namespace lumo::cstest {

class ControlSurfaceCurveTest : public ControlSurfaceTest {
protected:
    void SetUp() override
    {
        ControlSurfaceTest::SetUp();
        if (HasFatalFailure())
            return;
        surfaceUndoStorable({{&bandCountInfo, "Band count"}, {&modeInfo5, "Band type"}, {&freqInfo, "Band frequency"},
                             {&gainInfo5, "Band gain"}, {&bwInfo, "Band width"}, {&prevModeInfo, "Band previous type"}});
        swatchColors({{0, "CSPointOff"}, {1, "CSPoint"}});
        // The engine's shared object takes this place while the curve parameters are defined and
        // their bridges made. The filter's is put back afterwards, so the tests run with that one.
        CObject::SharedObject.detach();
        CObject::SharedObject = engineShared;
        // In the default text commas part the points and a space parts x from y; the 2 matches the
        // two values of each point.
        describe(freeformXYInfo, 2, 0, 0.0, 1.0, "0 0.5,0.5 0.9,1 0.5");
        describe(freeformFlagInfo, 1, 0, 0.0, 1.0, "0");
        surfaceUndoStorable({{&freeformXYInfo, "Curve"}, {&freeformFlagInfo, "Freeform"}});
        defined(FreeformXY, freeformXYInfo);
        defined(FreeformFlag, freeformFlagInfo);
        xyBridge = bridge("eq-curve-bridge", FreeformXY);
        flagBridge = bridge("eq-freeform-bridge", FreeformFlag);
        CObject::SharedObject.detach();
        CObject::SharedObject = filterShared;
        // Checked only after the filter's shared object is back, so a failure here does not leave
        // the engine's in its place.
        ASSERT_NE(xyBridge, nullptr);
        ASSERT_NE(flagBridge, nullptr);
    }

    // Extra layer attributes can be passed in, and withFlag set to false builds a layer without
    // the freeform parameter. A failed assertion returns only from make(), so s may still be null
    // in the test.
    void make(const AttrList& layerMore = {}, bool withFlag = true)
    {
        s = makeSurface({{"is-simple-xy-param-mode", "true"}}, [&](CObject* surface) {
            CObject* layer = plainChild(surface, CControlSurfaceLayer::Tag, "curve", productLayerAttrs(layerMore));
            plainChild(layer, CUIParam::Tag, "ui-param-xy", {{"bridge", "ui.eq-curve-bridge"}, {"element", "0"}});
            if (withFlag)
                plainChild(layer, CUIParam::Tag, "ui-param-freeform-drawing",
                           {{"bridge", "ui.eq-freeform-bridge"}, {"element", "0"}});
        });
        ASSERT_NE(s, nullptr);
        settle();
    }

    // The layer's points as the engine holds them.
    std::vector<std::pair<double, double>> points()
    {
        std::vector<std::pair<double, double>> out;
        CUIParam* xy = layer0().paramXY;
        // The element count is read from the parameter on each call, so points added or removed by
        // a gesture show up.
        for (int i = 0; i < xy->getElementCount(-1); ++i) {
            const CSubDouble v = xy->getAutomationValue(i, -1);
            out.emplace_back(v[0], v[1]);
        }
        return out;
    }
    void setPoints(const std::vector<std::pair<double, double>>& values)
    {
        std::vector<CSubDouble> list;
        for (const auto& [x, y] : values) {
            CSubDouble v;
            v[0] = x;
            v[1] = y;
            list.push_back(v);
        }
        // Writes from element 0 on, and a result of 0 means success. The settle() after it lets a
        // test read the new points straight away.
        ASSERT_EQ(layer0().paramXY->setAutomationValues(0, static_cast<int>(list.size()), list.data(), true, -1), 0);
        settle();
    }

    static constexpr const char* FreeformXY = "plugin.modMain.eq-params.curve";
    static constexpr const char* FreeformFlag = "plugin.modMain.eq-params.freeform";
    CAudioParamInfo freeformXYInfo, freeformFlagInfo;
    CParamBridge *xyBridge = nullptr, *flagBridge = nullptr;
    // Null until make() has run.
    CSurfaceUnderTest* s = nullptr;
};

} // namespace lumo::cstest
