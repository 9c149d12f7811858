#pragma once
// Cohen–Sutherland clipping of one polyline segment to a box of doubles, shared by the brush and
// the one-pixel polylines. Outside means strictly beyond an edge.
namespace lumo::raster {

struct ClipBox {
    double left;
    double top;
    double right;
    double bottom;
};

// Moves the outside end points onto the box along the segment (the start first, each onto the
// first edge it lies beyond, tested left, right, top, bottom). False when the segment misses the
// box, when the box is empty, or when a coordinate is not finite.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, const ClipBox& box);

} // namespace lumo::raster
