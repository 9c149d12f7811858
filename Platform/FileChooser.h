#pragma once
// The file chooser of the headless window system: asked for a file to open or a name to save
// under, it gives back one full path or none. With no person at a screen, its answers are
// scripted: each run takes the next queued answer (a path, or a cancel); an empty queue answers
// cancel and logs that it did. Paths are UTF-8 bytes, kept as given.
//
// As a real panel does, an open chooser offers only the allowed extensions (compared without
// regard to ASCII case) and no other types: a scripted path of another type cannot have been
// picked, so it is logged and answered as a cancel. A save chooser takes the typed name as it is.
// What happens elsewhere while a panel is open (a host closing the editor behind it) is given as
// an action that runs inside choose, before the answer is taken. Runs on the UI thread.
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumo {

enum class FileChooserMode {
    Open,
    Save,
};

struct FileChooserRequest {
    FileChooserMode mode = FileChooserMode::Open;
    std::vector<std::string> allowedExtensions; // without the dot; empty: every type
    std::string proposedName;                   // shown in the name field
    std::string folder;                         // where the chooser starts; may be empty
};

class FileChooser {
public:
    FileChooser();

    void queueChoice(std::string utf8Path);
    void queueCancel();
    std::size_t queuedAnswers() const { return answers_.size(); }

    // Runs the chooser on a request; the chosen path, or none for a cancel.
    std::optional<std::string> choose(const FileChooserRequest& request);

    // Every request the chooser ran on, oldest first.
    const std::vector<FileChooserRequest>& requests() const { return requests_; }

    // Runs inside every later choose while the chooser is open; an empty function removes it.
    void setWhileOpen(std::function<void(const FileChooserRequest&)> action) { whileOpen_ = std::move(action); }

    // Where log lines go; standard error unless set. An empty function restores that.
    void setLogSink(std::function<void(const std::string&)> sink);

private:
    void log(const std::string& line) const;

    std::deque<std::optional<std::string>> answers_;
    std::vector<FileChooserRequest> requests_;
    std::function<void(const std::string&)> logSink_;
    std::function<void(const FileChooserRequest&)> whileOpen_;
};

} // namespace lumo
