// The application-data store against temporary user, local and module folders.
#include "CAppData.h"
#include "CAppDataGlobal.h"
#include "CAppDataGroup.h"
#include "CAppDataListener.h"
#include "CAppDataLocal.h"
#include "CConsole.h"
#include "CResourceReader.h"
#include "CSyncKeeper.h"
#include "CUpdateData.h"
#include "CMemoryBlockPoolAllocator.h"
#include "CMemoryReader.h"
#include "TestAppDataFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <functional>

using namespace lumo;
using namespace lumo::apptest;

namespace {

enum class Scope { Global, Group, Local };

std::unique_ptr<CAppData> makeStore(Scope scope)
{
    switch (scope) {
    case Scope::Global:
        return std::unique_ptr<CAppData>(new CAppDataGlobal("Quenlor", "Audio Plug-Ins"));
    case Scope::Group:
        return std::unique_ptr<CAppData>(new CAppDataGroup("Quenlor", "Audio Plug-Ins"));
    case Scope::Local:
        break;
    }
    return std::unique_ptr<CAppData>(new CAppDataLocal("Quenlor", "Audio Plug-Ins", "Dravel"));
}

constexpr int DataTag = makeTag("adat");

// Embedded defaults registered for one test.
class Resources {
public:
    ~Resources()
    {
        for (const std::string& name : names)
            CResourceReader::MemoryResList.erase(CString(name.c_str()));
    }
    void add(const std::string& name, const std::string& bytes)
    {
        keep.push_back(std::make_unique<std::string>(bytes));
        CResourceReader::CResourceInfo& info = CResourceReader::MemoryResList[CString(name.c_str())];
        info.data = reinterpret_cast<const unsigned char*>(keep.back()->data());
        info.size = static_cast<int>(keep.back()->size());
        names.push_back(name);
    }
    void remove(const std::string& name) { CResourceReader::MemoryResList.erase(CString(name.c_str())); }

private:
    std::vector<std::unique_ptr<std::string>> keep;
    std::vector<std::string> names;
};

class Listener : public CAppDataListener<int> {
public:
    using CAppDataListener::CAppDataListener;
    ~Listener() override { setUpdateNotifier(nullptr, nullptr); }
    void onUpdate(const CUpdateData* data) override
    {
        ++calls;
        sender = data->sender;
        filter = data->filter;
    }
    int calls = 0;
    const void* sender = nullptr;
    long filter = 0;
};

// Collects what the log receives while a test runs.
class LogLines : public CConsole {
public:
    LogLines() { CConsole::attachConsole(this); }
    ~LogLines() override { CConsole::attachConsole(nullptr); }
    void echo(const char* line) override
    {
        CSyncKeeper keeper(sync);
        lines.emplace_back(line);
    }
    CSyncObject sync;
    std::vector<std::string> lines;
};

class AppData : public AppDataFolders {
protected:
    std::string read(CAppData& store, const char* key, int tag, bool forceReload = false)
    {
        CAppData::CByteBuffer out;
        store.getData(CString(key), out, tag, forceReload);
        return bytesOf(out);
    }
    std::string readString(CAppData& store, const char* key)
    {
        return std::string(store.getString(CString(key), CString("<default>")).getASCIIPtr());
    }
    // The block of a stored string, uncompressed.
    static std::string stringPayload(const char* text)
    {
        CWriteSeqBuffer out(256);
        EXPECT_EQ(out.writeString(CString(text)), 0);
        CAppData::CByteBuffer payload;
        out.moveToBuffer(payload);
        return bytesOf(payload);
    }
    void store(CAppData& store, const char* key, const std::string& bytes, int tag, const void* sender = nullptr)
    {
        CAppData::CByteBuffer blob;
        fillBlob(blob, bytes);
        store.setData(CString(key), blob, sender, tag);
    }

    Resources resources;
};

struct SearchOrderCase {
    const char* name;
    Scope scope;
    std::vector<std::string> files; // below the root, in the order they are searched
    std::string resource;
};

class AppDataSearchOrder : public AppData, public testing::WithParamInterface<SearchOrderCase> {};

} // namespace

TEST_P(AppDataSearchOrder, EachSourceIsReadOnlyWhenTheEarlierOnesAreMissing)
{
    const SearchOrderCase& c = GetParam();
    for (size_t i = 0; i < c.files.size(); ++i)
        writeFile(root / c.files[i], stringBlockOf(("file " + std::to_string(i)).c_str()));
    resources.add(c.resource, stringBlockOf("embedded"));

    for (size_t i = 0; i < c.files.size(); ++i) {
        auto store = makeStore(c.scope);
        EXPECT_EQ(readString(*store, "order"), "file " + std::to_string(i)) << c.files[i];
        std::filesystem::remove(root / c.files[i]);
    }
    EXPECT_EQ(readString(*makeStore(c.scope), "order"), "embedded");
    resources.remove(c.resource);
    EXPECT_EQ(readString(*makeStore(c.scope), "order"), "<default>");
}

INSTANTIATE_TEST_SUITE_P(
    Scopes, AppDataSearchOrder,
    testing::Values(SearchOrderCase{"Global",
                                    Scope::Global,
                                    {"user/Quenlor/order", "local/Quenlor/order", "user/Quenlor/Audio Plug-Ins/order",
                                     "module/order"},
                                    "AppDataGlobal_order"},
                    SearchOrderCase{"Group",
                                    Scope::Group,
                                    {"user/Quenlor/Audio Plug-Ins/order", "local/Quenlor/Audio Plug-Ins/order",
                                     "module/order"},
                                    "AppDataGroup_order"},
                    SearchOrderCase{"Local",
                                    Scope::Local,
                                    {"user/Quenlor/Audio Plug-Ins/Dravel/order",
                                     "local/Quenlor/Audio Plug-Ins/Dravel/order", "module/Dravel/order"},
                                    "AppDataLocal_order"}),
    [](const testing::TestParamInfo<SearchOrderCase>& info) { return std::string(info.param.name); });

TEST_F(AppData, FoldersComeFromThePreferencesFolders)
{
    auto global = makeStore(Scope::Global);
    auto local = makeStore(Scope::Local);
    ASSERT_TRUE(global->assignBaseFolder());
    ASSERT_TRUE(local->assignBaseFolder());
    EXPECT_EQ(std::string(global->getUserFolder().getASCIIPtr()), user.string() + "/Quenlor/");
    EXPECT_EQ(std::string(global->getLocalFolder().getASCIIPtr()), this->local.string() + "/Quenlor/");
    EXPECT_EQ(std::string(global->getAltFolder().getASCIIPtr()), user.string() + "/Quenlor/Audio Plug-Ins/");
    EXPECT_EQ(std::string(local->getUserFolder().getASCIIPtr()), user.string() + "/Quenlor/Audio Plug-Ins/Dravel/");
    EXPECT_TRUE(local->getAltFolder().isEmpty());

    std::filesystem::remove_all(this->local);
    auto noLocal = makeStore(Scope::Group);
    ASSERT_TRUE(noLocal->assignBaseFolder());
    EXPECT_TRUE(noLocal->getLocalFolder().isEmpty());
}

TEST_F(AppData, OnlyTheGlobalStoreFallsBackToTheGroupFolder)
{
    writeFile(user / "Quenlor/Audio Plug-Ins/shared", stringBlockOf("group file"));
    writeFile(user / "Quenlor/only-global", stringBlockOf("global file"));
    EXPECT_EQ(readString(*makeStore(Scope::Global), "shared"), "group file");
    EXPECT_EQ(readString(*makeStore(Scope::Local), "shared"), "<default>");
    EXPECT_EQ(readString(*makeStore(Scope::Group), "only-global"), "<default>");
}

TEST_F(AppData, EmbeddedDefaultWhenNoFileHoldsTheKey)
{
    resources.add("AppDataLocal_palette", blockOf("palette bytes", DataTag));
    auto store = makeStore(Scope::Local);
    EXPECT_EQ(read(*store, "palette", DataTag), "palette bytes");
    EXPECT_EQ(read(*store, "no-such-key", DataTag), "");
    EXPECT_EQ(readString(*store, "no-such-key"), "<default>");
    // The defaults belong to their scope.
    EXPECT_EQ(read(*makeStore(Scope::Global), "palette", DataTag), "");
}

