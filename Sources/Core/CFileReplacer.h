#pragma once
// Replaces a file only once its new content is complete. The content is written into a new
// temporary file in the target's folder (so that the rename stays on one file system), forced
// to the device, given the access rights of the file it replaces and renamed over the target.
// On any failure the target keeps its bytes and the temporary file is removed.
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

    long replace(const CString& target, const Content& write);

    void setFailingStep(Step step) { failingStep = step; }
    Step getFailingStep() const { return failingStep; }

    static bool isSpecialFile(const CString& name);

private:
    long writeInPlace(const CString& target, const Content& write);
    long injected(Step step, const CString& name) const;

    Step failingStep = Step::None;
};

} // namespace lumo
