#pragma once
// The URL opener ("ui:url-opener"): an invisible object whose "open-url" hands the web page named
// by its "url" to the desktop's handler (Platform's UrlLauncher). Blanks in the address become
// "%20"; the text goes out as UTF-8, whole. The launcher opens only http and https addresses, so
// an address from data can run nothing; what it refuses, and an opener switched off, is logged in
// one line naming the address. Nothing waits for the page: "open-url" returns at once.
//
// UI thread.
#include "CObject.h"

namespace lumo {

class CURLOpener : public CObject {
public:
    static constexpr const char* Tag = "ui:url-opener";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onOpenURL(CObject* object);

    // Always 0: whether a page opens is the desktop's affair, and is logged when it does not.
    virtual long onOpenURL();

    // The address as it goes to the launcher: "url" with every blank replaced by "%20".
    static CString escapeURL(const CString& url);
};

} // namespace lumo