TEST_F(AppData, DamagedUserFileReadsAsEmptyWhateverFollowsIt)
{
    resources.add("AppDataLocal_damaged", stringBlockOf("embedded"));
    writeFile(local / "Quenlor/Audio Plug-Ins/Dravel/damaged", stringBlockOf("local"));
    std::string block = stringBlockOf("user value");
    block.resize(block.size() - 3); // cut short
    writeFile(user / "Quenlor/Audio Plug-Ins/Dravel/damaged", block);
    EXPECT_EQ(readString(*makeStore(Scope::Local), "damaged"), "<default>");

    std::string flipped = stringBlockOf("user value");
    flipped[5] ^= 0x40; // length no longer matches its checksum
    writeFile(user / "Quenlor/Audio Plug-Ins/Dravel/damaged", flipped);
    EXPECT_EQ(readString(*makeStore(Scope::Local), "damaged"), "<default>");
}

// A block of another tag is not what the key holds: one flipped bit of its header gives the same.
// It reads as empty and, like any block that does not read, is kept aside rather than taken for
// nothing stored.
TEST_F(AppData, BlockWithAnotherTagReadsAsEmpty)
{
    const std::filesystem::path folder = user / "Quenlor/Audio Plug-Ins/Dravel";
    const std::string bytes = blockOf("data", DataTag);
    writeFile(folder / "tagged", bytes);
    auto store = makeStore(Scope::Local);
    EXPECT_EQ(read(*store, "tagged", CAppData::StringTag), "");
    EXPECT_EQ(readFile(folder / "tagged.damaged"), bytes);
    EXPECT_EQ(read(*store, "tagged", DataTag), "");
}

TEST_F(AppData, CachedKeyIsServedFromMemoryAndOnlyUnderItsTag)
{
    auto store = makeStore(Scope::Local);
    store->setString(CString("cached"), CString("first"), nullptr);
    // Another process rewrites the file meanwhile.
    writeFile(user / "Quenlor/Audio Plug-Ins/Dravel/cached", stringBlockOf("second"));
    EXPECT_EQ(readString(*store, "cached"), "first");
    EXPECT_EQ(read(*store, "cached", DataTag), "");
    EXPECT_EQ(readString(*store, "cached"), "first");
    // A forced reload sees the other process's value, which stays cached.
    CAppData::CByteBuffer out;
    store->getData(CString("cached"), out, CAppData::StringTag, true);
    EXPECT_EQ(readString(*store, "cached"), "second");

    // With the file gone, a forced reload keeps what the cache holds for that tag only.
    std::filesystem::remove(user / "Quenlor/Audio Plug-Ins/Dravel/cached");
    store->getData(CString("cached"), out, CAppData::StringTag, true);
    EXPECT_NE(bytesOf(out), "");
    store->getData(CString("cached"), out, DataTag, true);
    EXPECT_EQ(bytesOf(out), "");
}

// Readers of a large block share the cache's one copy; what a reader holds stays as it read it
// while writes and reloads replace the key, and every answer is the file's bytes or the last good.
TEST_F(AppData, SharedReadsHoldTheCachedBlockAsReadWhateverReplacesItLater)
{
    auto store = makeStore(Scope::Local);
    const auto file = user / "Quenlor/Audio Plug-Ins/Dravel/shared";
    const std::string first(70000, 'a');
    writeFile(file, blockOf(first, DataTag));
    CAppData::CSharedBlock one;
    CAppData::CSharedBlock two;
    EXPECT_EQ(store->getShared(CString("shared"), one, DataTag, false), CAppData::EDataState::Read);
    EXPECT_EQ(store->getShared(CString("shared"), two, DataTag, false), CAppData::EDataState::Read);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one.get(), two.get()) << "a second reader copied the block";
    EXPECT_EQ(bytesOf(*one), first);

    // Another tag, or a bound below the block's length, gets nothing from it.
    CAppData::CSharedBlock other;
    EXPECT_EQ(store->getShared(CString("shared"), other, CAppData::StringTag, false), CAppData::EDataState::Absent);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(store->getShared(CString("shared"), other, DataTag, false, 69999), CAppData::EDataState::Absent);
    EXPECT_EQ(other, nullptr);

    AppData::store(*store, "shared", "written", DataTag);
    EXPECT_EQ(bytesOf(*one), first) << "a write changed a block a reader holds";
    EXPECT_EQ(read(*store, "shared", DataTag), "written");

    writeFile(file, blockOf(std::string(10, 'b'), DataTag));
    EXPECT_EQ(store->getShared(CString("shared"), two, DataTag, true), CAppData::EDataState::Read);
    EXPECT_EQ(bytesOf(*two), std::string(10, 'b'));
    EXPECT_EQ(bytesOf(*one), first);

    // A damaged file: the reader gets the last good block, never a part inflated.
    std::string cut = blockOf(std::string(5000, 'x'), DataTag);
    cut.resize(cut.size() - 2);
    writeFile(file, cut);
    EXPECT_EQ(store->getShared(CString("shared"), two, DataTag, true), CAppData::EDataState::Damaged);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(bytesOf(*two), std::string(10, 'b'));
}

// A reader about to read a key again forced, keeping what it read, lets the cached block go first:
// a block a reader still holds stays cached, one nobody holds is freed before the next reading
// (never held beside it), and with nothing cached a damaged file answers nothing.
TEST_F(AppData, ABlockLetGoIsFreedUnlessAReaderHoldsIt)
{
    auto store = makeStore(Scope::Local);
    const auto file = user / "Quenlor/Audio Plug-Ins/Dravel/shared";
    writeFile(file, blockOf(std::string(70000, 'a'), DataTag));
    CAppData::CSharedBlock held;
    ASSERT_EQ(store->getShared(CString("shared"), held, DataTag, false), CAppData::EDataState::Read);
    const std::weak_ptr<const CAppData::CByteBuffer> first = held;
    store->letGo(CString("shared"));
    CAppData::CSharedBlock again;
    ASSERT_EQ(store->getShared(CString("shared"), again, DataTag, false), CAppData::EDataState::Read);
    EXPECT_EQ(again.get(), held.get()) << "held by a reader: still the cache's";

    again.reset();
    held.reset();
    store->letGo(CString("shared"));
    EXPECT_TRUE(first.expired()) << "nobody held it: freed";
    writeFile(file, blockOf(std::string(10, 'b'), DataTag));
    ASSERT_EQ(store->getShared(CString("shared"), again, DataTag, true), CAppData::EDataState::Read);
    EXPECT_EQ(bytesOf(*again), std::string(10, 'b'));

    again.reset();
    store->letGo(CString("shared"));
    std::string cut = blockOf(std::string(5000, 'x'), DataTag);
    cut.resize(cut.size() - 2);
    writeFile(file, cut);
    LogLines log;
    EXPECT_EQ(store->getShared(CString("shared"), again, DataTag, true), CAppData::EDataState::Damaged);
    EXPECT_EQ(again, nullptr) << "nothing cached to fall back on";
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".damaged"));
}

