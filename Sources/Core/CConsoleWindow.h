#pragma once
// A console kept in memory: the most recent log lines, on a thread of its own ("console").
#include "CConsole.h"
#include "CString.h"
#include "CStructArray.h"
#include "CSyncObject.h"
#include "CThread.h"

namespace lumo {

class CConsoleWindow : public CConsole, public CThread {
public:
    static constexpr int MaxLines = 250;

    explicit CConsoleWindow(int options);
    ~CConsoleWindow() override;

    // Both bases come from the pools; one allocator form is enough.
    using CThread::operator new;
    using CThread::operator delete;

    // Keeps the line, dropping the oldest beyond MaxLines. Any thread.
    void echo(const char* line) override;
    long execute() override;

    int getOptions() const { return options; }
    int getLineCount();
    CString getLine(int i);

private:
    int options;
    CSyncObject sync;
    CStructArray<CString, 32> lines;
};

} // namespace lumo
