#pragma once
// A render job: draws dirty sectors of one window renderer on a pooled worker thread until none
// is left. Owns nothing; the thread that runs it owns it while attached.
#include "CWorkerThread.h"

namespace lumo {

class CWindowRenderer;

class CWindowRendererThread : public CWorkerThread {
public:
    explicit CWindowRendererThread(CWindowRenderer* renderer) : renderer(renderer) {}
    ~CWindowRendererThread() override;

    long performWork() override;

    CWindowRenderer* getRenderer() const { return renderer; }

private:
    CWindowRenderer* renderer = nullptr;
};

} // namespace lumo