// A reader that keeps its records and lets the block go (a window showing a list of tens of MB)
// stays current while the file is as it read it, whoever reads it again meanwhile: nothing is
// kept for it to tell, and no other reader's reading makes it read again. A change of the file,
// by another process or by this store, or the file set aside, makes every earlier reading stale.
TEST_F(AppData, AReadingLetGoStaysCurrentUntilTheFileChanges)
{
    const CString key("shared");
    const auto file = user / "Quenlor/Audio Plug-Ins/Dravel/shared";
    auto store = makeStore(Scope::Local);
    auto other = makeStore(Scope::Local); // another process, with its own cache
    writeFile(file, blockOf(std::string(70000, 'a'), DataTag));
    const auto current = [&](const std::weak_ptr<const CAppData::CByteBuffer>& read, bool replaced = false) {
        bool isReplaced = !replaced;
        const bool is = store->isCurrentBlock(key, read, DataTag, CInputStream::MaxBlockLength, isReplaced);
        EXPECT_EQ(isReplaced, replaced);
        return is;
    };
    const auto readLetGo = [&](bool forced) {
        CAppData::CSharedBlock block;
        EXPECT_EQ(store->getShared(key, block, DataTag, forced), CAppData::EDataState::Read);
        const std::weak_ptr<const CAppData::CByteBuffer> read = block;
        block.reset();
        store->letGo(key);
        EXPECT_TRUE(read.expired()) << "let go, and nobody holds it";
        return read;
    };

    const auto first = readLetGo(false);
    EXPECT_TRUE(current(first));
    EXPECT_FALSE(current(std::weak_ptr<const CAppData::CByteBuffer>())) << "never read";
    const auto second = readLetGo(false);
    const auto third = readLetGo(true);
    EXPECT_TRUE(current(first)) << "read again as it was";
    EXPECT_TRUE(current(second));
    EXPECT_TRUE(current(third));

    // Read again and held: the cache's block and the earlier readings are all current.
    CAppData::CSharedBlock held;
    ASSERT_EQ(store->getShared(key, held, DataTag, true), CAppData::EDataState::Read);
    EXPECT_TRUE(current(held));
    EXPECT_TRUE(current(first));
    held.reset();

    other->setData(key, CAppData::CByteBuffer(), nullptr, DataTag);
    EXPECT_FALSE(current(first, true)) << "replaced by another process";
    const auto fourth = readLetGo(true);
    EXPECT_FALSE(current(first)) << "a reading of the replaced file holds another list";
    EXPECT_TRUE(current(fourth));

    AppData::store(*store, "shared", "own", DataTag);
    EXPECT_FALSE(current(fourth)) << "written by this store";
    const auto fifth = readLetGo(false);
    EXPECT_TRUE(current(fifth));
    EXPECT_FALSE(store->moveAside(key).isEmpty());
    EXPECT_FALSE(current(fifth, true)) << "set aside";
}

// A block whose length its packed bytes cannot vouch for (runs of one byte) gets room as it
// inflates, doubling: a length just past a doubled room takes the whole length at once rather
// than doubling once more and then growing by the last few bytes, which copies the room held
// into a second of the same size. Every growth holds old and new room at most one and a half
// times the block.
TEST_F(AppData, ABlockGrowingAsItInflatesNeverHoldsItTwice)
{
    auto store = makeStore(Scope::Local);
    const int length = (2 << 20) + 4096;
    writeFile(user / "Quenlor/Audio Plug-Ins/Dravel/zeros", blockOf(std::string(length, '\0'), DataTag));
    const long long before = CMemoryBlockPoolAllocator::getBytesInUse();
    // What the reading held after its last piece (-1 before the first), and the most it held
    // across a growth of its room: the room before and after.
    long long held = -1;
    long long mostHeldAcross = 0;
    const CAppData::CBlockCheck walk = [&](CInputStream& block, CString&) {
        unsigned char piece[4096];
        for (int done = 0; done < length; done += static_cast<int>(sizeof piece)) {
            if (const long error = block.read(piece, sizeof piece))
                return error;
            const long long now = CMemoryBlockPoolAllocator::getBytesInUse() - before;
            if (held >= 0 && now > held)
                mostHeldAcross = std::max(mostHeldAcross, held + now);
            held = now;
        }
        return 0L;
    };
    CAppData::CSharedBlock block;
    ASSERT_EQ(store->getShared(CString("zeros"), block, DataTag, false, length, walk), CAppData::EDataState::Read);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->getCapacity(), length);
    EXPECT_GT(mostHeldAcross, 0) << "the room grew";
    // Beside the room, the file's and the inflater's buffers (counted twice here).
    EXPECT_LE(mostHeldAcross, length + length / 2 + 262144);

    // Let go with the length its file was found to inflate to, the key's next reading gets that
    // room at once and never grows.
    block.reset();
    store->letGo(CString("zeros"), length);
    held = -1;
    mostHeldAcross = 0;
    ASSERT_EQ(store->getShared(CString("zeros"), block, DataTag, true, length, walk), CAppData::EDataState::Read);
    EXPECT_EQ(block->getCapacity(), length);
    EXPECT_EQ(mostHeldAcross, 0) << "the room did not grow";
}

// A reading asked to walk first inflates the file's block once to learn its length, on the same
// open, and then reads it into that room at once: it never grows, and gives the file's bytes. A
// file that does not walk whole is read as before: damage is still set aside as damage.
TEST_F(AppData, AWalkedReadingGetsItsWholeRoomAtOnce)
{
    auto store = makeStore(Scope::Local);
    const int length = (2 << 20) + 4096;
    const auto file = user / "Quenlor/Audio Plug-Ins/Dravel/zeros";
    std::string bytes(length, '\0');
    bytes[length - 1] = 'z';
    writeFile(file, blockOf(bytes, DataTag));
    const long long before = CMemoryBlockPoolAllocator::getBytesInUse();
    long long held = -1;
    bool isGrown = false;
    const CAppData::CBlockCheck watch = [&](CInputStream& block, CString&) {
        unsigned char piece[4096];
        for (int done = 0; done < length; done += static_cast<int>(sizeof piece)) {
            if (const long error = block.read(piece, sizeof piece))
                return error;
            const long long now = CMemoryBlockPoolAllocator::getBytesInUse() - before;
            isGrown = isGrown || (held >= 0 && now > held + 262144);
            held = now;
        }
        return 0L;
    };
    store->walkAtNextReading(CString("zeros"));
    CAppData::CSharedBlock block;
    ASSERT_EQ(store->getShared(CString("zeros"), block, DataTag, true, length, watch), CAppData::EDataState::Read);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->getCapacity(), length);
    EXPECT_FALSE(isGrown) << "the room grew";
    EXPECT_TRUE(bytesOf(*block) == bytes);

    block.reset();
    store->letGo(CString("zeros"));
    std::string cut = blockOf(std::string(5000, 'x'), DataTag);
    cut.resize(cut.size() - 2);
    writeFile(file, cut);
    LogLines log;
    store->walkAtNextReading(CString("zeros"));
    EXPECT_EQ(store->getShared(CString("zeros"), block, DataTag, true), CAppData::EDataState::Damaged);
    EXPECT_EQ(block, nullptr);
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".damaged"));
}

// A forced reload inflates into the room of the key's last reading: whatever the new length,
// shorter, equal or longer (also beyond the first room a block gets), the caller and the cache
// receive exactly the file's bytes, and a damaged file still falls back to the last good ones.
TEST_F(AppData, ForcedReloadsOfEveryLengthGiveExactlyTheFileBytes)
{
    auto store = makeStore(Scope::Local);
    const auto file = user / "Quenlor/Audio Plug-Ins/Dravel/reloaded";
    const std::string contents[] = {
        std::string(100, 'a'), std::string(100, 'b'), std::string(5000, 'c'), std::string(10, 'd'),
        std::string(70000, 'e'), std::string(70000, 'f') + "g", std::string(70001, 'h'), std::string(1, 'i'),
    };
    CAppData::CByteBuffer out;
    for (const std::string& content : contents) {
        SCOPED_TRACE(content.size());
        writeFile(file, blockOf(content, DataTag));
        // The caller's buffer too may hold room of another length.
        store->getData(CString("reloaded"), out, DataTag, true);
        EXPECT_EQ(bytesOf(out), content);
        EXPECT_EQ(read(*store, "reloaded", DataTag), content) << "the cache";
    }
    std::string cut = blockOf(std::string(5000, 'x'), DataTag);
    cut.resize(cut.size() - 2);
    writeFile(file, cut);
    EXPECT_EQ(read(*store, "reloaded", DataTag, true), contents[std::size(contents) - 1]);
}

TEST_F(AppData, WrittenValueReachesTheFileOfTheUserFolderOnly)
{
    auto store = makeStore(Scope::Group);
    store->setString(CString("ui-state"), CString("open"), nullptr);
    EXPECT_EQ(filesBelowRoot(), std::vector<std::string>{"user/Quenlor/Audio Plug-Ins/ui-state"});
    EXPECT_EQ(readFile(user / "Quenlor/Audio Plug-Ins/ui-state"), stringBlockOf("open"));
    EXPECT_EQ(readString(*makeStore(Scope::Group), "ui-state"), "open");

    store->setString(CString("ui-state"), CString("closed"), nullptr);
    EXPECT_EQ(filesBelowRoot().size(), 1u); // no temporary file left behind
    EXPECT_EQ(readString(*makeStore(Scope::Group), "ui-state"), "closed");
}

