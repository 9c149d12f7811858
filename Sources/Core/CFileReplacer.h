#pragma once
// Replaces a file only once its new content is complete. The content is written into a new
// temporary file in the target's folder (so that the rename stays on one file system), forced
// to the device, given the access rights of the file it replaces and renamed over the target.
// On any failure the target keeps its bytes and the temporary file is removed.
//
// The temporary file is named after the target in a form that marks it as the replacer's own,
// which no user gives a file: ".", the target's name, ".", six letters or digits and ".lumo-tmp",
// in the target's folder (the target's name cut short where the whole would pass the 255 bytes
// a file name may take). Only files of exactly that form are ever taken for one left behind.
// (Earlier versions named it the target, "." and six letters or digits: a user's copy such as
// "shared-banks.backup" has that form too, so those are left alone.)
//
// The standard streams ("-" output, "-e" error) and special files (a device, a pipe) cannot be
// replaced: a rename would put a regular file where they are, so they are written in place (a
// FIFO that no reader holds open is refused rather than waited on). A folder is no target; the
// rename refuses it. A symbolic link stays: the file it leads to (through a chain of links, or a
// file where the last one leads nowhere) is replaced in its own folder, as the target would be;
// a link that leads to anything but a regular file, or round in a circle, is refused, nothing
// opened. A replacer of files that only it writes (application data) refuses every target that
// is not a regular file instead, links included, and never opens it.
//
// A step can be made to fail as a full disk or a lost device would, for tests of what a failed
// replacement leaves behind.
#include "CCheckedObject.h"
#include "CString.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lumo {

class COutputStream;

class CFileReplacer : public CCheckedObject {
public:
    // The steps of a replacement, in order. Write fails after the whole content reached the
    // temporary file.
    enum class Step { None, Open, Write, Flush, Rename };

    // The content goes through write(stream), buffered; its first error ends the replacement
    // and is returned as it is, passed on.
    using Content = std::function<long(COutputStream&)>;
    // Told the name of the file that holds the complete content, just before it takes the
    // target's name (the target itself when it is written in place): what identifies the file
    // written is taken there, where no other writer's file can stand in for it.
    using Written = std::function<void(const CString& file)>;

    long replace(const CString& target, const Content& write, const Written& written = Written());

    // The error the system gave for the step that failed the last replacement (errno: ENOSPC for a
    // full disk), 0 when it succeeded or failed for another reason (an injected step, a refused
    // target, an error of the content).
    int getSystemError() const { return systemError; }

    void setFailingStep(Step step) { failingStep = step; }
    Step getFailingStep() const { return failingStep; }
    // Run right after each rename that succeeded, with the target's name: for tests of what
    // another writer does in between.
    void setAfterRename(std::function<void(const CString& target)> hook) { afterRename = std::move(hook); }

    // Whether every target that is not a regular file (a link, a folder, a FIFO, a device) is
    // refused, unopened, instead of being written in place. Off by default.
    void setRefusesSpecialFiles(bool refuses) { refusesSpecialFiles = refuses; }

    static constexpr const char* TemporarySuffix = ".lumo-tmp";

    static bool isSpecialFile(const CString& name);
    // Whether name (a file name without its folder) is one that a replacement of the target
    // named targetName makes for its temporary file.
    static bool isTemporaryName(const std::string& name, const std::string& targetName);
    // The temporary files that replacements of target have left (regular files of the form above):
    // only a writer that died in the middle of its replacement leaves one, or a live writer has
    // one in hand.
    static std::vector<std::string> findLeftTemporaries(const CString& target);
    // Removes them; the caller makes sure that no live writer is replacing target (a lock every
    // writer of it holds). How many were removed.
    static int removeLeftTemporaries(const CString& target);

private:
    long writeInPlace(const CString& target, const Content& write, const Written& written);
    long injected(Step step, const CString& name) const;

    Step failingStep = Step::None;
    bool refusesSpecialFiles = false;
    int systemError = 0;
    std::function<void(const CString& target)> afterRename;
};

} // namespace lumo
