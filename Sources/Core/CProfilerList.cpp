/*
 * Keeps one set of entries in two maps: ids owns the names as its keys, and names points back at
 * those keys by id. load() fills both from the text, getId() adds to both, and store() writes them
 * out by walking names. A reader kept by load() is consumed by the next store(), so a further
 * store() opens the file by its name.
 */
#include "CProfilerList.h"

#include "CStructArray.h"
#include "CTextReader.h"
#include "CTextWriter.h"
#include "ErrorCodes.h"
#include "PreferencesFolders.h"

#include <string>

LUMO_SOURCE_FILE("Sources/Core/CProfilerList")

namespace lumo {

namespace {

CString defaultListFileName()
{
    // Without a user folder the bare file name remains, which makes the path relative to the
    // current directory.
    CString name;
    std::string folder;
    if (PreferencesFolders::userFolder(folder)) {
        name.assignUTF8(reinterpret_cast<const unsigned char*>(folder.c_str()));
        name += "/";
    }
    name += "lumo-profiler-list.txt";
    return name;
}

} // namespace

CProfilerList::CProfilerList() : fileName(defaultListFileName()) {}

CProfilerList::CProfilerList(const CString& listFileName) : fileName(listFileName) {}

void CProfilerList::addEntry(const CString& name, int id)
{
    // names stores the address of the key inside the ids node, so that node must stay in place for
    // as long as names refers to it.
    auto* entry = ids.insertNode(name);
    entry->value = id;
    names[id] = &entry->key;
    if (id > maxId)
        maxId = id;
}

long CProfilerList::load(int timeout)
{
    // names goes first because its values point at keys that the next line destroys.
    names.clear();
    ids.clear();
    maxId = -1;
    file = nullptr;

    CPtrKeeper<CFileReader*> opened(new CFileReader);
    if (long err = opened->open(fileName, true))
        return LUMO_ERROR_PASS(err, getFullName());
    bool locked = false;
    if (long err = opened->lock(locked, timeout, LockPollMs))
        return LUMO_ERROR_PASS(err, getFullName());
    if (!locked) {
        isError(opened->close());
        return LUMO_ERROR(0, getFullName(), "@lumostr_CProfilerList_open File was not locked.");
    }

    int size = 0;
    if (long err = opened->getSizeInt32(size))
        return LUMO_ERROR_PASS(err, getFullName());
    CBuffer<unsigned char, 48> bytes;
    bytes.allocinit(size);
    if (long err = opened->read(bytes.getPtr(), size))
        return LUMO_ERROR_PASS(err, getFullName());

    CTextReader reader;
    reader.setText(fileName, bytes, CTextReader::EncodingUTF8);
    // Line feeds are all returned: swallowing one would join a line to the next. Empty lines
    // (a leading one included) hold no field and are passed over.
    reader.setSkipBlanks(true);
    reader.setSwallowLineFeed(false, false);
    CString lineText;
    CStructArray<CString, 32> fields;
    for (;;) {
        const int c = reader.readNextChar();
        // The end of the text arrives as character 0 and closes a line just as a line feed does,
        // so a last line without a line feed is still evaluated.
        if (c != 10 && c != 0) {
            lineText += c;
            continue;
        }
        lineText.split(fields, ';', false, true);
        // "12;Render" gives two fields and the entry 12; a line with fewer than two fields is
        // passed over.
        if (fields.getCount() >= 2) {
            const int id = fields[0].trim().getInt(0);
            addEntry(fields[1].trim(), id);
        }
        lineText.clear();
        if (c == 0)
            break;
    }

    if (timeout < 0) {
        if (long err = opened->close())
            return LUMO_ERROR_PASS(err, getFullName());
    } else
        file = opened.detach();
    return 0;
}

long CProfilerList::store()
{
    CTextWriter writer;
    if (!file.isEmpty() && file->isOpen()) {
        const long err = writer.inherit(*file, WriteBufferBytes);
        // The reader is deleted whether or not the writer could take over, before the error is
        // looked at.
        file = nullptr;
        if (err != 0)
            return LUMO_ERROR_PASS(err, getFullName());
    } else if (long err = writer.open(fileName, false, WriteBufferBytes))
        return LUMO_ERROR_PASS(err, getFullName());

    for (auto it = names.begin(); it != names.end(); ++it) {
        CString entry = CString::itos<int>(it.key());
        entry += ';';
        entry += *it.value();
        if (long err = writer.writeLine(entry))
            return LUMO_ERROR_PASS(err, getFullName());
    }
    if (long err = writer.truncate())
        return LUMO_ERROR_PASS(err, getFullName());
    if (long err = writer.close())
        return LUMO_ERROR_PASS(err, getFullName());
    return 0;
}

int CProfilerList::getId(const CString& name)
{
    if (auto* entry = ids.findNode(name))
        return entry->value;
    // With ids 0, 3 and 7 present a new name gets 8, and gaps are not filled; an empty list starts
    // at 0. addEntry() raises maxId to the new id, which is why maxId can be returned.
    addEntry(name, maxId + 1);
    return maxId;
}

} // namespace lumo
