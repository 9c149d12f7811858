#pragma once
// Replaces a file only once its new content is complete. The content is written into a new
// temporary file in the target's folder (so that the rename stays on one file system), forced
// to the device, given the access rights of the file it replaces and renamed over the target.
// On any failure the target keeps its bytes and the temporary file is removed.
//
// The temporary file is named after the target: target, "." and six letters or digits.
//
// The standard streams ("-" output, "-e" error) and special files (a device, a pipe) cannot be
// replaced: a rename would put a regular file where they are, so they are written in place. A
// folder is no target; the rename refuses it.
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

    void setFailingStep(Step step) { failingStep = step; }
    Step getFailingStep() const { return failingStep; }
    // Run right after each rename that succeeded, with the target's name: for tests of what
    // another writer does in between.
    void setAfterRename(std::function<void(const CString& target)> hook) { afterRename = std::move(hook); }

    static bool isSpecialFile(const CString& name);
    // The temporary files that replacements of target have left (regular files named target, "."
    // and six letters or digits): only a writer that died in the middle of its replacement leaves
    // one, or a live writer has one in hand.
    static std::vector<std::string> findLeftTemporaries(const CString& target);
    // Removes them; the caller makes sure that no live writer is replacing target (a lock every
    // writer of it holds). How many were removed.
    static int removeLeftTemporaries(const CString& target);

private:
    long writeInPlace(const CString& target, const Content& write, const Written& written);
    long injected(Step step, const CString& name) const;

    Step failingStep = Step::None;
    std::function<void(const CString& target)> afterRename;
};

} // namespace lumo
