#pragma once
// The application-data store: named blocks of bytes ("keys") that outlive the plug-in, one
// file per key holding one compressed block. A key is read from the first of these that
// opens: the user's folder, the local (all users) folder, an alternative user folder, the
// folder beside the plug-in bundle, and an embedded default (or a file of that name in the
// working folder). Writes go to the user's folder only and replace the key's file whole.
// Every key read or written stays cached (but a block written as it was produced, which the next
// read takes from its file); a write tells the key's listeners, after the store's lock is
// released, on the writer's thread.
//
// Keys become file names: a key that is empty or holds "/", "\" or ".." is refused (it reads
// as empty and is never written).
//
// A key whose file does not read (a bad header, a bad compressed stream, a wrong size or tag, an
// empty or cut file) is damage, never "nothing stored": the user's file is set aside under the
// first free name of "key.damaged", "key.damaged-2", ... (an earlier copy is never replaced), one
// log line names the copy, and the read answers Damaged. A damaged file outside the user's folder
// is left where it is (nothing here writes there) and logged once. A user file that could not be
// set aside is never written over: writes of its key are refused until it reads or moves.
//
// Only a file that is not there (ENOENT, ENOTDIR) lets a read go on to the next source. A file
// that is there and cannot be opened or read (this account may not read it or search its folder,
// too many files are open, the disk fails, what stands there is no regular file) is Unreadable:
// logged once with the file and why, no other source stands in for it, and while it is the user's
// own no write of its key is made. Every later read of the key tries the file again, and the first
// that reads it takes it whole.
#include "CBuffer.h"
#include "CFileReplacer.h"
#include "CInputStream.h"
#include "CMap.h"
#include "CString.h"
#include "CSyncObject.h"
#include "CUpdateNotifier.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace lumo {

// A block tag as written in a file: four characters in file order.
constexpr int makeTag(const char (&text)[5])
{
    return static_cast<int>(static_cast<uint32_t>(static_cast<unsigned char>(text[0])) |
                            static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
                            static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
                            static_cast<uint32_t>(static_cast<unsigned char>(text[3])) << 24);
}

class CAppData : public CUpdateNotifier {
public:
    using CByteBuffer = CBuffer<unsigned char, 48>;

    // A block as the cache holds it: never changed once made, so readers share it with the cache
    // instead of copying it (a store of presets inflates to tens of MB).
    using CSharedBlock = std::shared_ptr<const CByteBuffer>;

    // One cached key: the tag its block was read or stored with, and the uncompressed block.
    class CItemData {
    public:
        int id = 0;
        CSharedBlock data;
    };

    static constexpr int StringTag = makeTag("dstr");
    // Appended to the name of a key's file set aside as damaged; later copies of the same key
    // add "-2", "-3", ... up to MaxDamagedCopies.
    static constexpr const char* DamagedSuffix = ".damaged";
    static constexpr int MaxDamagedCopies = 999;

    // What a read found: nothing stored, the block, damage, or a file that is there and could not
    // be opened or read (see above).
    enum class EDataState { Absent, Read, Damaged, Unreadable };

    // What identifies one version of a user file: a replacement gives the name a new file. Size,
    // modification time and mode can all be set back by whoever rewrites a file in place (or by
    // two writes within one step of the clock), so the inode's change time stands beside them:
    // the system sets it at every change of the inode's bytes or attributes and no program can
    // set it back.
    struct CFileStamp {
        bool exists = false;
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = 0;
        long long modified = 0; // nanoseconds
        long long changed = 0;  // the inode's change time, nanoseconds
        // Who may read it: a store made unreadable in place (chmod, chown) keeps its size and
        // time, and must still be read again, and refused, before an edit is written over it.
        unsigned mode = 0, owner = 0, group = 0;
        bool operator==(const CFileStamp& other) const = default;
        // A file there whose version is not known: it equals no stamp the disk gives.
        static CFileStamp unknown()
        {
            CFileStamp stamp;
            stamp.exists = true;
            stamp.size = -1;
            return stamp;
        }
    };

    // Folders below a Preferences folder end in "/"; moduleSubFolder is empty or ends in "/";
    // altSubFolder is empty when there is no alternative folder. Nothing touches the disk yet.
    CAppData(const CString& subFolder, const CString& moduleSubFolder, const CString& resourcePrefix,
             const CString& altSubFolder);
    ~CAppData() override;

    // key: a const CString*. Under the store's lock, so listeners may attach from any thread.
    long getFilter(const void* key) override;
    // The key's id, given out on first sight: 1, 2, ... per store, never reused.
    long getFilterNoSync(const CString& key);

