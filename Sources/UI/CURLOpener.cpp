/*
 * Opens the address held in an object's "url" attribute when the "open-url" event arrives. The
 * static handler forwards to onOpenURL, which escapes the text, converts it to UTF-8, hands it to
 * UrlLauncher and logs the outcomes that opened nothing.
 */
#include "CURLOpener.h"

#include "CConsole.h"
#include "ErrorCodes.h"
#include "UrlLauncher.h"

#include <string>

LUMO_SOURCE_FILE("Sources/UI/CURLOpener")

namespace lumo {

CObject* CURLOpener::create()
{
    return new CURLOpener;
}

void CURLOpener::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regEvent(CString("open-url"), &_onOpenURL);
}

long CURLOpener::_onOpenURL(CObject* object)
{
    if (const long error = static_cast<CURLOpener*>(object)->onOpenURL())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

// Only spaces are replaced: "a b" becomes "a%20b", while an existing "%20" is left as it is and
// not escaped twice.
CString CURLOpener::escapeURL(const CString& url)
{
    CString escaped(url);
    escaped.replace(" ", "%20");
    return escaped;
}

long CURLOpener::onOpenURL()
{
    CBuffer<unsigned char, 48, CLumoMemAllocator> utf8;
    escapeURL(getStringAttribute(CString("url"))).convertToUTF8(utf8);
    // The blob ends with the zero the encoder adds; a zero inside stays, and is refused.
    const std::size_t size = utf8.getCapacity() > 0 ? static_cast<std::size_t>(utf8.getCapacity()) - 1 : 0;
    // The length is passed explicitly because a plain C string would end at the first zero. For
    // "abc" the blob has 4 bytes and size is 3.
    const std::string address(reinterpret_cast<const char*>(utf8.getPtr()), size);
    const UrlLauncher::Result result = UrlLauncher::open(address);
    const std::string shown = UrlLauncher::printable(address);
    // Each outcome ends in a return of 0, so a page that couldn't be opened shows up in the
    // console but doesn't fail the event.
    switch (result.outcome) {
    case UrlLauncher::Outcome::Started:
    case UrlLauncher::Outcome::HandedOver:
        break;
    case UrlLauncher::Outcome::Off:
        CConsole::log(getFullName(), "Opening web pages is off (%s=off): %s", UrlLauncher::ProgramVariable,
                      shown.c_str());
        break;
    case UrlLauncher::Outcome::Refused:
        CConsole::log(getFullName(), "Not an http or https address, not opened: '%s'", shown.c_str());
        break;
    case UrlLauncher::Outcome::SpawnFailed:
        CConsole::log(getFullName(), "Unable to start %s for %s: %s", result.program.c_str(), shown.c_str(),
                      result.reason.c_str());
        break;
    }
    return 0;
}

} // namespace lumo
