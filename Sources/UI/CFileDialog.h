#pragma once
// The process-wide open and save dialog: a view asks for a file without waiting for it. A
// request is registered under a new id (1, 2, ... never reused) and its panel is opened in a
// later pass of the UI thread's main loop; the chosen path comes back as a named event whose
// sender is the requesting view, delivered through that view's event bridge (a later pass
// again), with "path" (the folder, ending in "/"), "filename" and "extension", or "filecount",
// "filename1", "extension1" ... for numbered results. The request's folder key, when it has
// one, names where the chosen folder is remembered in application data ("/key": the maker's
// global scope; "key": this product's). The request is closed in every case, after a cancel
// or a failure too, so nothing stays registered.
//
// The panel is the window system's file chooser (WindowSystem::current()); paths travel as
// UTF-8 bytes and come back byte for byte, bytes that are not UTF-8 included.
//
// createDialog and the steps it posts run on the UI thread; the table of requests is guarded,
// so getParams may be called from anywhere.
#include "CAppData.h"
#include "CAttribute.h"
#include "CMap.h"
#include "CString.h"
#include "CStructArray.h"
#include "CSyncObject.h"

#include <memory>

namespace lumo {

class CFileDialogMessenger;
class CView;

class CFileDialog {
public:
    enum EMode : int {
        ModeOpen = 0,
        ModeSave = 1,
        ModeChoose = 2, // refused: no chooser of folders is offered
    };

    // A request as the caller fills it.
    class CCreateDialogParams {
    public:
        CCreateDialogParams() = default;
        CCreateDialogParams(const CCreateDialogParams& other) = default;
        CCreateDialogParams& operator=(const CCreateDialogParams& other) = default;
        ~CCreateDialogParams() = default;

        int32_t mode = ModeOpen;
        // Replaced by the remembered folder when one is stored under folderKey.
        CString folder = ".";
        // Proposed in the panel; a save name loses the characters no file name may hold.
        CString fileName;
        // Without the dot; given to a chosen name that has none. Empty: the first file type.
        CString defaultExtension;
        // Extension without the dot → description; the panel offers these and no others.
        CMap<CString, CString> fileTypes;
        bool isNumberedResult = false;
        CString resultEvent;
        // Copied into the result event.
        CMap<CString, CAttribute> eventParams;
        // Empty: the folder is not remembered.
        CString folderKey;
    };

    // A registered request.
    class CFileDialogParams {
    public:
        CFileDialogParams() = default;
        CFileDialogParams(const CFileDialogParams& other) = default;
        CFileDialogParams& operator=(const CFileDialogParams& other) = default;
        ~CFileDialogParams() = default;

        // Carries the open and close steps; null in the record of an id that is not registered.
        CFileDialogMessenger* nativeDialog = nullptr;
        CCreateDialogParams request;
        CString viewFullName;
        int32_t notifyServerId = 0;
    };

    using CPaths = CStructArray<CString, 32>;

    CFileDialog();
    // Frees the requests still registered; steps still posted for them then do nothing.
    ~CFileDialog();
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // Start-up: prepares the service. The title is not kept. Returns 0.
    long init(const CString& title);

    // Registers the request with lumo::FileDialog and posts the opening of its panel; returns
    // before the panel opens. An unreadable remembered folder, or no main loop on this thread,
    // returns an error and registers nothing.
    static long createDialog(CView* view, CCreateDialogParams params);
    // The same with this service.
    long create(CView* view, CCreateDialogParams params);

    // Runs the panel of a registered request and hands the outcome to handleResult. Choose
    // mode, an invalid mode and a missing window system return an error after posting the
    // request's close. An id that is not registered: 0, nothing done.
    long handleEvent(int id);
    // Sends the result event (none after a cancel), remembers the folder, posts the close.
    // With several paths the first is a folder and the others are names in it.
    void handleResult(int id, const CPaths& paths);
    // Releases the request's messenger and forgets the request.
    void handleClose(int id);
    // A copy of the registered record, or of the empty one.
    CFileDialogParams getParams(int id);

    int getRequestCount();
    int peekNextId();

    // The remembered folder as stored: an int32 byte count, then the folder's path bytes (UTF-8
    // where the name is). An empty block leaves folder as it was; damaged data returns an error
    // and leaves it too.
    static long readRememberedFolder(const CAppData::CByteBuffer& block, CString& folder);
    // False, block unchanged, for a folder longer than a reader accepts.
    static bool writeRememberedFolder(const CString& folder, CAppData::CByteBuffer& block);
    // The store and the key a folder key names; false for an empty folder key.
    static bool resolveFolderKey(const CString& folderKey, CAppData*& store, CString& key);

    static constexpr int FolderTag = makeTag("adat");

private:
    CFileDialogParams notFound;
    CMap<int, CFileDialogParams> requests;
    int32_t nextId = 1;
    CSyncObject sync;
    // Posted steps reach the service through this cell, emptied when the service goes.
    std::shared_ptr<CFileDialog*> self;
};

extern CFileDialog FileDialog;

} // namespace lumo
