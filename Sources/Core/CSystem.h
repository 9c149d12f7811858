#pragma once
// The framework's static services that talk to the operating system: the monotonic clock, the
// module folder and bundle lookup, file and folder operations, UUID text and the processor
// count. Paths are CStrings; every path handed to the system goes in its path form
// (CString::convertToUTF8Path), byte for byte. Apart from the error sinks, nothing here locks
// or logs; the file operations report failure by their result alone, except collectFiles,
// which returns an error chain.
#include "CString.h"
#include "CStructArray.h"

#include <cstdint>

namespace lumo {

// Ticks of the system's monotonic clock.
using TClock = uint64_t;

// Modification time of a file, in whole seconds since 1970.
class CFileDateTime {
public:
    long long seconds = 0;
};

class CSystem {
public:
    // Ticks to nanoseconds: ns = ticks * numer / denom.
    class CPerfCounter {
    public:
        double numer;
        double denom;
    };

    // One result of collectFiles.
    class CFolderElement : public CCheckedObject {
    public:
        CString path; // the folder as passed (with its separator) plus the entry name
        CString name; // the entry name alone
        bool isFolder = false;
    };

    using CStringArray = CStructArray<CString, 32>;
    using CFolderElements = CStructArray<CFolderElement, 32>;

    CSystem() = delete;

    static TClock AppInitClock; // the clock when the module was loaded
    static CPerfCounter PerfCounter;
    static CString AppModuleName; // full path of the plug-in bundle, set during start-up
    static CString AppModulePath; // folder holding the bundle, with its final "/"; empty until set
    static CString AppVendor;
    static CString AppGroup;
    static CString AppFormat;
    static CString AppName;
    static CString AppAuthor;

    // ---- Clock (any thread) ----
    static TClock getClock();
    // Seconds from clock until now.
    static double getClockDiffSec(const TClock& clock);

    // ---- Module and bundle ----
    // Derives AppModulePath from AppModuleName, once: later calls change nothing, and a name
    // without any "/" leaves the path empty.
    static void initModuleName();
    // The path of the bundle registered under the identifier; false, leaving path alone, when
    // none is.
    static bool getBundlePath(const CString& identifier, CString& path);
    // A path the system gave as UTF-8 bytes, as a string (8-bit when every code is below 256).
    static CString convertPathToString(const char* utf8Path);

    static int getProcessorCount();

    // ---- Files and folders ----
    // The name made absolute against the working folder, with '\' as '/' and "/./" and
    // "/../" resolved. Empty for an empty name.
    static CString getFullFileName(const CString& fileName);
    // The working folder ending in "/"; empty when it cannot be read (for instance when it has
    // been removed).
    static CString getCurrentFolder();
    // Both are true for an empty name.
    static bool isFileNameExists(const CString& name);
    static bool isFolderExists(const CString& name);
    // True when either file's time cannot be read, else whether the first is strictly older.
    static bool isFile1OlderThanFile2(const CString& name1, const CString& name2);
    static bool getFileDateTime(const CString& name, CFileDateTime& time);
    // Creates every missing level ("/" and "\" both separate levels, runs of them count as
    // one). True when the folder exists afterwards; stops at the first level that cannot be
    // made, keeping the levels made before it.
    static bool createFolder(const CString& folder);
    // As createFolder; when it fails, failedAt is the level that could not be made (without a
    // trailing "/") and errno tells why (EEXIST: something that is no folder stands there).
    static bool createFolder(const CString& folder, CString& failedAt);
    static bool deleteFolder(const CString& name);
    static bool deleteFile(const CString& name);
    static bool renameFile(const CString& oldName, const CString& newName);
    // As renameFile, but false (nothing moved) when newName exists: a file kept aside is never
    // replaced, not even by another process setting its own aside at the same moment.
    static bool renameFileNoReplace(const CString& oldName, const CString& newName);

    // Appends the files of the folder (names not starting with "."), filtered by the masks,
    // in the order the system lists them; with recursive also the content of sub-folders,
    // each right after the sub-folder's own element when addFolders asks for folder elements.
    // An unreadable folder gives an error; what was found before it stays in the array.
    static long collectFiles(const CString& folder, bool recursive, bool addFolders, CFolderElements& out,
                             const CStringArray& includeMasks, const CStringArray& excludeMasks);
    // How the folder walk takes an entry: the type the system reported in the listing or, when
    // the file system reports none (DT_UNKNOWN), the type of the path itself, a link not
    // followed. Entries of the file kinds (regular files, links, sockets) are files, only a
    // directory is a folder.
    enum class EntryKind { Other, File, Folder };
    static EntryKind getFolderEntryKind(unsigned char reportedType, const char* utf8Path);

    // The lower-cased name must match no exclude mask and, when there are include masks, one
    // of them. Masks are used as written ('*' any run, '?' one character).
    static bool isFileNameMatching(const CString& name, const CStringArray& includeMasks,
                                   const CStringArray& excludeMasks);

    // 36 characters with hexadecimal digits at 0-7, 9-12, 14-17, 19-22 and 24-35; the bytes
    // come out in writing order. The output is cleared first; false for a short text or a
    // character that is not a digit.
    static bool convertStringToUUID(const CString& text, unsigned char uuid[16]);

    // ---- Errors nobody else handles ----
    // Forms of the error-chain sinks (echoErrorChain, printErrorChain, getErrorChainText) for
    // callers that hold the chain in a variable: each releases the chain and sets the variable
    // to 0, so that no freed handle stays behind. The echo also hands the text to
    // showErrorMessage when IsErrorWindowEnabled is set.
    static void echoErrorCodeInfo(long& handle);
    static void printErrorCodeInfo(long& handle);
    static CString getErrorCodeInfo(long& handle);
    // Does nothing: there is no desktop to show an error window on.
    static void showErrorMessage(const CString& caption, const CString& text, const CString& details);
    static bool IsErrorWindowEnabled;

    // ---- Message windows ----
    // There is no desktop to show them on: they return at once, as a user who dismissed them
    // would have (showConfirmation then answers false, the default button not pressed).
    static void showMessage(const CString& title, const CString& text, bool caution);
    static bool showConfirmation(const CString& title, const CString& text, const CString& defaultButton,
                                 const CString& alternateButton);
};

} // namespace lumo
