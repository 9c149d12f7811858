/*
 * Carries a file request through steps in separate main loop passes, linked by the request's id.
 * create fills a record, enters it in the table and posts the opening; handleEvent runs the panel
 * and passes the outcome to handleResult, which sends the event, stores the folder and posts the
 * close; handleClose then frees the messenger and the entry. The later steps look the record up
 * again by id and do nothing when it is gone. The lock covers table access, not the panel or the
 * event.
 */
#include "CFileDialog.h"

#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CConsole.h"
#include "CFileDialogMessenger.h"
#include "CInputStream.h"
#include "CMemoryReader.h"
#include "CNotifyServer.h"
#include "CSyncKeeper.h"
#include "CView.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "FileChooser.h"
#include "MainLoop.h"
#include "StaticInitOrder.h"
#include "WindowSystem.h"

#include <string>

LUMO_SOURCE_FILE("Sources/UI/CFileDialog")

namespace lumo {

LUMO_STATIC_ORDER(LUMO_ORDER_FILE_DIALOG) CFileDialog FileDialog;

namespace {

// What a save name may not hold, in the order it is cleaned; ":" is an ordinary character here.
constexpr char ForbiddenInSaveName[] = {'|', '\\', '/', '*', '"', '>', '<', '?'};

// Each forbidden character becomes one space, so the length is kept: "a/b?.txt" turns into "a b
// .txt".
void cleanSaveName(CString& name)
{
    for (const char c : ForbiddenInSaveName) {
        const char what[2] = {c, 0};
        name.replace(what, " ");
    }
}

std::string utf8PathOf(const CString& text)
{
    CBuffer<unsigned char, 48, CLumoMemAllocator> bytes;
    text.convertToUTF8Path(bytes);
    // The blob counts the terminating zero.
    const int n = bytes.getCapacity() > 0 ? bytes.getCapacity() - 1 : 0;
    // The length is passed explicitly so the terminator stays out of the string: "ab" fills three
    // bytes and gives n = 2, an empty buffer gives n = 0.
    return std::string(reinterpret_cast<const char*>(bytes.getPtr()), static_cast<size_t>(n));
}

CString pathFromUTF8(const std::string& bytes)
{
    CString text;
    // No length is passed, so the terminating zero that c_str() guarantees marks the end of the
    // path.
    text.assignPathBytes(reinterpret_cast<const unsigned char*>(bytes.c_str()));
    return text;
}

// A chosen name with its extension, the default one given to a name that has none.
void completeName(CString& name, CString& extension, const CString& defaultExtension)
{
    // The last dot decides: "a.tar.gz" has the extension "gz" and is left alone, while "report"
    // has none and becomes "report.txt" when the default is "txt".
    const int dot = name.rfindChar('.');
    extension = dot >= 0 ? name.substr(dot + 1) : CString();
    // An empty name stays empty, so the default cannot produce a name that is only an extension.
    // Without a default, both the name and the empty extension go out as they are.
    if (!name.isEmpty() && extension.isEmpty() && !defaultExtension.isEmpty()) {
        extension = defaultExtension;
        name += ".";
        name += extension;
    }
}

} // namespace

// The cell is shared with every messenger made in create, so it can outlive the service and still
// tell a late step that the service is gone.
CFileDialog::CFileDialog() : self(std::make_shared<CFileDialog*>(this)) {}

CFileDialog::~CFileDialog()
{
    *self = nullptr;
    CSyncKeeper keeper(sync);
    // The records hold plain pointers and do not free them, so the messengers must be deleted
    // before the table is cleared.
    for (auto it = requests.begin(); it != requests.end(); ++it)
        delete it.value().nativeDialog;
    requests.clear();
}

long CFileDialog::init(const CString&)
{
    CSyncKeeper keeper(sync);
    // A null messenger is how handleEvent and handleResult recognise an id without a record, so
    // this must stay null.
    notFound.nativeDialog = nullptr;
    // Numbering starts again only while nothing is registered: an id is never given twice.
    if (requests.isEmpty())
        nextId = 1;
    return 0;
}

bool CFileDialog::resolveFolderKey(const CString& folderKey, CAppData*& store, CString& key)
{
    if (folderKey.isEmpty())
        return false;
    // "/fonts" selects the global store with the key "fonts"; "fonts" selects the local store with
    // the same key. For an empty folder key store and key are not set, so callers must test the
    // result first.
    if (folderKey[0] == '/') {
        store = &AppDataGlobal;
        key = folderKey.substr(1);
    } else {
        store = &AppDataLocal;
        key = folderKey;
    }
    return true;
}

long CFileDialog::readRememberedFolder(const CAppData::CByteBuffer& block, CString& folder)
{
    if (block.getCapacity() <= 0)
        return 0;
    CMemoryReader reader(block);
    int n = 0;
    if (const long error = reader.readInt32(n))
        return LUMO_ERROR_PASS(error, getFullName());
    // Checked before the allocation, so that n + 1 can neither overflow nor be sized by a damaged
    // count.
    if (n < 0 || n > CInputStream::MaxStringBytes)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CFileDialog_readRememberedFolder_BadLength Remembered folder length %1 is invalid.",
                          CString::itos(n));
    // The bytes as the system gave them: a name that is not UTF-8 must still lead back there.
    CBuffer<unsigned char, 48> bytes;
    bytes.allocinit(n + 1);
    // folder is assigned only after this read has succeeded, so a failure leaves the caller's
    // folder in place.
    if (const long error = reader.read(bytes.getPtr(), n))
        return LUMO_ERROR_PASS(error, getFullName());
    bytes.getPtr()[n] = 0;
    folder.assignPathBytes(bytes.getPtr());
    return 0;
}

