#pragma once
// An error chain: the text lines a failure collects on its way up the call stack, a message
// line where it starts and a position line at every level that passes it on. A chain is
// reached through its handle (a long: 0 for success, else the chain's address); see ErrorCodes.h.
#include "CString.h"
#include "CStructArray.h"

namespace lumo {

class CErrorCodeInfo : public CCheckedObject {
public:
    // The chain a non-zero handle stands for.
    static CErrorCodeInfo* fromHandle(long handle) { return reinterpret_cast<CErrorCodeInfo*>(handle); }
    long getHandle() const { return reinterpret_cast<long>(this); }

    // Writes each line to the log (cut to 8-bit characters), without releasing the chain.
    void echoLines() const;
    // Writes an empty line and then each line, as UTF-8, to standard output.
    void printLines() const;
    // Every line, each followed by a line feed.
    CString getLines() const;

    CStructArray<CString, 32> lines;
};

} // namespace lumo
