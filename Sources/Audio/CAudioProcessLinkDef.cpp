/*
 * Turns the text attributes of a link into names, port numbers and state ids. After the base's
 * init, "src" and "dst" go through splitEnd, which only parses; init checks the results itself, so
 * a bad port and a bad name get different messages. The state ids come last, and a bad entry is an
 * error for the link's own state but not for the bypass list.
 */
#include "CAudioProcessLinkDef.h"

#include "CStructArray.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioProcessLinkDef")

namespace lumo {

CObject* CAudioProcessLinkDef::create()
{
    return new CAudioProcessLinkDef;
}

void CAudioProcessLinkDef::splitEnd(const CString& text, CString& name, int& port)
{
    // "eq/1" gives the name "eq" and port 1, plain "eq" gives port 0, and "/1" leaves an empty
    // name for init to reject.
    const int slash = text.findChar('/');
    if (slash < 0) {
        name = text;
        port = 0;
        return;
    }
    name = text.substr(0, slash);
    port = text.substr(slash + 1).getInt(-1);
}

long CAudioProcessLinkDef::init()
{
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    const CString& src = getStringAttribute("src");
    if (src.isEmpty())
        return LUMO_ERROR(0, getFullName(), "@lumostr_CAudioProcessLinkDef_init_NoSrc No 'src' attribute defined.");
    const CString& dst = getStringAttribute("dst");
    if (dst.isEmpty())
        return LUMO_ERROR(0, getFullName(), "@lumostr_CAudioProcessLinkDef_init_NoDst No 'dst' attribute defined.");

    splitEnd(src, srcName, srcPort);
    // This also catches a negative number written in the text, such as "eq/-2".
    if (srcPort < 0)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioProcessLinkDef_init_SrcPortError Invalid port in the 'src' attribute value '%1' specified.", src);
    if (srcName.isEmpty())
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioProcessLinkDef_init_SrcNameError Invalid process in the 'src' attribute value '%1' specified.", src);
    splitEnd(dst, dstName, dstPort);
    if (dstPort < 0)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioProcessLinkDef_init_DstPortError Invalid port in the 'dst' attribute value '%1' specified.", dst);
    if (dstName.isEmpty())
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioProcessLinkDef_init_DstNameError Invalid process in the 'dst' attribute value '%1' specified.", dst);

    // Text that is not a number reads as -1, the group that is always in force; "-2" is rejected.
    const CString& state = getStringAttribute("state-id");
    stateId = state.getInt(-1);
    if (stateId < -1)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioProcessLinkDef_init_StateError Invalid state identifier '%1' specified.", state);

    CStructArray<CString, 32> ids;
    getStringAttribute("bypass-state-id").split(ids, ' ', true, true);
    // Entries that are negative or not numbers are skipped without an error: "1 x -3 4" leaves 1
    // and 4.
    for (int i = 0; i < ids.getCount(); ++i) {
        bool ok = false;
        const int id = ids[i].getInt(0, &ok);
        if (ok && id >= 0)
            bypassStateIds.add(id);
    }
    return 0;
}

} // namespace lumo
