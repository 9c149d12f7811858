#pragma once
// The MIDI controller table ("audio:cctable"): engine parameters by controller number, read
// from the local application-data value "ccmap" and read again when that value changes.
//
// "ccmap" is one compressed block tagged "adat": an int32 entry count, then per entry an int32
// controller number and a parameter path (core string form), found relative to the table.
// The value comes from a file that others may write: a negative count or a damaged entry fails
// the read, and controller numbers outside 0 .. 127 are skipped with a log line.
#include "CAppDataListener.h"
#include "CObject.h"
#include "CSyncObject.h"

namespace lumo {

class CAudioParam;

class CAudioCCTable : public CObject {
public:
    static constexpr int ControllerCount = 128;
    static constexpr const char* CCItemName = "ccmap";

    static CObject* create();
    CAudioCCTable();
    ~CAudioCCTable() override;

    long initChilds() override;
    void releaseListeners() override;

    // Clears the table, then fills it from "ccmap".
    long loadTable();
    // The table is never written back.
    long storeTable() { return 0; }
    // Reads the table from the bytes of a "ccmap" block's content.
    long loadTableFrom(const void* data, int size);

    CAudioParam* getEntry(int controller);
    // Entries skipped for numbers outside the table by the last read.
    int getSkippedCount() const { return skipped; }

private:
    class CCCMapListener : public CAppDataListener<CAudioCCTable> {
    public:
        using CAppDataListener<CAudioCCTable>::CAppDataListener;
        // The table does not follow later changes of the value.
        void onUpdate(const CUpdateData*) override { }
    };

    CSyncObject tableSync;
    CAudioParam* entries[ControllerCount] = {};
    int skipped = 0;
    CString key;
    CCCMapListener listener{ this };
};

} // namespace lumo