    // The key's block with that tag, or an empty buffer. forceReload reads the disk again. A
    // block stating more than maxLength bytes (the bound of what its kind holds) does not read.
    // Damaged: the file was set aside (or left, see above) and out holds what the cache held for
    // the tag, if anything; Unreadable likewise, the file left as it is (getUnreadable says which
    // and why). Absent also for a refused key or a store without folders.
    EDataState getData(const CString& key, CByteBuffer& out, int tag, bool forceReload,
                       int maxLength = CInputStream::MaxBlockLength);
    // getData answering the cached block itself (null for none): a reader that only reads it
    // costs no copy, and holds it as read even when a write replaces the key meanwhile.
    EDataState getShared(const CString& key, CSharedBlock& out, int tag, bool forceReload,
                         int maxLength = CInputStream::MaxBlockLength);
    // A reader of a key's block while it inflates from a file (CInputStream::CBlockCheck): a
    // block it refuses is damage, found before the rest of it inflates. reason: what the user is
    // to hear of a refusal beyond damage (a block refused for its size), empty for plain damage.
    using CBlockCheck = std::function<long(CInputStream& block, CString& reason)>;
    // getShared with the block checked as it inflates. A refusal with a reason is logged with it,
    // and takeSetAsideNotice hands it on with the copy.
    EDataState getShared(const CString& key, CSharedBlock& out, int tag, bool forceReload, int maxLength,
                         const CBlockCheck& check);
    // Writes the block to the user's folder and, when that succeeded, caches it and tells the
    // key's listeners with the sender. Whether the block is stored: false for a refused key, a
    // store without a usable folder, a damaged file that could not be set aside (never written
    // over) and a write that failed (logged). What fails leaves the cache and the file as they
    // were, so that a read after it answers what is stored.
    bool setData(const CString& key, const CByteBuffer& data, const void* sender, int tag);
    // setData of a block of exactly length bytes that write produces into the stream it is given,
    // compressed into the file as they come: the block is never held in memory whole (a list of
    // presets takes tens of MB). The cache forgets the key's block once the file holds the new
    // one, and the next read reads the file. A block that comes out another length than stated,
    // or a failure of write, is a write that failed.
    bool setData(const CString& key, int length, const CFileReplacer::Content& write, const void* sender, int tag);

    // Forgets the key's cached block unless a reader holds it, so that a reader about to read the
    // key again forced, and keeping what it read before, never has the store hold the old block
    // beside the new one (a list of presets inflates to tens of MB). The key then reads from its
    // file, with nothing cached to fall back on. room, when given, is what the key's next reading
    // inflates into from the start (a length its file was found to inflate to), in place of room
    // that grows, copying, as the data arrives. A reader that keeps its records and lets the
    // block go stays current (isCurrentBlock) until the key's file changes or the key is written.
    void letGo(const CString& key, int room = 0);

    // Has the key's next reading from a file without room (letGo) walk its block first, on the
    // same open, and then inflate it into its whole length at once: a block whose packed bytes
    // cannot vouch for its length otherwise grows by copies as it inflates, holding up to half as
    // much again beside what other windows hold. A block that does not walk whole is read as
    // before, and what the disk refused on the walk is the reading's failure.
    void walkAtNextReading(const CString& key);

    // Whether the key's file in the user's folder is another than the one this store last read
    // or wrote (another process replaced, made, removed or rewrote it in place since, whatever
    // size, times and mode it was given back). True for a key this store
    // has neither read from disk nor written, and false for a refused key or a store without
    // folders. A writer that keeps what it read (a list it edits) reads the key again when this
    // holds, before it applies an edit and writes.
    bool isChangedOnDisk(const CString& key);

    // Whether read, a block a reader took of the key, is the one the store holds now. False when
    // another process has replaced the key's file since this store read it (isReplaced set: read
    // it again forced), or when this store has read the file again or written the key since (a
    // reading is a block of its own, but one of a file unchanged since holds the same). The key's
    // block is read when the cache neither holds it nor let go of it unchanged since (letGo).
    bool isCurrentBlock(const CString& key, const std::weak_ptr<const CByteBuffer>& read, int tag, int maxLength,
                        bool& isReplaced);

    // Sets the key's file in the user's folder aside as damaged (first free numbered name, one
    // log line naming it) and forgets the cached block, so that the next read finds the key's
    // other sources or nothing. For damage found inside a block that read; the caller tells the
    // user (no notice is left for takeSetAsideNotice). The copy's full name, or empty when the
    // key is refused or the file could not be moved. Listeners hear nothing.
    CString moveAside(const CString& key);
    // The copy of the key's file set aside since the last call, then forgotten; empty when none.
    // A reader that tells the user in a window takes it, so that one window names each copy even
    // when another reader met the damage first. reason, when given, receives the check's reason
    // for the refusal (empty for damage).
    CString takeSetAsideNotice(const CString& key, CString* reason = nullptr);

