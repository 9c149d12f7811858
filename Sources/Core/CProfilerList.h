#pragma once
// The registry of profiled code sections: names and their numeric ids, kept in a text file that
// several processes share under the file's lock. One entry per line: the id in decimal, ";" and
// the name. A process that loads with a timeout of 0 or more holds the lock until it stores.
#include "CFileReader.h"
#include "CMap.h"
#include "CPtrKeeper.h"
#include "CString.h"

namespace lumo {

class CProfilerList {
public:
    // Pause between lock attempts.
    static constexpr int LockPollMs = 10;
    static constexpr int WriteBufferBytes = 0x4000;

    // The list file "lumo-profiler-list.txt" in the user's Preferences folder.
    CProfilerList();
    explicit CProfilerList(const CString& listFileName);
    CProfilerList(const CProfilerList&) = delete;
    CProfilerList& operator=(const CProfilerList&) = delete;

    // Reads the list under the file's lock (timeout in milliseconds: 0 one attempt, negative
    // without limit). With a negative timeout the file is closed afterwards; otherwise it stays
    // open and locked for store().
    long load(int timeout);
    // Rewrites the list ordered by id, through the locked file when load() left it open.
    long store();
    // The name's id; a new name gets the largest id so far plus one.
    int getId(const CString& name);

    const CString& getFileName() const { return fileName; }
    bool isLocked() const { return !file.isEmpty() && file->isLocked(); }

    int maxId = -1;
    CPtrKeeper<CFileReader*> file;
    CMap<int, const CString*> names; // the names are the keys of ids
    CMap<CString, int> ids;

private:
    void addEntry(const CString& name, int id);

    CString fileName;
};

} // namespace lumo
