#pragma once
// The cabinet impulse selector ("ui:cab-selector"): chooses the cabinet's impulse response, one
// of the embedded impulse set ("fileset", a file-set object) or a wave file from disk. It writes
// two engine parameters through its handles and shows a third:
//   slot 0 ".ui-param-cab-index"    the impulse id: 0 the user's file, else an id of the set;
//   slot 1 ".ui-param-cab-filename" the user's file, full path;
//   slot 2 ".ui-param-cab-status"   the engine's load status, shown in the status view.
// All three are required: while one is missing or inactive nothing is read or written.
//
// The drop-down button ("dropdown-button-path") shows the choice: an embedded impulse selects
// its position in the set's name order, centred, titled by its name ("Internal: " first with
// "is-show-file-button"); the user's file selects nothing and shows its path right-aligned. The
// pop-up list ("impulse-list-path", a value list) holds "name;id" per entry in the set's order.
// A pick whose id does not read as a number is ignored: the list never makes one, and reading it
// as 0 would switch to the user's file. Stepping wraps around the set's order and does nothing
// on the user's file. A loaded file writes its path first, then index 0.
//
// A missing button, list or status view skips the step that needs it. UI thread only.
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CView.h"

namespace lumo {

class CFileSet;
class CTextView;
class CValueList;

class CCabSelector : public CView, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:cab-selector";
    static constexpr const char* InternalPrefix = "Internal: ";
    static constexpr const char* FileExtension = "wav";
    static constexpr const char* FileDescription = "Impulse files";
    static constexpr const char* FolderKey = "/defpath-impulse";
    // The id that stands for the user's file.
    static constexpr int UserFileId = 0;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onLoadImpulse(CObject* object);
    static long _onNextImpulse(CObject* object);
    static long _onPerformLoadImpulse(CObject* object, CAttributeMap& params);
    static long _onPrevImpulse(CObject* object);
    static long _onSelectImpulse(CObject* object, CAttributeMap& params);

    ~CCabSelector() override;

    long init() override;
    long initChilds() override;

    virtual long onLoadImpulse();
    virtual long onNextImpulse();
    virtual long onPerformLoadImpulse(CAttributeMap& params);
    virtual long onPrevImpulse();
    virtual long onSelectImpulse(CAttributeMap& params);
    long handleUIParam(const CUIParamChangeData& change) override;
    long handleUIParamActivity(bool active) override;

    // Moves to the next (step > 0) or previous entry of the set's order, wrapping around.
    long changeImpulse(int step);
    long setCabIndex(int id);
    long updateDropdownButton();
    long updateImpulseList();
    long updateStatus();

    int getCurrentImpulseId() const { return currentImpulseId; }

private:
    // The position of the entry with that id in the set's order, or -1.
    int findPosition(int id) const;
    // The index handle's value rounded half away from zero; false without the handle.
    bool readIndex(int& id);

    int currentImpulseId = -1;
    CTarget<CView*> dropdownButton;
    const CFileSet* fileSet = nullptr;
    CTarget<CValueList*> impulseList;
    bool isShowFileButton = false;
    CTarget<CTextView*> statusView;
    int indexSlot = -1;
    int fileNameSlot = -1;
    int statusSlot = -1;
};

} // namespace lumo