    // A string stored under the tag "dstr"; defaultValue when there is none, empty when the
    // stored block holds no readable string.
    CString getString(const CString& key, const CString& defaultValue);
    // setData of the string block: whether it is stored.
    bool setString(const CString& key, const CString& value, const void* sender);

    // Why the store's last write was refused, or failed, for what stands at its key's user file or
    // in its folder. A file that is not a regular one (a symbolic link, a folder, a FIFO, a device)
    // is never opened, written through or replaced, and no write of its key is kept until it is
    // moved away (kind says what it is). Otherwise cause says why in a sentence that the file (or
    // folder) follows after ":": a file that could not be read, a damaged file that could not be
    // set aside, a full or read-only disk, a folder that may not be opened. Empty when the last
    // write was stored, or failed for none of these.
    struct CRefusedTarget {
        CString file;
        CString kind; // in words: "a FIFO", "a symbolic link", ...
        CString cause;
        // Refused because the file could not be read, not for anything a write met.
        bool isUnread = false;
    };
    CRefusedTarget getRefusedTarget();

    // Makes the user's folder where it is missing. False when it cannot be made, the cause then
    // being the refused target (getRefusedTarget, on the folder): something that is no folder
    // standing at its path or at a folder above it, named by what it is, or what the system said.
    bool makeUserFolder();

    // Whether a write of the key would be refused before it is tried: what stands at its user file
    // is no regular file, or that file is damaged and still in place, or could not be read. A
    // writer of several keys as one change asks first, so that none is written when one is not.
    bool isWriteHeldBack(const CString& key);

    // The file the key's last read found there and could not open or read, and why in words
    // ("this account may not read it"); false when the last read met no such file.
    bool getUnreadable(const CString& key, CString& file, CString& why);
    // The files that reads met there and could not open or read, of every key, that no window has
    // named yet; each is then taken as named. A file is named again only once it has read, or
    // when a read fails on it for another cause: every reader that meets it may ask, and one
    // window names it.
    struct CUnreadableNotice {
        CString key;
        CString file;
        CString why;
    };
    void takeUnreadableNotices(std::vector<CUnreadableNotice>& notices);
    // Whether takeUnreadableNotices would give anything.
    bool hasUntoldUnreadable();
    // The copies set aside of every key that isToldByItsReader does not name (a reader that names
    // its own copy in its own window takes it with takeSetAsideNotice), then forgotten: one window
    // names each damaged file once. file is the copy; why is empty.
    using CKeyFilter = std::function<bool(const CString& key)>;
    void takeSetAsideNotices(std::vector<CUnreadableNotice>& notices, const CKeyFilter& isToldByItsReader);
    bool hasUntoldSetAside(const CKeyFilter& isToldByItsReader);

    // A failed write made where no window can tell of it (the engine writing a shared parameter
    // the user changed) leaves a notice here; the editor whose request caused it takes it and
    // tells the user. One notice however many writes failed. The notice keeps the first refused
    // target among them (given in refused when asked for): a later write of another key that is
    // stored clears the store's last refused target, not what the user is to be told.
    void noteUntoldWriteFailure();
    bool takeUntoldWriteFailure(CRefusedTarget* refused = nullptr);

    // Works out the full folders from the Preferences folders; false without a user folder.
    bool assignBaseFolder();

    // Forgets the folders and the cache, as after construction; filter ids stay, so attached
    // listeners keep hearing their keys. For tests that point the Preferences folders elsewhere.
    void reset();

    static bool isKeyAllowed(const CString& key);

    // The key's file in the user's folder, the folders worked out first if they were not; empty
    // for a refused key or a store without a user folder.
    CString getUserFile(const CString& key);
    // Whether nothing stands at the key's user file (the system answers ENOENT or ENOTDIR for
    // its name): the one case in which the key's other sources stand in for it. False for a
    // refused key, a store without a user folder, and a name the system could not look at.
    bool isUserFileMissing(const CString& key);

