#include "RecordingViewContainer.h"

#include <cmath>
#include <cstdio>

namespace dravelhost {

using namespace lumo;

void* RecordingViewContainer::GetViewContainerPtr()
{
    log.add("View.GetViewContainerPtr()");
    return nativeView();
}

HostResult RecordingViewContainer::SetViewSize(const HostPoint& size)
{
    char line[96];
    std::snprintf(line, sizeof line, "View.SetViewSize(%g, %g)", static_cast<double>(size.horizontal),
                  static_cast<double>(size.vertical));
    log.add(line);
    if (!std::isfinite(size.horizontal) || !std::isfinite(size.vertical) || size.horizontal < 0.0f ||
        size.vertical < 0.0f)
        return HostResults::BadArgument;
    viewSize = size;
    return HostResults::Ok;
}

} // namespace dravelhost