// A block written as it is produced reaches the file byte for byte as a block held whole would,
// is announced, and is read back from the file (the cache does not hold it). A block that comes
// out another length than stated, or whose writer fails, stores nothing and is not announced:
// the file and the cached block stay.
TEST_F(AppData, ABlockWrittenAsItIsProducedIsStoredAsAWholeOne)
{
    const std::filesystem::path file = user / "Quenlor/Audio Plug-Ins/Dravel/streamed";
    const CString key("streamed");
    auto store = makeStore(Scope::Local);
    Listener listener(nullptr);
    listener.setUpdateNotifier(store.get(), &key);
    const std::string bytes = stringPayload("a block written as it comes out");
    const auto produce = [&](size_t from, size_t to) {
        return [&bytes, from, to](COutputStream& out) {
            return out.write(bytes.data() + from, static_cast<int>(to - from));
        };
    };
    int owner = 0;
    ASSERT_TRUE(store->setData(key, static_cast<int>(bytes.size()),
                               [&](COutputStream& out) {
                                   const long first = produce(0, 5)(out);
                                   return first != 0 ? first : produce(5, bytes.size())(out);
                               },
                               &owner, CAppData::StringTag));
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.sender, &owner);
    EXPECT_FALSE(store->isChangedOnDisk(key)) << "its own write";
    store->setString(key, CString("a block written as it comes out"), nullptr);
    const std::string whole = readFile(file);
    ASSERT_TRUE(store->setData(key, static_cast<int>(bytes.size()), produce(0, bytes.size()), nullptr,
                               CAppData::StringTag));
    EXPECT_EQ(readFile(file), whole) << "the bytes a whole block makes";
    writeFile(file, stringBlockOf("changed by hand"));
    EXPECT_EQ(readString(*store, "streamed"), "changed by hand") << "read from the file, not the cache";

    const int calls = listener.calls;
    // A writer whose source fails: its reading error ends the write.
    const CFileReplacer::Content failing = [](COutputStream&) {
        unsigned char byte = 0;
        CMemoryReader empty(&byte, 0);
        return empty.read(&byte, 1);
    };
    const struct {
        const char* name;
        int length;
        CFileReplacer::Content write;
    } failures[] = {
        { "fewer bytes than stated", static_cast<int>(bytes.size()) + 1, produce(0, bytes.size()) },
        { "more bytes than stated", static_cast<int>(bytes.size()) - 1, produce(0, bytes.size()) },
        { "the writer fails", static_cast<int>(bytes.size()), failing },
    };
    for (const auto& f : failures) {
        LogLines log;
        EXPECT_FALSE(store->setData(key, f.length, f.write, nullptr, CAppData::StringTag)) << f.name;
        EXPECT_EQ(readFile(file), stringBlockOf("changed by hand")) << f.name;
        EXPECT_EQ(readString(*store, "streamed"), "changed by hand") << f.name;
        EXPECT_EQ(listener.calls, calls) << f.name;
        ASSERT_FALSE(log.lines.empty()) << f.name;
        EXPECT_EQ(log.lines[0], "Application data 'streamed' could not be stored.") << f.name;
    }
    EXPECT_EQ(filesBelowRoot(), std::vector<std::string>{"user/Quenlor/Audio Plug-Ins/Dravel/streamed"})
        << "no temporary file left behind";
}

// The writer is told, and a read answers what the file holds, not what failed to reach it.
TEST_F(AppData, FailedWriteKeepsThePreviousFileAndValue)
{
    const std::filesystem::path file = user / "Quenlor/Audio Plug-Ins/Dravel/big";
    auto store = makeStore(Scope::Local);
    store->setString(CString("big"), CString("previous"), nullptr);
    const std::string previous = readFile(file);
    Listener listener(nullptr);
    const CString key("big");
    listener.setUpdateNotifier(store.get(), &key);

    // Random bytes do not compress: the new file cannot fit under a small size limit, so the
    // write stops part way, as it would when the disk fills up.
    std::string noise(64 * 1024, '\0');
    unsigned state = 12345;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    CAppData::CByteBuffer blob;
    fillBlob(blob, noise);
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    LogLines log;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool stored = store->setData(key, blob, nullptr, DataTag);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(stored);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(readFile(file), previous);
    EXPECT_EQ(filesBelowRoot().size(), 1u);
    ASSERT_FALSE(log.lines.empty());
    // The cause is the one the system gave for the failed step, in the log and for the message.
    EXPECT_EQ(log.lines[0], "Application data 'big' could not be stored: File too large.");
    const CAppData::CRefusedTarget refused = store->getRefusedTarget();
    EXPECT_EQ(std::string(refused.cause.getASCIIPtr()),
              "No change can be kept: the system refused to write in this folder (File too large)");
    EXPECT_EQ(std::string(refused.file.getASCIIPtr()), (file.parent_path() / "").string());
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(read(*store, "big", DataTag), "");
    EXPECT_EQ(readString(*store, "big"), "previous");
}

