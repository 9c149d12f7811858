/*
 * Copies the text attributes of the children of ".plugins" into an array at set-up, then keeps an
 * index into that array and writes the entry under it to the view's own attributes. Both events
 * arrive at a static handler, which casts the object back and calls its virtual method. Set-up and
 * both steps end in selectNextPlugin, which moves the index and publishes the entry. Errors travel
 * up as return codes.
 */
#include "CPluginInfoList.h"

#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CPluginInfoList")

namespace lumo {

CObject* CPluginInfoList::create()
{
    return new CPluginInfoList;
}

void CPluginInfoList::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    handlers.regEvent(CString("sel-next"), &_onSelNext);
    handlers.regEvent(CString("sel-prev"), &_onSelPrev);
}

long CPluginInfoList::_onSelNext(CObject* object)
{
    if (const long error = static_cast<CPluginInfoList*>(object)->onSelNext())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CPluginInfoList::_onSelPrev(CObject* object)
{
    if (const long error = static_cast<CPluginInfoList*>(object)->onSelPrev())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CPluginInfoList::initChilds()
{
    if (const long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    cptr<CObject*> plugins;
    if (const long error = findObjectChecked(plugins, CString(".plugins")))
        return LUMO_ERROR_PASS(error, getFullName());
    // Set-up that runs again starts from an empty array, so entries are not doubled.
    entries.clear();
    const CChildArray& children = plugins->getChilds();
    for (int i = 0; i < children.getCount(); ++i) {
        CObject* child = children[i];
        CPluginInfoStruct& entry = entries.add();
        entry.text = child->getStringAttribute(CString("text"));
        entry.title = child->getStringAttribute(CString("title"));
        entry.url = child->getStringAttribute(CString("url"));
    }
    if (entries.isEmpty())
        return LUMO_ERROR(0, getFullName(), "@lumostr_CPluginInfoList_initChilds_NoPlugins No plugins on the plugin info list.");
    // Starting at -1, the step of 1 lands on index 0, so the first entry is published the same way
    // as a later step.
    currentIndex = -1;
    if (const long error = selectNextPlugin(1))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CPluginInfoList::onSelNext()
{
    if (const long error = selectNextPlugin(1))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CPluginInfoList::onSelPrev()
{
    if (const long error = selectNextPlugin(-1))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CPluginInfoList::selectNextPlugin(int step)
{
    // An empty list has no entry to read.
    const int count = entries.getCount();
    if (count == 0)
        return 0;
    // Passing an end jumps to the opposite end and drops any remainder: with 3 entries, 0 - 1
    // gives 2 and 2 + 1 gives 0, but 1 + 4 also gives 0.
    currentIndex += step;
    if (currentIndex < 0)
        currentIndex = count - 1;
    else if (currentIndex >= count)
        currentIndex = 0;
    const CPluginInfoStruct& entry = entries[currentIndex];
    // The index has already moved here, so an error leaves it on the new entry with some
    // attributes still showing the old one.
    if (const long error = setAttribute(CString("current-text"), entry.text, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("current-title"), entry.title, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("current-url"), entry.url, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
