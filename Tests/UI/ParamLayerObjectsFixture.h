#pragma once
// The editor parameter layer's objects on the real engine side: the bridge fixture with the
// creators of the group selector, the sample-rate monitor, the converter and the minimal value
// list, and a watcher that journals the events it is told to follow with their "index".
#include "CParamGroupSelector.h"
#include "CSampleRateMonitor.h"
#include "CUIParamConverter.h"
#include "CValueList.h"
#include "ParamBridgeFixture.h"

namespace lumo::bridgetest {

class ParamLayerObjectsTest : public ParamLayerTest {
protected:
    static CObjectHandlers& objectHandlers(int which)
    {
        static CObjectHandlers tables[4];
        return tables[which];
    }

    void SetUp() override
    {
        ParamLayerTest::SetUp();
        CParamGroupSelector::registerHandlers(objectHandlers(0));
        CSampleRateMonitor::registerHandlers(objectHandlers(1));
        CObject::registerHandlers(objectHandlers(2));
        CValueList::registerHandlers(objectHandlers(3));
        creator(CParamGroupSelector::Tag, &CParamGroupSelector::create, &objectHandlers(0));
        creator(CSampleRateMonitor::Tag, &CSampleRateMonitor::create, &objectHandlers(1));
        creator(CUIParamConverter::Tag, &CUIParamConverter::create, &objectHandlers(2));
        creator("ui:value-list-manual", &CValueList::create, &objectHandlers(3));
        watcher = dynamic_cast<evtest::CListener*>(addInitialised(ui, "test:listener", "watcher", {}));
        ASSERT_NE(watcher, nullptr);
        watcher->action = [this](evtest::CListener* self, CObject::CAttributeMap& params) {
            std::string entry = self->lastEventName;
            if (const CAttribute* index = CObject::valueOf(params, CString("index"))) {
                CString text;
                index->getStringConst(text, CString());
                entry += " " + str(text);
            }
            events.push_back(entry);
            return 0L;
        };
        console.take();
    }

    void TearDown() override
    {
        ParamLayerTest::TearDown();
        for (const char* tag : { CParamGroupSelector::Tag, CSampleRateMonitor::Tag, CUIParamConverter::Tag,
                                 "ui:value-list-manual" })
            CObject::Creators.erase(CString(tag));
    }

    // The watcher journals eventName of the object of that full name from now on (also before
    // the object exists).
    void watch(const char* sender, const char* eventName)
    {
        watcher->listenObject(CString(sender), CString(eventName), CString("on-event"));
    }

    Strings takeEvents()
    {
        Strings out;
        out.swap(events);
        return out;
    }

    // A value list under ui whose full values are the items.
    CValueList* valueList(const char* name, std::initializer_list<const char*> items)
    {
        auto* list = dynamic_cast<CValueList*>(addInitialised(ui, "ui:value-list-manual", name, {}));
        if (list != nullptr)
            setItems(list, items);
        return list;
    }

    static void setItems(CValueList* list, std::initializer_list<const char*> items)
    {
        CValueList::Strings values;
        for (const char* item : items)
            values.add(CString(item));
        EXPECT_EQ(firstLine(list->setValues(values)), "");
    }

    evtest::CListener* watcher = nullptr;
    Strings events;
};

} // namespace lumo::bridgetest