// What stands in the place of a key's user file and is no regular file is the user's: a write of
// the key is refused, logged and named by the store for the message, and nothing is opened,
// written through, replaced or left beside it (a FIFO would hold the writer for ever, a link to a
// device would swallow the store). A read never opens a FIFO or a device: it falls to the next
// source. Once the thing is moved away, the next write lands.
TEST_F(AppData, AKeyWhoseFileIsNoRegularFileIsNeverWrittenOrOpened)
{
    namespace fs = std::filesystem;
    const fs::path folder = user / "Quenlor";
    const fs::path outside = root / "outside";
    struct Case {
        const char* name;
        const char* kind;
        std::function<bool(const fs::path&)> make;
        // What a read of the key then gives: what stands there is there, and the local file
        // never stands in for it; only a link that leads nowhere is no file.
        const char* read;
    };
    const Case cases[] = {
        {"folder", "a folder", [](const fs::path& at) { return fs::create_directory(at); }, "<default>"},
        {"FIFO", "a FIFO", [](const fs::path& at) { return mkfifo(at.c_str(), 0644) == 0; }, "<default>"},
        {"link to a device", "a symbolic link",
         [](const fs::path& at) { return symlink("/dev/zero", at.c_str()) == 0; }, "<default>"},
        {"link to a file", "a symbolic link",
         [&](const fs::path& at) {
             writeFile(outside, stringBlockOf("linked"));
             return symlink(outside.c_str(), at.c_str()) == 0;
         },
         "linked"},
        {"link to nothing", "a symbolic link",
         [&](const fs::path& at) { return symlink((root / "nowhere").c_str(), at.c_str()) == 0; }, "local"},
        {"device", "a device", [](const fs::path& at) { return mknod(at.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0; },
         "<default>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / "blocked";
        fs::create_directories(folder);
        if (!c.make(file)) {
            // Making a device node takes a privilege a test run may not have.
            EXPECT_EQ(std::string(c.name), "device") << "could not be made";
            continue;
        }
        writeFile(local / "Quenlor/blocked", stringBlockOf("local"));
        const auto entries = [&] {
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
            return names;
        };
        const std::vector<std::string> before = entries();
        const fs::file_type kindBefore = fs::symlink_status(file).type();
        const fs::path linkedBefore = fs::is_symlink(file) ? fs::read_symlink(file) : fs::path();
        const std::string outsideBytes = readFile(outside);
        auto store = makeStore(Scope::Global);
        Listener listener(nullptr);
        const CString key("blocked");
        listener.setUpdateNotifier(store.get(), &key);
        EXPECT_EQ(readString(*store, "blocked"), c.read);
        LogLines log;
        EXPECT_FALSE(store->setString(key, CString("value"), nullptr));
        EXPECT_EQ(listener.calls, 0);
        EXPECT_EQ(log.lines, std::vector<std::string>{"Application data 'blocked' was not stored: '" + file.string() +
                                                      "' is " + c.kind +
                                                      ", not a regular file, and nothing is written in its place."});
        const CAppData::CRefusedTarget refused = store->getRefusedTarget();
        EXPECT_EQ(std::string(refused.file.getASCIIPtr()), file.string());
        EXPECT_EQ(std::string(refused.kind.getASCIIPtr()), c.kind);
        EXPECT_EQ(entries(), before) << "nothing beside it";
        EXPECT_EQ(fs::symlink_status(file).type(), kindBefore) << "not replaced";
        EXPECT_EQ(fs::is_symlink(file) ? fs::read_symlink(file) : fs::path(), linkedBefore);
        EXPECT_EQ(readFile(outside), outsideBytes);
        EXPECT_EQ(readString(*store, "blocked"), c.read) << "what failed to be stored is not read back";

        fs::remove(file);
        EXPECT_TRUE(store->setString(key, CString("value"), nullptr));
        EXPECT_TRUE(store->getRefusedTarget().file.isEmpty());
        EXPECT_EQ(listener.calls, 1);
        EXPECT_EQ(readString(*makeStore(Scope::Global), "blocked"), "value");
        fs::remove(file);
        fs::remove(outside);
    }
}

TEST_F(AppData, AWriteFailingAtAnyStepKeepsTheFileByteIdentical)
{
    const std::filesystem::path file = user / "Quenlor/Audio Plug-Ins/Dravel/kept";
    using Step = CFileReplacer::Step;
    for (Step step : {Step::Open, Step::Write, Step::Flush, Step::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        auto store = makeStore(Scope::Local);
        store->setString(CString("kept"), CString("previous"), nullptr);
        const std::string previous = readFile(file);
        Listener listener(nullptr);
        const CString key("kept");
        listener.setUpdateNotifier(store.get(), &key);
        store->getReplacer().setFailingStep(step);
        LogLines log;
        store->setString(key, CString("next"), nullptr);
        EXPECT_FALSE(store->setData(key, CAppData::CByteBuffer(), nullptr, CAppData::StringTag));
        EXPECT_EQ(readFile(file), previous);
        EXPECT_EQ(filesBelowRoot(), std::vector<std::string>{"user/Quenlor/Audio Plug-Ins/Dravel/kept"});
        ASSERT_GE(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[0], "Application data 'kept' could not be stored.");
        EXPECT_EQ(log.lines[1].rfind("Injected failure while writing '", 0), 0u) << log.lines[1];
        EXPECT_EQ(listener.calls, 0);
        EXPECT_EQ(readString(*store, "kept"), "previous");
        store->getReplacer().setFailingStep(Step::None);
        EXPECT_TRUE(store->setData(key, CAppData::CByteBuffer(), nullptr, CAppData::StringTag));
        EXPECT_EQ(listener.calls, 1);
    }
}

// A store tells a writer whether the key's file is still the one it last read or wrote: another
// process's replacement, a file made where none was and one removed all count, the store's own
// writes and reads do not.
TEST_F(AppData, AFileReplacedByAnotherWriterIsSeenAsChanged)
{
    const std::filesystem::path file = user / "Quenlor/Audio Plug-Ins/Dravel/followed";
    const CString key("followed");
    auto store = makeStore(Scope::Local);
    auto other = makeStore(Scope::Local); // another process, with its own cache
    EXPECT_TRUE(store->isChangedOnDisk(key)) << "never read";
    EXPECT_EQ(readString(*store, "followed"), "<default>");
    EXPECT_FALSE(store->isChangedOnDisk(key)) << "read as absent";
    other->setString(key, CString("made"), nullptr);
    EXPECT_TRUE(store->isChangedOnDisk(key)) << "made by another";
    EXPECT_EQ(readString(*store, "followed"), "made");
    EXPECT_FALSE(store->isChangedOnDisk(key)) << "read";
    other->setString(key, CString("replaced"), nullptr);
    EXPECT_EQ(readString(*store, "followed"), "made") << "a cached read does not follow";
    EXPECT_TRUE(store->isChangedOnDisk(key));
    CAppData::CByteBuffer block;
    EXPECT_EQ(store->getData(key, block, CAppData::StringTag, true), CAppData::EDataState::Read);
    EXPECT_FALSE(store->isChangedOnDisk(key)) << "read again";
    store->setString(key, CString("own"), nullptr);
    EXPECT_FALSE(store->isChangedOnDisk(key)) << "its own write";
    EXPECT_TRUE(other->isChangedOnDisk(key));
    other->setString(key, CString("other"), nullptr);
    EXPECT_TRUE(store->isChangedOnDisk(key)) << "replaced by another";
    store->getData(key, block, CAppData::StringTag, true);
    ASSERT_FALSE(store->isChangedOnDisk(key));
    std::filesystem::remove(file);
    EXPECT_TRUE(store->isChangedOnDisk(key)) << "removed";
    EXPECT_FALSE(store->isChangedOnDisk(CString("../x"))) << "a refused key";
}

// A file whose access changes in place keeps its size and time: it still counts as changed, so
// that the re-read before an edit opens it again (and refuses the edit where it no longer reads)
// rather than writing over what the account may no longer read.
TEST_F(AppData, AFileWhoseAccessChangedInPlaceIsSeenAsChanged)
{
    namespace fs = std::filesystem;
    const fs::path file = user / "Quenlor/Audio Plug-Ins/Dravel/guarded";
    const CString key("guarded");
    auto store = makeStore(Scope::Local);
    store->setString(key, CString("kept"), nullptr);
    EXPECT_EQ(readString(*store, "guarded"), "kept");
    ASSERT_FALSE(store->isChangedOnDisk(key));
    const auto written = fs::last_write_time(file);
    fs::permissions(file, fs::perms::none);
    fs::last_write_time(file, written);
    EXPECT_TRUE(store->isChangedOnDisk(key)) << "made unreadable in place";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    fs::last_write_time(file, written);
    CAppData::CByteBuffer block;
    EXPECT_EQ(store->getData(key, block, CAppData::StringTag, true), CAppData::EDataState::Read);
    EXPECT_FALSE(store->isChangedOnDisk(key)) << "read again";
}

// Another process puts its file in place right after this store's write took the key's name:
// the store's stamp is of the file it wrote, so the other's file is seen as changed, and is read
// before the next edit rather than written over.
TEST_F(AppData, AFileReplacedRightAfterTheStoresOwnWriteIsSeenAsChanged)
{
    const CString key("raced");
    auto store = makeStore(Scope::Local);
    auto other = makeStore(Scope::Local);
    other->setString(key, CString("before"), nullptr);
    bool raced = false;
    store->getReplacer().setAfterRename([&](const CString&) {
        if (!std::exchange(raced, true))
            other->setString(key, CString("theirs"), nullptr);
    });
    store->setString(key, CString("mine"), nullptr);
    store->getReplacer().setAfterRename(nullptr);
    ASSERT_TRUE(raced);
    EXPECT_TRUE(store->isChangedOnDisk(key)) << "the other process's file";
    CAppData::CByteBuffer block;
    EXPECT_EQ(store->getData(key, block, CAppData::StringTag, true), CAppData::EDataState::Read);
    EXPECT_EQ(readString(*store, "raced"), "theirs");
    EXPECT_FALSE(store->isChangedOnDisk(key)) << "read";
}

namespace rewritten {

struct Timestamps {
    struct timespec accessed;
    struct timespec modified;
};

// What the store's stamp held before the change: a rewrite that keeps all of it is the case only
// the inode's change time tells.
struct Outside {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
    mode_t mode;
    uid_t owner;
    gid_t group;
};

Outside outsideOf(const struct stat& info)
{
    return Outside{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_mode, info.st_uid, info.st_gid};
}

bool operator==(const Outside& a, const Outside& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec && a.mode == b.mode && a.owner == b.owner && a.group == b.group;
}

enum class Rewrite { InPlaceTimeSetBack, InPlaceTwiceTimeSetBack, RemovedAndMadeAgain };

// In a child process: the file's bytes become `bytes` (of the same length), its times and mode
// set back to what they were. 0 when every step succeeded.
int rewriteInChild(const std::string& path, const std::string& bytes, Rewrite how)
{
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0)
        return 1;
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    const auto writeWhole = [&](int flags) {
        const int fd = ::open(path.c_str(), flags, before.st_mode & 07777);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        const bool timed = ::futimens(fd, times) == 0;
        return ::close(fd) == 0 && written && timed;
    };
    switch (how) {
    case Rewrite::InPlaceTimeSetBack:
        return writeWhole(O_WRONLY) ? 0 : 2;
    case Rewrite::InPlaceTwiceTimeSetBack:
        // Two writers within one step of the clock: the second leaves what the first did.
        return writeWhole(O_WRONLY) && writeWhole(O_WRONLY) ? 0 : 3;
    case Rewrite::RemovedAndMadeAgain:
        // The freed inode's number is likely to be given to the new file.
        if (::unlink(path.c_str()) != 0 || !writeWhole(O_WRONLY | O_CREAT | O_EXCL))
            return 4;
        return ::chmod(path.c_str(), before.st_mode & 07777) == 0 ? 0 : 5;
    }
    return 6;
}

} // namespace rewritten

// Another program rewrites the store in place, or removes it and makes it again, of the same
// size, setting its modification time (and mode) back as `touch -r` does: what is on disk is
// another store all the same, and is read before an edit is written over it.
TEST_F(AppData, AFileRewrittenByAnotherProcessKeepingSizeTimeAndModeIsSeenAsChanged)
{
    using rewritten::Rewrite;
    namespace fs = std::filesystem;
    const fs::path file = user / "Quenlor/Audio Plug-Ins/Dravel/rewritten";
    const CString key("rewritten");
    struct Case {
        const char* name;
        Rewrite how;
        bool ownWrite; // the store last wrote the file (else it last read it)
    };
    const Case cases[] = {
        {"in place, its time set back, after the store's read", Rewrite::InPlaceTimeSetBack, false},
        {"in place, its time set back, after the store's own write", Rewrite::InPlaceTimeSetBack, true},
        {"in place twice, its time set back", Rewrite::InPlaceTwiceTimeSetBack, true},
        {"removed and made again with its time and mode", Rewrite::RemovedAndMadeAgain, false},
    };
    const std::string theirs = stringBlockOf("theirs");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        auto store = makeStore(Scope::Local);
        if (c.ownWrite) {
            ASSERT_TRUE(store->setString(key, CString("minemi"), nullptr));
        } else {
            writeFile(file, stringBlockOf("before"));
            ASSERT_EQ(readString(*store, "rewritten"), "before");
        }
        ASSERT_FALSE(store->isChangedOnDisk(key));
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        ASSERT_EQ(static_cast<size_t>(before.st_size), theirs.size()) << "the other program's store is as long";

        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(rewritten::rewriteInChild(file.string(), theirs, c.how));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << "the other program's rewrite";
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        ASSERT_EQ(fileBytes(file), theirs);
        // The hard case: everything but the change time as it was (the inode too, but where the
        // system gave the new file another number).
        if (c.how != Rewrite::RemovedAndMadeAgain || after.st_ino == before.st_ino) {
            ASSERT_TRUE(rewritten::outsideOf(after) == rewritten::outsideOf(before));
        }

        EXPECT_TRUE(store->isChangedOnDisk(key)) << "another store stands there";
        CAppData::CByteBuffer block;
        EXPECT_EQ(store->getData(key, block, CAppData::StringTag, true), CAppData::EDataState::Read);
        EXPECT_EQ(readString(*store, "rewritten"), "theirs");
        EXPECT_FALSE(store->isChangedOnDisk(key)) << "read";
    }
}

// A key's file set aside keeps its bytes under the name with ".damaged"; the key then reads
// from its other sources (here none), not from the cache, and a new write makes a fresh file
// beside it without touching it.
TEST_F(AppData, AKeysFileIsMovedAsideAsDamaged)
{
    const std::filesystem::path folder = user / "Quenlor/Audio Plug-Ins/Dravel";
    auto store = makeStore(Scope::Local);
    store->setString(CString("banks"), CString("broken"), nullptr);
    const std::string bytes = readFile(folder / "banks");
    ASSERT_EQ(readString(*store, "banks"), "broken");

    EXPECT_EQ(std::string(store->moveAside(CString("banks")).getASCIIPtr()), (folder / "banks.damaged").string());
    EXPECT_EQ(filesBelowRoot(), std::vector<std::string>{"user/Quenlor/Audio Plug-Ins/Dravel/banks.damaged"});
    EXPECT_EQ(readFile(folder / "banks.damaged"), bytes);
    EXPECT_EQ(readString(*store, "banks"), "<default>");

    store->setString(CString("banks"), CString("fresh"), nullptr);
    EXPECT_EQ(readFile(folder / "banks.damaged"), bytes);
    EXPECT_EQ(readString(*makeStore(Scope::Local), "banks"), "fresh");

    // Nothing to move, or a key that is no plain file name: nothing happens.
    EXPECT_TRUE(store->moveAside(CString("absent")).isEmpty());
    EXPECT_TRUE(store->moveAside(CString("../banks")).isEmpty());
    EXPECT_EQ(filesBelowRoot().size(), 2u);
}

// Every way a key's file can fail to read as a block: the read answers Damaged with nothing in
// it, the file is set aside with its bytes, one log line names the copy, and a window can name it
// once. Reads after it find nothing stored and say nothing more; the next write makes a fresh
// file beside the copy. A second damage is kept as a second copy, the first one untouched.
TEST_F(AppData, ABlockThatDoesNotReadIsSetAsideOnceAndNeverWrittenOver)
{
    const std::filesystem::path folder = user / "Quenlor/Audio Plug-Ins/Dravel";
    int index = 0;
    for (const BlockDamageCase& entry : BlockDamages) {
        SCOPED_TRACE(entry.name);
        const std::string name = "settings-" + std::to_string(index++);
        const CString key(name.c_str());
        const std::filesystem::path file = folder / name;
        const std::string first = damagedBlock(stringBlockOf("the user's value"), entry.damage);
        writeFile(file, first);
        auto store = makeStore(Scope::Local);
        Listener listener(nullptr);
        listener.setUpdateNotifier(store.get(), &key);
        LogLines log;

        CAppData::CByteBuffer out;
        EXPECT_EQ(store->getData(key, out, CAppData::StringTag, false), CAppData::EDataState::Damaged);
        EXPECT_EQ(out.getCapacity(), 0);
        const std::filesystem::path kept = file.string() + ".damaged";
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(readFile(kept), first);
        EXPECT_EQ(log.lines, std::vector<std::string>{"Application data '" + name +
                                                      "' could not be read; it was kept as '" + kept.string() + "'."});
        EXPECT_EQ(std::string(store->takeSetAsideNotice(key).getASCIIPtr()), kept.string());
        EXPECT_TRUE(store->takeSetAsideNotice(key).isEmpty()) << "named once";

        EXPECT_EQ(store->getData(key, out, CAppData::StringTag, true), CAppData::EDataState::Absent);
        EXPECT_EQ(readString(*store, name.c_str()), "<default>");
        EXPECT_EQ(log.lines.size(), 1u);

        store->setString(key, CString("fresh"), nullptr);
        EXPECT_EQ(listener.calls, 1);
        EXPECT_EQ(readString(*makeStore(Scope::Local), name.c_str()), "fresh");
        EXPECT_EQ(readFile(kept), first);

        // Damaged again, by a cut this time: a second copy, the first one as it was.
        std::string second = stringBlockOf("later value");
        second.resize(second.size() - 3);
        writeFile(file, second);
        EXPECT_EQ(store->getData(key, out, CAppData::StringTag, true), CAppData::EDataState::Damaged);
        EXPECT_EQ(bytesOf(out), stringPayload("fresh")) << "what the cache held";
        const std::filesystem::path kept2 = file.string() + ".damaged-2";
        EXPECT_EQ(readFile(kept), first);
        EXPECT_EQ(readFile(kept2), second);
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[1], "Application data '" + name + "' could not be read; it was kept as '" +
                                    kept2.string() + "'.");
        EXPECT_EQ(std::string(store->takeSetAsideNotice(key).getASCIIPtr()), kept2.string());
    }
}

