/*
 * Turns user actions into writes to parameter handles and lets the display follow those handles. A
 * step, a pick from the list and a loaded file all end in setCabIndex(), which leaves
 * currentImpulseId alone; the id moves when handleUIParam() or handleUIParamActivity() reads the
 * handle back, and updateDropdownButton() then shows it. Loading a file takes two events, one that
 * opens the dialog and one that brings back its result. The file set is borrowed from the object
 * found in init() and must stay alive as long as the selector uses it.
 */
#include "CCabSelector.h"

#include "CFileDialog.h"
#include "CFileSetObject.h"
#include "CTextView.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CCabSelector")

namespace lumo {

namespace {

// A missing parameter comes back as an empty string, so callers need a single isEmpty() test for
// both "absent" and "empty".
CString paramText(CObject::CAttributeMap& params, const char* name)
{
    CString text;
    if (const CAttribute* value = CObject::valueOf(params, CString(name)))
        value->getStringConst(text, CString());
    return text;
}

} // namespace

CObject* CCabSelector::create()
{
    return new CCabSelector;
}

void CCabSelector::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    handlers.regEvent(CString("load-impulse"), &_onLoadImpulse);
    handlers.regEvent(CString("next-impulse"), &_onNextImpulse);
    handlers.regEvent(CString("perform-load-impulse"), &_onPerformLoadImpulse);
    handlers.regEvent(CString("prev-impulse"), &_onPrevImpulse);
    handlers.regEvent(CString("select-impulse"), &_onSelectImpulse);
}

