#pragma once
// Carries the open and close steps of one file-dialog request to a later pass of the UI
// thread's main loop, in the order they were posted. The steps reach the service through a
// cell the service empties when it goes, so a step still queued then does nothing.
#include <memory>

namespace lumo {

class CFileDialog;
class MainLoop;

class CFileDialogMessenger {
public:
    // The loop must outlive the messenger.
    CFileDialogMessenger(MainLoop* loop, std::weak_ptr<CFileDialog*> service);
    CFileDialogMessenger(const CFileDialogMessenger&) = delete;
    CFileDialogMessenger& operator=(const CFileDialogMessenger&) = delete;

    // Runs handleEvent later; an error it returns goes to the log.
    void postOpen(int id);
    // Runs handleClose later.
    void postClose(int id);

private:
    MainLoop* loop;
    std::weak_ptr<CFileDialog*> service;
};

} // namespace lumo