// The cache keeps serving what it read when the file is damaged afterwards; the read still says
// Damaged, so that a reader can tell the user.
TEST_F(AppData, DamageFoundOnAReloadKeepsTheCachedBlock)
{
    const std::filesystem::path file = user / "Quenlor/Audio Plug-Ins/Dravel/banks";
    auto store = makeStore(Scope::Local);
    store->setString(CString("banks"), CString("good"), nullptr);
    writeFile(file, damagedBlock(stringBlockOf("newer"), BlockDamage::FlippedByte));
    LogLines log;
    CAppData::CByteBuffer out;
    EXPECT_EQ(store->getData(CString("banks"), out, CAppData::StringTag, true), CAppData::EDataState::Damaged);
    EXPECT_EQ(bytesOf(out), stringPayload("good"));
    EXPECT_EQ(readString(*store, "banks"), "good");
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".damaged"));
    EXPECT_EQ(log.lines.size(), 1u);
}

// A damaged file outside the user's folder is nobody's to move: it stays, is logged once however
// often it is read, and a write goes to the user's folder without touching it.
TEST_F(AppData, DamageOutsideTheUserFolderIsLeftInPlaceAndLoggedOnce)
{
    const std::filesystem::path file = local / "Quenlor/Audio Plug-Ins/Dravel/shared";
    const std::string bytes = damagedBlock(stringBlockOf("for everyone"), BlockDamage::Truncated);
    writeFile(file, bytes);
    auto store = makeStore(Scope::Local);
    LogLines log;
    CAppData::CByteBuffer out;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(store->getData(CString("shared"), out, CAppData::StringTag, true), CAppData::EDataState::Damaged);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Application data 'shared' could not be read from '" + file.string() +
                                                  "'; that file is left as it is."});
    EXPECT_TRUE(store->takeSetAsideNotice(CString("shared")).isEmpty());
    store->setString(CString("shared"), CString("mine"), nullptr);
    EXPECT_EQ(readFile(file), bytes);
    EXPECT_EQ(readString(*makeStore(Scope::Local), "shared"), "mine");
}

