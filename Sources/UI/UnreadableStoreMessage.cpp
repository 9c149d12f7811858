#include "UnreadableStoreMessage.h"

#include "CAppDataGlobal.h"
#include "CAppDataGroup.h"
#include "CAppDataLocal.h"
#include "CPresetManager.h"
#include "DamagedStoreMessage.h"
#include "ShownName.h"

#include <vector>

namespace lumo::unreadablestore {

namespace {

// The stores an editor reads, each with its own folder.
CAppData* const Stores[] = {&AppDataLocal, &AppDataGlobal, &AppDataGroup};

// What the file of a key holds, as the sentence about it begins.
CString holderOf(const CString& key)
{
    if (key == CPresetManager::SelectionKey)
        return "The bank and preset the preset manager showed last";
    if (key.find("uicolor-presets") >= 0)
        return "Your colour schemes";
    if (key.find("presets") >= 0 || key.find("banks") >= 0)
        return "The stored presets";
    if (key == "uicolor-palette")
        return "The colour scheme kept for the editor";
    if (key == "uicolor-name")
        return "The name of the colour scheme kept for the editor";
    if (key == "default-preset")
        return "The preset a new instance starts from (Set as Default)";
    if (key == "ui-palette-cache")
        return "The colour ramps cached for the editor";
    return "A stored setting";
}

// The lists of presets and banks and the editor's colours name their damaged files in windows of
// their own, with what the list or editor shows in their place.
bool isToldByItsReader(const CString& key)
{
    return key.find("presets") >= 0 || key.find("banks") >= 0 || key == "uicolor-palette";
}

} // namespace

bool isWaiting()
{
    for (CAppData* store : Stores)
        if (store->hasUntoldUnreadable() || store->hasUntoldSetAside(isToldByItsReader))
            return true;
    return false;
}

CString takeMessage()
{
    std::vector<CAppData::CUnreadableNotice> notices, damaged;
    for (CAppData* store : Stores) {
        store->takeUnreadableNotices(notices);
        store->takeSetAsideNotices(damaged, isToldByItsReader);
    }
    if (notices.empty() && damaged.empty())
        return CString();
    CString text;
    for (const CAppData::CUnreadableNotice& notice : notices) {
        text += holderOf(notice.key) + " could not be read, as " + shownname::inMessage(notice.why) + ":\n" +
                shownname::inMessage(notice.file) + "\n";
    }
    if (!notices.empty())
        text += notices.size() == 1 ? "It is left as it is, and no change is kept in it until it can be read."
                                    : "Each is left as it is, and no change is kept in them until they can be read.";
    // A damaged file was set aside whole and its default stands in its place until it is changed.
    for (const CAppData::CUnreadableNotice& notice : damaged) {
        if (!text.isEmpty())
            text += "\n";
        text += holderOf(notice.key) + " was damaged, and its default is used. The damaged file was kept as:\n" +
                shownname::inMessage(notice.file);
    }
    return text;
}

} // namespace lumo::unreadablestore
