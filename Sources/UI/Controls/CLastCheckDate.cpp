#include "CLastCheckDate.h"

#include "CAppDataLocal.h"
#include "CConsole.h"
#include "CStructArray.h"
#include "CURLOpener.h"
#include "ErrorCodes.h"
#include "WallClock.h"

#include <string>

LUMO_SOURCE_FILE("Sources/UI/Controls/CLastCheckDate")

namespace lumo {

namespace {

// Decimal digits only, after an optional '-': the framework's integer reader would also take
// "#", "$" and "0x" as hexadecimal.
int readDecimal(const CString& text)
{
    const int length = text.getLength();
    int i = length > 0 && text[0] == '-' ? 1 : 0;
    if (i == length || length - i > 9)
        return 0;
    int value = 0;
    for (; i < length; ++i) {
        const int c = text[i];
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return text[0] == '-' ? -value : value;
}

} // namespace

CObject* CLastCheckDate::create()
{
    return new CLastCheckDate;
}

void CLastCheckDate::registerHandlers(CObjectHandlers& handlers)
{
    CTextView::registerHandlers(handlers);
    handlers.regEvent(CString("check"), &_onCheck);
}

long CLastCheckDate::_onCheck(CObject* object)
{
    if (const long error = static_cast<CLastCheckDate*>(object)->onCheck())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CLastCheckDate::CLastCheckDate() = default;

CLastCheckDate::~CLastCheckDate()
{
    urlOpener.reset();
}

long CLastCheckDate::initChilds()
{
    if (const long error = CTextView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    urlOpener.bindRequired(this, CString(".url-opener"), CString(), this, CString());
    titleTemplate = getStringAttribute(CString("title"));
    // No block, a damaged one and one without a readable string all give the empty date.
    lastCheckDate = AppDataLocal.getString(CString(StoreKey), CString());
    if (const long error = updateTitle())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CLastCheckDate::updateTitle()
{
    CString title;
    if (!lastCheckDate.isEmpty()) {
        static const CString Placeholder("%date%");
        title = titleTemplate;
        for (int at = title.find(Placeholder); at >= 0;
             at = title.find(Placeholder, at + lastCheckDate.getLength()))
            title.replace(at, Placeholder.getLength(), lastCheckDate);
    }
    if (const long error = setAttribute(CString("title"), title, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

bool CLastCheckDate::dateFromClockText(const CString& text, CString& date)
{
    CStructArray<CString> pieces;
    text.split(pieces, ' ', true, true);
    if (pieces.getCount() != 5)
        return false;
    date = pieces[1];
    date += " ";
    date += CString::itos(readDecimal(pieces[2]));
    date += ", ";
    date += pieces[4].trim();
    return true;
}

long CLastCheckDate::onCheck()
{
    // The reference logs a missing opener itself; then no page opens, and the date still counts.
    if (CURLOpener* opener = urlOpener.operator->()) {
        CAttributeMap params;
        opener->runEventBridged(getFullName(), CString("open-url"), params);
    }
    CString date;
    if (dateFromClockText(CString(WallClock::text().c_str()), date)) {
        lastCheckDate = date;
        // A record of when the page was last opened, not the user's work: a refused write is
        // logged, and the title shows today's check for as long as the editor stays open.
        if (!AppDataLocal.setString(CString(StoreKey), lastCheckDate, this))
            CConsole::log(getFullName(), "The date of the last check was not stored.");
    }
    if (const long error = updateTitle())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