bool CFileDialog::writeRememberedFolder(const CString& folder, CAppData::CByteBuffer& block)
{
    const std::string bytes = utf8PathOf(folder);
    CWriteSeqBuffer writer(256);
    // The size is compared before it is narrowed to int, and a folder that is too long stops here
    // before anything is written.
    if (bytes.size() > static_cast<size_t>(CInputStream::MaxStringBytes) ||
        isError(writer.writeInt32(static_cast<int>(bytes.size()))) ||
        isError(writer.write(bytes.data(), static_cast<int>(bytes.size()))))
        return false;
    // block is touched only once both writes have succeeded. "/tmp/" is stored as the count 5
    // followed by its five bytes.
    writer.moveToBuffer(block);
    return true;
}

long CFileDialog::createDialog(CView* view, CCreateDialogParams params)
{
    if (const long error = FileDialog.create(view, std::move(params)))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CFileDialog::create(CView* view, CCreateDialogParams params)
{
    const CString& viewName = view != nullptr ? view->getFullName() : CString::EmptyString;
    MainLoop* loop = MainLoop::current();
    if (loop == nullptr)
        loop = MainLoop::mainLoop();
    if (loop == nullptr)
        return LUMO_ERROR(0, viewName, "@lumostr_CFileDialog_createDialog_NoLoop No main loop to open the file dialog.");

    CFileDialogParams record;
    record.request = std::move(params);
    // Only the view's name and server id are kept, not the pointer, so the later steps do not
    // depend on the view still existing.
    record.viewFullName = viewName;
    record.notifyServerId = view != nullptr ? view->getNotifyServerId() : 0;
    CCreateDialogParams& request = record.request;
    if (request.mode == ModeSave)
        cleanSaveName(request.fileName);
    if (request.defaultExtension.isEmpty() && !request.fileTypes.isEmpty())
        request.defaultExtension = request.fileTypes.begin().key();
    CAppData* store = nullptr;
    CString key;
    if (resolveFolderKey(request.folderKey, store, key)) {
        CAppData::CByteBuffer block;
        store->getData(key, block, FolderTag, false);
        // Runs before an id is taken or a messenger allocated, so an error here leaves nothing to
        // undo.
        if (const long error = readRememberedFolder(block, request.folder))
            return LUMO_ERROR_PASS(error, viewName);
    }

    // Allocated after the last error return, so no early exit can leak it. Once registered it
    // belongs to the table entry, and handleClose or the destructor deletes it.
    record.nativeDialog = new CFileDialogMessenger(loop, self);
    CFileDialogMessenger* messenger = record.nativeDialog;
    int id = 0;
    {
        // The entry must be in the table before the opening is posted, or the step would find no
        // record. The inner scope releases the lock before postOpen.
        CSyncKeeper keeper(sync);
        id = nextId++;
        requests[id] = record;
    }
    messenger->postOpen(id);
    return 0;
}

long CFileDialog::handleEvent(int id)
{
    // A copy, so the table is not locked while the panel is open.
    const CFileDialogParams record = getParams(id);
    if (record.nativeDialog == nullptr)
        return 0;
    const CCreateDialogParams& request = record.request;
    long error = 0;
    if (request.mode == ModeChoose)
        error = LUMO_ERROR(0, record.viewFullName,
                           "@lumostr_CFileDialog_handleEvent_NotImplemented Choose file dialog not implemented.");
    else if (request.mode != ModeOpen && request.mode != ModeSave)
        error = LUMO_ERROR(0, record.viewFullName,
                           "@lumostr_CFileDialog_handleEvent_InvalidMode Invalid file dialog mode.");
    WindowSystem* system = WindowSystem::current();
    // Tested only when the mode was accepted, so a mode error is not replaced by this one.
    if (error == 0 && system == nullptr)
        error = LUMO_ERROR(0, record.viewFullName,
                           "@lumostr_CFileDialog_handleEvent_NoWindowSystem No window system to show the file dialog.");
    if (error != 0) {
        // Refused requests are closed as well, so nothing stays registered.
        record.nativeDialog->postClose(id);
        return error;
    }

    FileChooserRequest chooserRequest;
    chooserRequest.mode = request.mode == ModeSave ? FileChooserMode::Save : FileChooserMode::Open;
    for (auto it = request.fileTypes.begin(); it != request.fileTypes.end(); ++it)
        chooserRequest.allowedExtensions.push_back(utf8PathOf(it.key()));
    chooserRequest.proposedName = utf8PathOf(request.fileName);
    // The panel starts where the last choice was made.
    chooserRequest.folder = utf8PathOf(request.folder);
    const std::optional<std::string> chosen = system->fileChooser().choose(chooserRequest);

    // After a cancel the list stays empty, and handleResult is called all the same because it
    // posts the close.
    CPaths paths;
    if (chosen)
        paths.add(pathFromUTF8(*chosen));
    handleResult(id, paths);
    return 0;
}

void CFileDialog::handleResult(int id, const CPaths& paths)
{
    const CFileDialogParams record = getParams(id);
    if (record.nativeDialog == nullptr)
        return;
    const CCreateDialogParams& request = record.request;
    if (paths.getCount() > 0 && !paths[0].isEmpty()) {
        // Starts from the caller's parameters; the result keys are set afterwards and replace
        // entries of the same name.
        CMap<CString, CAttribute> params = request.eventParams;
        CString folder = paths[0];
        if (paths.getCount() == 1) {
            const int slash = folder.rfindChar('/');
            // The name must be taken before the next line shortens folder. "/home/a/b.txt" has its
            // last slash at 7 and gives the name "b.txt" and the folder "/home/a/"; without a
            // slash the folder is empty.
            CString name = slash >= 0 ? folder.substr(slash + 1) : folder;
            folder = slash >= 0 ? folder.substr(0, slash + 1) : CString();
            CString extension;
            completeName(name, extension, request.defaultExtension);
            if (request.isNumberedResult) {
                params[CString("filecount")] = 1;
                params[CString("filename1")] = name;
                params[CString("extension1")] = extension;
            } else {
                params[CString("filename")] = name;
                params[CString("extension")] = extension;
            }
        } else {
            // Several paths are numbered whatever isNumberedResult says. "/home/a", "b.txt", "",
            // "c" with the default "txt" give the path "/home/a/", filename1 "b.txt", filename2
            // "c.txt" and filecount 2.
            folder += "/";
            int count = 0;
            for (int i = 1; i < paths.getCount(); ++i) {
                if (paths[i].isEmpty())
                    continue;
                CString name = paths[i];
                CString extension;
                completeName(name, extension, request.defaultExtension);
                // Counts the names kept rather than using i, so skipped empty entries leave no gap
                // in the numbers.
                ++count;
                const CString number = CString::itos(count);
                params[CString("filename") + number] = name;
                params[CString("extension") + number] = extension;
            }
            params[CString("filecount")] = count;
        }
        params[CString("path")] = folder;

        CAppData* store = nullptr;
        CString key;
        if (resolveFolderKey(request.folderKey, store, key)) {
            // A folder too long to be read back is not remembered.
            CAppData::CByteBuffer block;
            // Only a convenience for the next dialog, and the file the user chose is handled
            // either way: a write refused is logged, not told.
            if (writeRememberedFolder(folder, block) && !store->setData(key, block, this, FolderTag))
                CConsole::log(record.viewFullName, "The folder of the dialog was not remembered (key '%s').",
                              key.convertToASCII().getASCIIPtr());
        }
        // Gone when the editor closed while the panel was open: nothing to tell then.
        if (const long error = CNotifyServer::sendEventToServer(record.notifyServerId, record.viewFullName,
                                                                request.resultEvent, params))
            echoErrorChain(LUMO_ERROR_PASS(error, record.viewFullName));
    }
    // Also reached after a cancel. It comes after the event and the folder are dealt with, so the
    // entry lasts until the result has been handled.
    record.nativeDialog->postClose(id);
}

void CFileDialog::handleClose(int id)
{
    CSyncKeeper keeper(sync);
    // findNode is used because requests[id] would add an entry for an unknown id. A second close
    // of the same id finds nothing and returns.
    auto* entry = requests.findNode(id);
    if (entry == nullptr || entry->value.nativeDialog == nullptr)
        return;
    // Deleted before the erase, since entry points into the table. Copies of the record still hold
    // this pointer and must not use it afterwards.
    delete entry->value.nativeDialog;
    requests.erase(id);
}

CFileDialog::CFileDialogParams CFileDialog::getParams(int id)
{
    CSyncKeeper keeper(sync);
    const auto* entry = requests.findNode(id);
    // The copy is made while the lock is held. Its nativeDialog is borrowed from the table and
    // stays valid only until the request is closed.
    return entry != nullptr ? entry->value : notFound;
}

int CFileDialog::getRequestCount()
{
    CSyncKeeper keeper(sync);
    // A request counts until handleClose has run, even when its panel is already finished.
    return requests.getCount();
}

int CFileDialog::peekNextId()
{
    CSyncKeeper keeper(sync);
    // Reading does not use up the id: after three requests on a new service this is 4.
    return nextId;
}

} // namespace lumo
