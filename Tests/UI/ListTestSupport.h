#pragma once
// The list sources on the editor parameter layer's fixture: the value list, its adapter and a
// generated list whose items a test sets, with helpers that read a source's lists and records
// as plain strings.
#include "CAppDataLocal.h"
#include "CAudioParamChangeData.h"
#include "CAudioParamStorage.h"
#include "CAudioPreset.h"
#include "CWriteSeqBuffer.h"
#include "CDynList.h"
#include "CDynListValueList.h"
#include "CValueList.h"
#include "ParamLayerObjectsFixture.h"
#include "TempPrefsFolders.h"

#include <string>
#include <vector>

namespace lumo::listtest {

using audiomsg::Strings;
using lumo::streamtest::allLines;
using lumo::streamtest::firstLine;
using testsupport::str;
using Items = std::vector<std::string>;

// A value list whose generated items are whatever the test put in gen; fail makes the
// generator refuse.
class GenList : public CValueList {
public:
    // The items a new list starts with, so that the first update (in initChilds) sees them.
    static Items& nextGen()
    {
        static Items items;
        return items;
    }
    static CObject* create()
    {
        auto* list = new GenList;
        list->gen = nextGen();
        return list;
    }
    long updateValues(CValueList::Strings& out) override
    {
        ++updates;
        if (fail)
            return ::lumo::createErrorCode(0, "Tests/UI/ListTestSupport", __LINE__, getFullName(),
                                           "@test_gen Generator refused.");
        for (const std::string& item : gen)
            out.add(CString(item.c_str()));
        return 0;
    }
    Items gen;
    bool fail = false;
    int updates = 0;
};

inline Items itemsOf(const CValueList::Strings& values)
{
    Items out;
    for (int i = 0; i < values.getCount(); ++i)
        out.push_back(testsupport::str(values[i]));
    return out;
}

inline Items listOf(CDynList& source, int listId)
{
    CDynList::Strings items;
    source.getListItems(listId, items, false);
    return itemsOf(items);
}

class ListTest : public bridgetest::ParamLayerObjectsTest {
protected:
    static CObjectHandlers& listHandlers(int which)
    {
        static CObjectHandlers tables[2];
        return tables[which];
    }

    void SetUp() override
    {
        ParamLayerObjectsTest::SetUp();
        CValueList::registerHandlers(listHandlers(0));
        CDynListValueList::registerHandlers(listHandlers(1));
        creator("test:gen-list", &GenList::create, &listHandlers(0));
        creator(CDynListValueList::Tag, &CDynListValueList::create, &listHandlers(1));
    }

    void TearDown() override
    {
        ParamLayerObjectsTest::TearDown();
        for (const char* tag : { "test:gen-list", CDynListValueList::Tag })
            CObject::Creators.erase(CString(tag));
    }

    GenList* genList(const char* name, std::initializer_list<std::pair<const char*, const char*>> attrs,
                     Items items = {})
    {
        GenList::nextGen() = std::move(items);
        CObject* made = nullptr;
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key)] = CString(value);
        const long error = ui->createChild(made, CString("test:gen-list"), CString(name), false, nullptr, &map);
        EXPECT_EQ(firstLine(error), "") << name;
        return dynamic_cast<GenList*>(made);
    }
};

// The list tests with Preferences folders of their own and one more class registered by its tag.
template <class T>
class StoreListTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        ASSERT_TRUE(prefs.make("lumo-list-store"));
        AppDataLocal.reset();
        T::registerHandlers(classHandlers);
        creator(T::Tag, &T::create, &classHandlers);
    }
    void TearDown() override
    {
        ListTest::TearDown();
        CObject::Creators.erase(CString(T::Tag));
        AppDataLocal.reset();
        prefs.remove();
    }
    CObjectHandlers classHandlers;
    testsupport::TempPrefsFolders prefs;
};

// A preset item of a routing parameter: its name, then group 0 holding values.
inline CAudioPresetItem routingItem(const char* name, const std::vector<double>& values)
{
    CAudioParamStorageInfo info;
    CAudioParamChangeData record;
    record.storageInfo = info;
    record.elementCount = static_cast<int>(values.size());
    record.isReplacing = true;
    record.values = values.data();
    CAudioParamStorage storage;
    storage.setInfo(info);
    storage.setElements(record);
    CWriteSeqBuffer out(256);
    EXPECT_EQ(out.writeString(CString(name)), 0);
    EXPECT_EQ(storage.store(out, -1), 0);
    CAudioPresetItem item;
    out.moveToBuffer(item.data);
    return item;
}

} // namespace lumo::listtest