// A path beyond ASCII is logged as the bytes it is named by, never cut to one byte a character.
TEST_F(AppData, AFileIsLoggedByItsOwnPathBeyondAscii)
{
    const std::filesystem::path folder = root / "pr\xC3\xA9" "fs \xE6\x97\xA5\xC5\x92";
    setenv("LUMO_PREFS_LOCAL", folder.c_str(), 1);
    const std::filesystem::path file = folder / "Quenlor/Audio Plug-Ins/Dravel/shared";
    writeFile(file, damagedBlock(stringBlockOf("for everyone"), BlockDamage::Truncated));
    auto store = makeStore(Scope::Local);
    LogLines log;
    CAppData::CByteBuffer out;
    EXPECT_EQ(store->getData(CString("shared"), out, CAppData::StringTag, true), CAppData::EDataState::Damaged);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Application data 'shared' could not be read from '" + file.string() +
                                                  "'; that file is left as it is."});
}

// When the user's damaged file cannot be set aside (here its copy's name would be too long for
// the file system), no write replaces it: the writer is told it was not stored, a read finds
// nothing stored and nobody is told of a write. Once the file is gone, writes reach the disk
// again.
TEST_F(AppData, AUserFileThatCannotBeSetAsideIsNeverWrittenOver)
{
    // A name that leaves no room for the copy's suffix (its temporary file's name is cut to fit).
    const std::string name(248, 'k');
    const CString key(name.c_str());
    const std::filesystem::path file = user / "Quenlor/Audio Plug-Ins/Dravel" / name;
    const std::string bytes = damagedBlock(stringBlockOf("kept"), BlockDamage::SizeFieldOff);
    writeFile(file, bytes);
    auto store = makeStore(Scope::Local);
    Listener listener(nullptr);
    listener.setUpdateNotifier(store.get(), &key);
    LogLines log;
    CAppData::CByteBuffer out;
    EXPECT_EQ(store->getData(key, out, CAppData::StringTag, false), CAppData::EDataState::Damaged);
    // The log and the refusal say what stops the copy: here the system's refusal of its name.
    const std::string why = "the system refused to rename it (File name too long)";
    const std::string refused = "Application data '" + name + "' was not stored: '" + file.string() +
                                "' could not be read and could not be set aside (" + why + ").";
    EXPECT_EQ(log.lines, std::vector<std::string>{"Application data '" + name + "' could not be read and '" +
                                                  file.string() + "' could not be set aside: " + why +
                                                  "; it is not written until it can be."});
    store->setString(key, CString("edit"), nullptr);
    EXPECT_FALSE(store->setData(key, CAppData::CByteBuffer(), nullptr, CAppData::StringTag));
    EXPECT_NE(std::string(store->getRefusedTarget().cause.getASCIIPtr()).find(why), std::string::npos);
    EXPECT_EQ(readFile(file), bytes);
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(readString(*store, name.c_str()), "<default>");
    EXPECT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[1], refused);
    EXPECT_EQ(log.lines[2], refused);
    EXPECT_TRUE(store->moveAside(key).isEmpty());
    EXPECT_EQ(readFile(file), bytes);

    std::filesystem::remove(file);
    store->setString(key, CString("stored"), nullptr);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(readString(*makeStore(Scope::Local), name.c_str()), "stored");
}

// Every copy name the set-aside tries is taken (by earlier copies the user kept): the refusal and
// the log name the copies' names, not the folder, which can be written.
TEST_F(AppData, ADamagedFileWhoseCopyNamesAreAllTakenIsToldSo)
{
    const std::filesystem::path file = user / "Quenlor/Audio Plug-Ins/Dravel/kept";
    const std::string bytes = damagedBlock(stringBlockOf("kept"), BlockDamage::SizeFieldOff);
    writeFile(file, bytes);
    for (int copy = 1; copy <= CAppData::MaxDamagedCopies; ++copy)
        writeFile(file.string() + CAppData::DamagedSuffix + (copy == 1 ? std::string() : "-" + std::to_string(copy)),
                  "copy");
    auto store = makeStore(Scope::Local);
    LogLines log;
    CAppData::CByteBuffer out;
    EXPECT_EQ(store->getData(CString("kept"), out, CAppData::StringTag, false), CAppData::EDataState::Damaged);
    const std::string taken = "the names its copies are kept under, 'kept.damaged' to 'kept.damaged-999', are all taken";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(taken), std::string::npos) << log.lines[0];
    EXPECT_FALSE(store->setString(CString("kept"), CString("edit"), nullptr));
    const CAppData::CRefusedTarget refused = store->getRefusedTarget();
    const std::string cause = refused.cause.getASCIIPtr();
    EXPECT_NE(cause.find(taken + ". Move some of them away from this folder"), std::string::npos) << cause;
    EXPECT_EQ(std::string(refused.file.getASCIIPtr()) + "kept", file.string());
    EXPECT_EQ(readFile(file), bytes);
}

namespace unreadable {

constexpr uid_t Nobody = 65534;

// What one check in a child found wrong, on standard error; the child's status counts them.
int failures = 0;
void expect(bool holds, const std::string& what)
{
    if (!holds) {
        ++failures;
        std::fprintf(stderr, "failed: %s\n", what.c_str());
    }
}

// In a child process that is not root (root, whom no mode refuses, leaves for "nobody"): the user's
// store of the key cannot be opened, and the store tells so and writes nothing over it.
int checkAsAnotherAccount(const std::filesystem::path& file, const std::string& why)
{
    if (geteuid() == 0 && (setgid(Nobody) != 0 || setuid(Nobody) != 0))
        return 100;
    auto store = makeStore(Scope::Local);
    const CString key("kept");
    CAppData::CByteBuffer out;
    const CAppData::EDataState state = store->getData(key, out, CAppData::StringTag, false);
    expect(state == CAppData::EDataState::Unreadable, "the read is Unreadable");
    expect(out.getCapacity() == 0, "the local file does not stand in for it");
    CString named;
    CString said;
    expect(store->getUnreadable(key, named, said), "the store names it");
    expect(std::string(named.getASCIIPtr()) == file.string(), "the file named: " + std::string(named.getASCIIPtr()));
    expect(std::string(said.getASCIIPtr()) == why, "why: " + std::string(said.getASCIIPtr()));
    expect(!store->setString(key, CString("edit"), nullptr), "the write is refused");
    const std::string cause = store->getRefusedTarget().cause.getASCIIPtr();
    expect(cause == "Its stored file could not be read (" + why + "), and nothing is written over it until it can be",
           "the refusal: " + cause);
    // Every read tries it again; none reads another source in its place.
    expect(store->getData(key, out, CAppData::StringTag, false) == CAppData::EDataState::Unreadable, "read again");
    expect(store->isChangedOnDisk(key), "taken for changed, so that an edit reads it again");
    return failures;
}

} // namespace unreadable

