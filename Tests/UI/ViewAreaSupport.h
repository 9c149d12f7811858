#pragma once
// What the layout tests share: a log capture, a handler that records every report, a tree of
// named areas built in a few lines, and a picture of a tree (each area's total rectangle
// outlined, its clip rectangle filled) written to the snapshot folder.
#include "CConsole.h"
#include "CViewArea.h"
#include "CViewAreaUpdateHandler.h"
#include "ErrorCodes.h"
#include "PngWriter.h"
#include "SnapshotFolder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace lumo {

inline std::ostream& operator<<(std::ostream& out, const CRectangle& r)
{
    return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

inline bool sameRect(const CRectangle& a, const CRectangle& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

namespace testsupport {

// Collects the log lines written while it lives.
class LogCapture : public CConsole {
public:
    LogCapture() : previous(CConsole::Console) { CConsole::Console = this; }
    ~LogCapture() override { CConsole::Console = previous; }
    void echo(const char* line) override { lines.emplace_back(line); }

    std::vector<std::string> lines;

private:
    CConsole* previous;
};

struct Report {
    std::string area;
    CRectangle total;
    CRectangle clip;
};

// Records every report in a log shared by the tree; can be told to fail its reports or
// measurements, and to run something while it reports or measures.
class RecordingHandler : public CViewAreaUpdateHandler {
public:
    RecordingHandler(std::vector<Report>& log, std::string name) : reports(log), areaName(std::move(name))
    {
        setViewAreaName(CString(areaName.c_str()));
    }

    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override
    {
        reports.push_back({ areaName, total, clip });
        if (onReport)
            onReport();
        if (failReports)
            return createErrorCode(0, "Tests/UI/ViewAreaSupport", 1, "", "Report refused");
        return CViewAreaUpdateHandler::handleViewAreaUpdate(total, clip);
    }

    long updateCompactSize() override
    {
        ++measurements;
        if (onMeasure)
            onMeasure();
        if (failMeasurements)
            return createErrorCode(0, "Tests/UI/ViewAreaSupport", 1, "", "Measurement refused");
        return 0;
    }

    std::vector<Report>& reports;
    std::string areaName;
    bool failReports = false;
    bool failMeasurements = false;
    int measurements = 0;
    std::function<void()> onReport;
    std::function<void()> onMeasure;
};

// A tree of named areas: "root" is made first; every other area names its parent. Areas go in
// reverse order of creation, children before their parents.
class AreaTree {
public:
    explicit AreaTree(double width = 100, double height = 100, double uiScale = 1.0, bool scrollable = false)
    {
        CViewArea& r = add("root", "", scrollable, uiScale);
        r.setSizeXManual(width);
        r.setSizeYManual(height);
    }
    ~AreaTree()
    {
        while (!order.empty())
            release(order.back());
    }
    AreaTree(const AreaTree&) = delete;
    AreaTree& operator=(const AreaTree&) = delete;

    CViewArea& add(const std::string& name, const std::string& parentName, bool scrollable = false,
        double uiScale = 1.0)
    {
        auto handler = std::make_unique<RecordingHandler>(reports, name);
        CViewArea* parentArea = parentName.empty() ? nullptr : &at(parentName);
        auto* area = new CViewArea(handler.get(), parentArea, scrollable, uiScale);
        nodes[name] = { area, std::move(handler) };
        order.push_back(name);
        return *area;
    }
    // A child with a placement and manual sizes (negative: left as it is).
    CViewArea& add(const std::string& name, const std::string& parentName, CViewArea::EPlacement placement,
        double width, double height, bool scrollable = false)
    {
        CViewArea& a = add(name, parentName, scrollable);
        a.setPlacement(placement);
        if (width >= 0)
            a.setSizeXManual(width);
        if (height >= 0)
            a.setSizeYManual(height);
        return a;
    }

    void release(const std::string& name)
    {
        auto it = nodes.find(name);
        delete it->second.area;
        nodes.erase(it);
        order.erase(std::find(order.begin(), order.end(), name));
    }

    CViewArea& at(const std::string& name) { return *nodes.at(name).area; }
    CViewArea& root() { return at("root"); }
    RecordingHandler& handler(const std::string& name) { return *nodes.at(name).handler; }
    CExpressionSystem& system() { return *root().getSystem(); }
    const std::vector<std::string>& names() const { return order; }

    // Drains and expects success.
    void drain()
    {
        const long err = root().updateDelayedOperations();
        EXPECT_EQ(err, 0) << messageOf(err);
    }
    // The reports since the last call.
    std::vector<Report> takeReports()
    {
        std::vector<Report> taken;
        taken.swap(reports);
        return taken;
    }
    std::vector<std::string> reportedAreas()
    {
        std::vector<std::string> names;
        for (const Report& r : takeReports())
            names.push_back(r.area);
        return names;
    }

private:
    struct Node {
        CViewArea* area;
        std::unique_ptr<RecordingHandler> handler;
    };
    std::vector<Report> reports;
    std::map<std::string, Node> nodes;
    std::vector<std::string> order;
};

// The tree as a picture: every area in its own colour, the clip rectangle filled light and the
// total rectangle outlined dark, on a canvas that shows 20 pixels around the root, enlarged so
// that small trees can be seen.
inline void writeAreaSnapshot(AreaTree& tree, const std::string& suite, const std::string& name)
{
    constexpr double Margin = 20;
    const CRectangle& rootRect = tree.root().getTotalRect();
    const double extent = std::max(rootRect.width, rootRect.height) + 2 * Margin;
    const double scale = std::clamp(std::floor(400 / extent), 1.0, 8.0);
    const int width = std::clamp(static_cast<int>((rootRect.width + 2 * Margin) * scale), 1, 4096);
    const int height = std::clamp(static_cast<int>((rootRect.height + 2 * Margin) * scale), 1, 4096);
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4, 255);
    // Canvas coordinates of a window coordinate, limited to the canvas.
    auto at = [&](double v, int limit) {
        return static_cast<int>(std::clamp(std::round((v + Margin) * scale), 0.0, static_cast<double>(limit)));
    };
    auto blend = [&](int x, int y, const std::uint8_t* rgb, int weight) {
        std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>((p[c] * (4 - weight) + rgb[c] * weight) / 4);
    };
    static const std::uint8_t palette[][3] = { { 40, 40, 40 }, { 220, 50, 50 }, { 50, 150, 50 }, { 50, 80, 220 },
        { 200, 140, 0 }, { 150, 50, 200 }, { 0, 160, 170 }, { 120, 90, 60 } };
    int index = 0;
    for (const std::string& n : tree.names()) {
        const CViewArea& a = tree.at(n);
        const std::uint8_t* rgb = palette[index++ % 8];
        const CRectangle& c = a.getClipRect();
        for (int y = at(c.y, height); y < at(c.y + c.height, height); ++y)
            for (int x = at(c.x, width); x < at(c.x + c.width, width); ++x)
                blend(x, y, rgb, 1);
        const CRectangle& t = a.getTotalRect();
        const int left = at(t.x, width - 1);
        const int top = at(t.y, height - 1);
        const int right = std::max(left, at(t.x + t.width, width) - 1);
        const int bottom = std::max(top, at(t.y + t.height, height) - 1);
        for (int x = left; x <= right; ++x) {
            blend(x, top, rgb, 4);
            blend(x, bottom, rgb, 4);
        }
        for (int y = top; y <= bottom; ++y) {
            blend(left, y, rgb, 4);
            blend(right, y, rgb, 4);
        }
    }
    std::string error;
    EXPECT_TRUE(writePng(snapshotPath(suite, name + ".png"), pixels.data(), width, height, width * 4,
        PngPixels::Rgbx, &error))
        << error;
}

} // namespace testsupport
} // namespace lumo
