#include "CTextView.h"

LUMO_SOURCE_FILE("Sources/UI/CTextView")

namespace lumo {

CObject* CTextView::create()
{
    return new CTextView;
}

void CTextView::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
}

CTextView::CTextView() = default;

CTextView::~CTextView() = default;

} // namespace lumo