TEST_F(AppData, AUserFileThatCannotBeOpenedIsToldAndNeverWrittenOver)
{
    namespace fs = std::filesystem;
    const fs::path folder = user / "Quenlor/Audio Plug-Ins/Dravel";
    const fs::path file = folder / "kept";
    const std::string bytes = stringBlockOf("kept");
    struct Case {
        const char* name;
        mode_t fileMode;
        mode_t folderMode;
        std::string why;
    };
    const Case cases[] = {
        {"the file at 0000", 0, 0755, "this account may not read it"},
        {"another's file at 0600", 0600, 0755, "this account may not read it"},
        {"a folder without search permission", 0644, 0666, "this account may not open the folder " + folder.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Not root, the test's own file at 0600 is one it may read.
        if (c.fileMode == 0600 && geteuid() != 0)
            continue;
        writeFile(file, bytes);
        writeFile(local / "Quenlor/Audio Plug-Ins/Dravel/kept", stringBlockOf("local"));
        // Every folder above can be searched by the account the child plays.
        for (fs::path at = folder; at != at.root_path() && at != fs::temp_directory_path(); at = at.parent_path())
            ASSERT_EQ(chmod(at.c_str(), 0755), 0) << at;
        ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(unreadable::checkAsAnotherAccount(file, c.why));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 100) << "could not leave root";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's lines above";
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        EXPECT_EQ(readFile(file), bytes) << "nothing written over it";
        // Once it can be read, it is read whole, and an edit is stored.
        ASSERT_EQ(chmod(file.c_str(), 0644), 0);
        auto store = makeStore(Scope::Local);
        EXPECT_EQ(readString(*store, "kept"), "kept");
        EXPECT_TRUE(store->setString(CString("kept"), CString("edit"), nullptr));
        EXPECT_EQ(readString(*makeStore(Scope::Local), "kept"), "edit");
    }
}

TEST_F(AppData, KeysThatAreNoPlainFileNamesAreRefused)
{
    writeFile(user / "escaped", stringBlockOf("outside"));
    auto store = makeStore(Scope::Local);
    Listener listener(nullptr);
    for (const char* key : {"", "../../../escaped", "a/b", "..", "a..b", "sub\\name"}) {
        const CString k(key);
        listener.setUpdateNotifier(store.get(), &k);
        store->setString(k, CString("value"), nullptr);
        EXPECT_EQ(readString(*store, key), "<default>") << key;
        EXPECT_EQ(listener.calls, 0) << key;
    }
    EXPECT_EQ(filesBelowRoot(), std::vector<std::string>{"user/escaped"});
    EXPECT_EQ(readString(*store, "plain.name"), "<default>"); // a dot alone is fine
    store->setString(CString("plain.name"), CString("x"), nullptr);
    EXPECT_EQ(readString(*makeStore(Scope::Local), "plain.name"), "x");
}

TEST_F(AppData, ListenersOfAKeyHearItsWritesWithTheSender)
{
    auto store = makeStore(Scope::Local);
    int ownerA = 0, ownerB = 0;
    Listener first(&ownerA), second(&ownerB), other(&ownerB);
    const CString key("preset-manager-selection"), otherKey("last-check-date");
    first.setUpdateNotifier(store.get(), &key);
    second.setUpdateNotifier(store.get(), &key);
    other.setUpdateNotifier(store.get(), &otherKey);
    EXPECT_EQ(first.getFilterId(), store->getFilter(&key));

    store->setString(key, CString("bank 2"), &ownerA);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.sender, &ownerA);
    EXPECT_EQ(second.filter, first.getFilterId());
    EXPECT_EQ(other.calls, 0);
    EXPECT_EQ(readString(*store, "preset-manager-selection"), "bank 2");
}

TEST_F(AppData, ListenerMayReadTheStoreWhenTold)
{
    auto store = makeStore(Scope::Local);
    struct Reader : CAppDataListener<CAppData> {
        using CAppDataListener::CAppDataListener;
        ~Reader() override { setUpdateNotifier(nullptr, nullptr); }
        void onUpdate(const CUpdateData*) override { seen = owner->getString(CString("ui-scale"), CString()); }
        CString seen;
    };
    Reader reader(store.get());
    const CString key("ui-scale");
    reader.setUpdateNotifier(store.get(), &key);
    store->setString(key, CString("1.25"), nullptr);
    EXPECT_TRUE(reader.seen == "1.25");
}

TEST_F(AppData, FilterIdsCountFromOnePerStore)
{
    auto a = makeStore(Scope::Local);
    auto b = makeStore(Scope::Local);
    const CString x("x"), y("y");
    EXPECT_EQ(a->getFilter(&x), 1);
    EXPECT_EQ(a->getFilter(&y), 2);
    EXPECT_EQ(a->getFilter(&x), 1);
    CAppData::CByteBuffer out;
    b->getData(y, out, DataTag, false); // reading gives out an id too
    EXPECT_EQ(b->getFilter(&x), 2);
    EXPECT_EQ(b->getFilter(&y), 1);
}

TEST_F(AppData, StringBlockThatHoldsNoStringReadsAsEmptyText)
{
    writeFile(user / "Quenlor/Audio Plug-Ins/Dravel/broken-string", blockOf(std::string("\x05\x00", 2), CAppData::StringTag));
    EXPECT_EQ(readString(*makeStore(Scope::Local), "broken-string"), "");
    writeFile(user / "Quenlor/Audio Plug-Ins/Dravel/empty", blockOf("", CAppData::StringTag));
    EXPECT_EQ(readString(*makeStore(Scope::Local), "empty"), "<default>");
}

TEST_F(AppData, StoreWhoseUserFolderCannotBeMadeStaysInert)
{
    writeFile(root / "not-a-folder", "x");
    setenv("LUMO_PREFS_USER", (root / "not-a-folder" / "prefs").c_str(), 1);
    resources.add("AppDataLocal_inert", stringBlockOf("embedded"));
    auto store = makeStore(Scope::Local);
    EXPECT_EQ(readString(*store, "inert"), "embedded"); // before the first write, reads work

    Listener listener(nullptr);
    const CString key("inert");
    listener.setUpdateNotifier(store.get(), &key);
    store->setString(key, CString("value"), nullptr);
    EXPECT_EQ(listener.calls, 0);
    // From now on nothing is read either, not even the embedded default.
    EXPECT_EQ(readString(*store, "inert"), "<default>");
    EXPECT_EQ(read(*store, "inert", CAppData::StringTag, true), "");
}

TEST_F(AppData, WritersOnSeveralThreadsEachReachTheirListeners)
{
    auto store = makeStore(Scope::Local);
    struct Counter : CAppDataListener<CAppData> {
        using CAppDataListener::CAppDataListener;
        ~Counter() override { setUpdateNotifier(nullptr, nullptr); }
        void onUpdate(const CUpdateData* data) override
        {
            // Told outside the store's lock: reading the store back from here is allowed.
            last = owner->getString(CString(static_cast<const char*>(data->sender)), CString());
            ++calls;
        }
        std::atomic<int> calls{0};
        CString last;
    };
    static const char* const keys[] = {"key-a", "key-b"};
    Counter counters[2] = {Counter(store.get()), Counter(store.get())};
    const CString a(keys[0]), b(keys[1]);
    counters[0].setUpdateNotifier(store.get(), &a);
    counters[1].setUpdateNotifier(store.get(), &b);

    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&store, w] {
            for (int i = 0; i < 40; ++i)
                store->setString(CString(keys[w]), CString(std::to_string(i).c_str()), keys[w]);
        });
    for (auto& t : writers)
        t.join();
    for (int w = 0; w < 2; ++w) {
        EXPECT_EQ(counters[w].calls.load(), 40);
        EXPECT_TRUE(counters[w].last == "39");
        EXPECT_EQ(readString(*makeStore(Scope::Local), keys[w]), "39");
    }
}