long CCabSelector::_onLoadImpulse(CObject* object)
{
    if (const long error = static_cast<CCabSelector*>(object)->onLoadImpulse())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CCabSelector::_onNextImpulse(CObject* object)
{
    if (const long error = static_cast<CCabSelector*>(object)->onNextImpulse())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CCabSelector::_onPerformLoadImpulse(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CCabSelector*>(object)->onPerformLoadImpulse(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CCabSelector::_onPrevImpulse(CObject* object)
{
    if (const long error = static_cast<CCabSelector*>(object)->onPrevImpulse())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CCabSelector::_onSelectImpulse(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CCabSelector*>(object)->onSelectImpulse(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CCabSelector::~CCabSelector()
{
    dropdownButton.reset();
    impulseList.reset();
    statusView.reset();
}

long CCabSelector::init()
{
    if (const long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // With -1 as the start, a first index of 0 or above counts as a change and gets the button
    // filled in. Starting at 0 would hide a handle that already stands on the user's file.
    currentImpulseId = -1;
    // The returned slots are kept because handleUIParam() tells the three handles apart by them.
    indexSlot = registerUIParam(CString(".ui-param-cab-index"), true);
    fileNameSlot = registerUIParam(CString(".ui-param-cab-filename"), true);
    statusSlot = registerUIParam(CString(".ui-param-cab-status"), true);
    dropdownButton.bindByAttr(this, CString("dropdown-button-path"), CString(), nullptr);
    impulseList.bindByAttr(this, CString("impulse-list-path"), CString(), nullptr);
    impulseList.setRequired(true);
    statusView.bindByAttr(this, CString("status-path"), CString(), nullptr);
    isShowFileButton = getBoolAttribute(CString("is-show-file-button"));
    cptr<CFileSetObject*> setObject;
    if (const long error = findObjectByAttr(setObject, CString("fileset"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    fileSet = setObject->getFileSet();
    // The selector listens to itself: the dialog names "on-load-impulse" as its result event, and
    // this turns it into "perform-load-impulse", whose handler takes the chosen file.
    listenObject(getFullName(), CString("on-load-impulse"), CString("perform-load-impulse"));
    return 0;
}

long CCabSelector::initChilds()
{
    if (const long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = updateImpulseList())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = updateStatus())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

int CCabSelector::findPosition(int id) const
{
    // Without a set the answer is -1, so a caller that got a position of 0 or more may use fileSet
    // without a null check. Should an id occur twice, the first entry wins.
    if (fileSet == nullptr)
        return -1;
    for (int i = 0; i < fileSet->fileList.getCount(); ++i)
        if (fileSet->fileList[i].id == id)
            return i;
    return -1;
}

bool CCabSelector::readIndex(int& id)
{
    // Without the handle, id is left untouched and must not be used; callers test the result
    // first.
    CUIParam* index = getUIParam(indexSlot);
    if (index == nullptr)
        return false;
    id = 0;
    CAttribute::roundToInt(index->getRealValue(0, -1)[0], id);
    return true;
}

long CCabSelector::updateImpulseList()
{
    // Without the list there is nothing to fill (its reference has logged the lookup).
    CValueList* list = impulseList.get();
    if (list == nullptr)
        return 0;
    CValueList::Strings items;
    if (fileSet != nullptr)
        for (int i = 0; i < fileSet->fileList.getCount(); ++i) {
            // An entry named "Room" with id 12 becomes "Room;12". onSelectImpulse() splits the
            // text at ';' and accepts exactly two pieces, so a name must not contain that
            // character.
            CString item = fileSet->fileList[i].name;
            item += ';';
            item += CString::convertIntToStringDec(fileSet->fileList[i].id, 0);
            items.add(item);
        }
    if (const long error = list->setValues(items))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = updateDropdownButton())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CCabSelector::updateDropdownButton()
{
    CView* button = dropdownButton.get();
    if (button == nullptr)
        return 0;
    int position = -1;
    CString title;
    CString alignment;
    if (currentImpulseId != UserFileId) {
        position = findPosition(currentImpulseId);
        // An id that is not in the set leaves the button as it is. This is also the usual outcome
        // of the first call from initChilds(), while the id is still -1.
        if (position < 0)
            return 0;
        if (isShowFileButton)
            title = CString(InternalPrefix);
        title += fileSet->fileList[position].name;
        alignment = CString("center");
    } else {
        // For the user's file the position stays -1, which selects no entry. Without the file name
        // handle the title is set to an empty text.
        if (CUIParam* fileName = getUIParam(fileNameSlot))
            fileName->getStringValue(0, title, 0, -1, 0);
        alignment = CString("right");
    }
    if (const long error = button->setAttribute(CString("selected-item"), position, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = button->setAttribute(CString("text-alignment"), alignment, true))
        return LUMO_ERROR_PASS(error, getFullName());
    // The title goes last, so it stands even if the button sets one of its own when its selected
    // item changes.
    if (const long error = button->setAttribute(CString("title"), title, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CCabSelector::updateStatus()
{
    CTextView* view = statusView.get();
    CUIParam* status = getUIParam(statusSlot);
    if (view == nullptr || status == nullptr)
        return 0;
    CString text;
    status->getStringValue(0, text, 0, -1, 0);
    if (const long error = view->setAttribute(CString("title"), text, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CCabSelector::handleUIParam(const CUIParamChangeData& change)
{
    long error = 0;
    if (change.slot == indexSlot) {
        int id = 0;
        // Repeated reports of the same id do not touch the button again.
        if (readIndex(id) && id != currentImpulseId) {
            currentImpulseId = id;
            error = updateDropdownButton();
        }
    } else if (change.slot == fileNameSlot) {
        // Needed when one user file replaces another: the index is 0 before and after, so the
        // index branch sees no change and only the new path can refresh the title. While an
        // embedded impulse is current, this just writes the same title again.
        error = updateDropdownButton();
    } else if (change.slot == statusSlot) {
        error = updateStatus();
    }
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

// The argument is ignored: the index is read afresh whenever activity changes, and the button
// follows if the id differs from the one shown.
long CCabSelector::handleUIParamActivity(bool)
{
    int id = 0;
    if (!readIndex(id) || id == currentImpulseId)
        return 0;
    currentImpulseId = id;
    if (const long error = updateDropdownButton())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CCabSelector::changeImpulse(int step)
{
    const int position = findPosition(currentImpulseId);
    // A position of 0 or more also proves that the set exists and has at least one entry, so the
    // modulo below never divides by zero. The separate test for the user's file matters if the set
    // itself holds an entry with id 0.
    if (position < 0 || currentImpulseId == UserFileId)
        return 0;
    const int count = fileSet->fileList.getCount();
    // With 3 entries, stepping on from position 2 gives 3 % 3 = 0, and stepping back from 0 gives
    // (0 + 3 - 1) % 3 = 2. Adding count first keeps the dividend from going negative, where %
    // would yield -1.
    const int next = step > 0 ? (position + 1) % count : (position + count - 1) % count;
    if (const long error = setCabIndex(fileSet->fileList[next].id))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CCabSelector::setCabIndex(int id)
{
    CUIParam* index = getUIParam(indexSlot);
    if (index == nullptr)
        return 0;
    // currentImpulseId is not set here; it follows when the change is reported, so the button
    // shows what the handle holds.
    if (const long error = index->setRealValue(0, CSubDouble(static_cast<double>(id)), -1))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CCabSelector::onNextImpulse()
{
    if (const long error = changeImpulse(1))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CCabSelector::onPrevImpulse()
{
    if (const long error = changeImpulse(-1))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CCabSelector::onSelectImpulse(CAttributeMap& params)
{
    const CString text = paramText(params, "text");
    if (text.isEmpty())
        return 0;
    CStructArray<CString, 32> pieces;
    text.split(pieces, ';', false, true);
    if (pieces.getCount() != 2)
        return 0;
    bool isNumber = false;
    // "Room;12" gives the pieces "Room" and "12", and only the id is used; the name is not
    // compared with the set.
    const int id = pieces[1].getInt(0, &isNumber);
    if (!isNumber)
        return 0;
    if (const long error = setCabIndex(id))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Only opens the dialog: neither handle is written until the result event reaches
// onPerformLoadImpulse().
long CCabSelector::onLoadImpulse()
{
    CFileDialog::CCreateDialogParams request;
    request.mode = CFileDialog::ModeOpen;
    request.folder = CString(".");
    request.fileTypes[CString(FileExtension)] = CString(FileDescription);
    request.resultEvent = CString("on-load-impulse");
    request.folderKey = CString(FolderKey);
    if (const long error = CFileDialog::createDialog(this, request))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CCabSelector::onPerformLoadImpulse(CAttributeMap& params)
{
    const CString fileName = paramText(params, "filename");
    // A result without a file name changes nothing, so the current impulse stays.
    if (fileName.isEmpty())
        return 0;
    CString path = paramText(params, "path");
    // The two parts are joined without a separator, so "path" has to end with one: "impulses/" and
    // "a.wav" give "impulses/a.wav".
    path += fileName;
    if (CUIParam* file = getUIParam(fileNameSlot))
        if (const long error = file->setStringValue(0, path, 0))
            return LUMO_ERROR_PASS(error, getFullName());
    // By the time the index turns to 0 the path is in place, so the refresh it causes reads the
    // new file's name. If writing the path fails, the index is not touched and the earlier choice
    // remains.
    if (const long error = setCabIndex(UserFileId))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
