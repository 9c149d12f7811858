/*
 * Works off the renderer's dirty sectors one after another until renderNextSector reports none
 * left or returns an error.
 */
#include "CWindowRendererThread.h"

#include "CWindowRenderer.h"

LUMO_SOURCE_FILE("Sources/UI/CWindowRendererThread")

namespace lumo {

CWindowRendererThread::~CWindowRendererThread() = default;

long CWindowRendererThread::performWork()
{
    for (bool more = true; more;)
        if (const long error = renderer->renderNextSector(more))
            return LUMO_ERROR_PASS(error, CString::EmptyString);
    return 0;
}

} // namespace lumo
