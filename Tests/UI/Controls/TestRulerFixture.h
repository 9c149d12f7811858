#pragma once
// Rulers in the text view tests' window (300 × 200 unless a test opens it otherwise, constant-grey palette, synthetic font): a
// range object "range", a ruler docked at one edge of the window and the ruled view taking the
// rest ("full"), so that the ticks fall inside the ruler's own area as in the editor. Labels are
// made from "test:ruler-label" (compiled fixture "ruler.xml").
#include "CMinMax.h"
#include "CRuler.h"
#include "CaptionFixture.h"

#include <string>
#include <vector>

extern "C" const unsigned char lumo_test_description_ruler[];
extern "C" const size_t lumo_test_description_ruler_size;

namespace lumo::rulertest {

using testsupport::errorLines;
using testsupport::str;
using textviewtest::takeEvents;

class RulerTest : public captiontest::CaptionTest {
protected:
    void SetUp() override
    {
        CaptionTest::SetUp();
        if (HasFatalFailure())
            return;
        registerCreator(CRuler::Tag, &CRuler::create, &CRuler::registerHandlers);
        registerCreator(CMinMax::Tag, &CMinMax::create, &CMinMax::registerHandlers);
        CResourceReader::addMemoryResource(CString("ruler.xml"), lumo_test_description_ruler,
                                           static_cast<int>(lumo_test_description_ruler_size));
        const long error = ui->loadXMLData(CString("ruler.xml"), true);
        ASSERT_EQ(error, 0) << ::testing::PrintToString(errorLines(error));
    }

    void TearDown() override
    {
        CResourceReader::MemoryResList.erase(CString("ruler.xml"));
        CaptionTest::TearDown();
    }

    // The product's attributes of an equalizer ruler, with the placement given.
    static viewtest::Attrs rulerAttrs(const char* placement)
    {
        const bool sideways = std::string(placement) == "left" || std::string(placement) == "right";
        return {{"placement", placement},
                {sideways ? "height" : "width", "full"},
                {"min-max", "^range"},
                {"ruled-view", "^ruled"},
                {"label-tag", "test:ruler-label"},
                {"label-format", "%.0f"},
                {"label-size", "12.5"},
                {"label-shift", "0"},
                {"label-font-height", "14"},
                {"ruler-size", "20"},
                {"hairline-lengths", "4 5 6 8"},
                {"is-show-hairlines", "true"},
                {"is-show-labels", "true"},
                {"ruler-stepping", "0.5/1/3 1/3/6 3/6/12"},
                {"color", "Text"}};
    }

    static viewtest::Attrs with(viewtest::Attrs attrs, const viewtest::Attrs& changes)
    {
        for (const auto& change : changes) {
            bool replaced = false;
            for (auto& a : attrs)
                if (std::string(a.first) == change.first) {
                    a.second = change.second;
                    replaced = true;
                }
            if (!replaced)
                attrs.push_back(change);
        }
        return attrs;
    }

    // The range, the ruler and the ruled view, laid out; the ruler or null (lastError says why).
    CRuler* makeRuler(const viewtest::Attrs& attrs, const char* min = "-60", const char* max = "6",
                      const char* isLog = "false")
    {
        if (window == nullptr && openWindow() == nullptr)
            return nullptr;
        range = dynamic_cast<CMinMax*>(
            makeObject(window, CMinMax::Tag, "range", {{"min", min}, {"max", max}, {"is-log", isLog}, {"scale-power", "1"}}));
        EXPECT_NE(range, nullptr);
        auto* ruler = dynamic_cast<CRuler*>(makeObject(window, CRuler::Tag, "ruler", attrs));
        if (ruler == nullptr)
            return nullptr;
        ruled = dynamic_cast<CView*>(makeObject(window, CView::Tag, "ruled", {{"placement", "full"}, {"width", "full"}, {"height", "full"}}));
        EXPECT_NE(ruled, nullptr);
        layout();
        return ruler;
    }

    static std::vector<std::string> calcTitles(const CRuler* ruler)
    {
        std::vector<std::string> out;
        for (int i = 0; i < ruler->calc.labels.getCount(); ++i)
            out.push_back(str(ruler->calc.labels[i].second));
        return out;
    }

    // Titles of the label views that show (opacity 1), in view order.
    static std::vector<std::string> shownTitles(const CRuler* ruler)
    {
        std::vector<std::string> out;
        for (int i = 0; i < ruler->getLabelViewCount(); ++i) {
            CView* view = ruler->getLabelView(i);
            if (view->getOpacity() > 0.5)
                out.push_back(str(view->getStringAttribute(CString("title"))));
        }
        return out;
    }

    CMinMax* range = nullptr;
    CView* ruled = nullptr;
};

} // namespace lumo::rulertest