    const CString& getUserFolder() const { return userFolder; }
    const CString& getLocalFolder() const { return localFolder; }
    const CString& getAltFolder() const { return altFolder; }
    // The writer of the key files, through which tests make a write fail.
    CFileReplacer& getReplacer() { return replacer; }

protected:
    CString subFolder;
    CString moduleSubFolder;
    CString resourcePrefix;
    CString altSubFolder;
    CString userFolder;
    CString localFolder;
    CString altFolder;
    bool isBaseAssigned = false;
    bool isFolderTested = false;
    bool isFolderUsable = false;
    CSyncObject sync;
    long lastFilterId = 0;
    CMap<CString, long> filters;
    CMap<long, CItemData> items;
    CFileReplacer replacer;
    // Per filter id: copies set aside that no window has named yet, and why when a check said.
    struct CSetAside {
        CString copy;
        CString reason;
    };
    CMap<long, CSetAside> setAsideNotices;
    bool isUntoldWriteFailure = false;
    CRefusedTarget untoldRefusedTarget;
    CRefusedTarget refusedTarget;
    // Per filter id: the damaged file left in place and logged (the user's own file when it could
    // not be set aside, which holds back every write of the key).
    CMap<long, CString> damagedInPlace;
    // Per filter id: why the user's damaged file could not be set aside, in words.
    CMap<long, CString> setAsideFailures;
    // Per filter id: the file the last read found there and could not open or read, and why.
    struct CUnreadable {
        CString file;
        CString why;
        bool isTold = false;
    };
    CMap<long, CUnreadable> unreadable;
    // Per filter id: the user file as this store last read or wrote it.
    CMap<long, CFileStamp> stamps;
    // Per filter id: the length of a block written as it was produced (not cached), with the
    // file that holds it. Reading that file again, the block gets its room at once instead of
    // growing by copies as it inflates (a block that packs very well is not trusted with its
    // stated length otherwise).
    struct CWrittenBlock {
        CFileStamp file;
        int length = 0;
    };
    CMap<long, CWrittenBlock> writtenBlocks;
    // The room letGo gave a key's next reading.
    CMap<long, int> rooms;
    // The keys whose next reading from a file walks first (walkAtNextReading).
    CMap<long, bool> walks;
    // Per filter id: earlier readings of the key's file as it still is (blocks letGo forgot, or
    // that a reading of the unchanged file replaced), each holding what the cached block holds,
    // until the file changes or the key is written. A reader that kept only its records of one is
    // still current (isCurrentBlock), so that no block of tens of MB is kept for readers to tell,
    // nor does one reader's reading make another's stale. The newest MaxSameReadings are kept.
    static constexpr size_t MaxSameReadings = 8;
    CMap<long, std::vector<std::weak_ptr<const CByteBuffer>>> sameReadings;
    // Under the lock: block joins the key's readings of its file as it is.
    void keepSameReading(long id, const CSharedBlock& block);
    // Per filter id: the user file as it was when the cached block was read from it or written.
    CMap<long, CFileStamp> cachedStamps;
    // Under the lock: whether file, a user file that is there, is the one the cached block holds.
    bool isCachedFile(long id, const CFileStamp& file) const;

private:
    void assignBaseOnce();
    // makeUserFolder under the lock.
    bool makeUserFolderLocked();
    // Reads the block from the first source that is there: 1 read, 0 no source, -1 damaged (or
    // past maxLength, or refused by the check, which may give reason), -2 a file there that could
    // not be opened or read (reason says why). path is the file read, empty for an embedded
    // default.
    // walk: a file's block is walked first and out given its length as room, when out has none.
    int readFromSources(const CString& key, CByteBuffer& out, int tag, int maxLength, CString& path,
                        const CBlockCheck* check, CString& reason, bool walk = false);
    EDataState getShared(const CString& key, CSharedBlock& out, int tag, bool forceReload, int maxLength,
                         const CBlockCheck* check);
    // Under the lock: the damaged file read for the key set aside (the copy's name returned) or,
    // where it cannot be, logged once (empty returned); reason, when given, goes into the log
    // line and the notice.
    CString keepDamaged(const CString& key, long id, const CString& path, const CString& reason = CString());
    // Under the lock: the user's file renamed to the first free copy name and logged; empty when
    // it could not be.
    CString setAsideLocked(const CString& key, long id, const CString& reason = CString());
    // Under the lock: a write would replace a damaged user file that is still in place; one more
    // try to set it aside first.
    bool isHeldBack(const CString& key, long id);
    // Under the lock: the user's file of the key could not be read at the last read and is still
    // there, so that nothing may be written over it; refusedTarget and the log say so.
    bool isUnreadHeldBack(const CString& key, long id);
    // setData's work once the content is known: cached is the block the cache then holds, or
    // null for none; length is the block's.
    bool storeData(const CString& key, const CFileReplacer::Content& content, const CByteBuffer* cached, int length,
                   const void* sender, int tag);
    // Replaces the key's file whole with what write produces (never a part written); false on
    // failure, logged. stamp: the file written, as it took the key's name.
    bool writeUserFile(const CString& key, const CFileReplacer::Content& write, CFileStamp& stamp);
    CFileStamp stampOf(const CString& key) const;
    static CFileStamp stampOfFile(const CString& file);
};

} // namespace lumo
