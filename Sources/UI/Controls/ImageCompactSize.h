#pragma once
// The compact size of a view that is as large as one of its images: "compact-width" and
// "compact-height" set to the first layer of the image (an index in the view's range) as drawn,
// divided by the layout's UI scale, so that a "compact" layout wraps the image. An absent image
// gives 0 × 0. Returns the error of the first attribute that cannot be set.
namespace lumo {

class CView;

long setCompactSizeFromImage(CView& view, int index);

} // namespace lumo
