/*
 * Each post queues a lambda holding its own copy of the weak cell and the id. When the loop runs
 * it, locking the cell and testing the pointer inside decide whether the dialog is still there; if
 * not, the step ends silently.
 */
#include "CFileDialogMessenger.h"

#include "CFileDialog.h"
#include "ErrorCodes.h"
#include "MainLoop.h"

namespace lumo {

CFileDialogMessenger::CFileDialogMessenger(MainLoop* loop, std::weak_ptr<CFileDialog*> service)
    : loop(loop), service(std::move(service))
{
}

void CFileDialogMessenger::postOpen(int id)
{
    loop->post([cell = service, id] {
        if (const std::shared_ptr<CFileDialog*> live = cell.lock(); live && *live != nullptr)
            if (const long error = (*live)->handleEvent(id))
                echoErrorChain(error);
    });
}

void CFileDialogMessenger::postClose(int id)
{
    // The close may free this messenger: the step holds nothing of it.
    loop->post([cell = service, id] {
        if (const std::shared_ptr<CFileDialog*> live = cell.lock(); live && *live != nullptr)
            (*live)->handleClose(id);
    });
}

} // namespace lumo
