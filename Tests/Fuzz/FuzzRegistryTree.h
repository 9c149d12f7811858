#pragma once
// What the registry and state-chunk fuzz targets share: the creator rows of a parameter tree
// without a product, descriptions of plain members, and one instance tree of an environment, a
// collector, an undo history and a master registry over "plugin.modMain" with its members
// described and the registries enabled.
#include "FuzzSupport.h"
#include "CAudioEnv.h"
#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CAudioParamRegistry.h"
#include "CAudioParamUndo.h"
#include "CBuffer.h"
#include "CConsole.h"
#include "CObjectKeeper.h"
#include "ErrorCodes.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace lumo::fuzz::registry {

inline CObject* add(CObject* parent, const char* tag, const char* name,
                    std::initializer_list<std::pair<const char*, const char*>> attrs)
{
    CObject::CAttributeMap map;
    for (const auto& [key, value] : attrs)
        map[CString(key)] = CString(value);
    CObject* child = nullptr;
    const long error = parent->createChild(child, CString(tag), CString(name), false, nullptr, &map);
    if (error != 0) {
        CBuffer<unsigned char, 48> text;
        getErrorChainText(error).convertToUTF8(text);
        std::fprintf(stderr, "%.*s", text.getCapacity(), reinterpret_cast<const char*>(text.getPtr()));
    }
    check(error == 0);
    return child;
}

// Once per process, before any tree: the log silenced, the creator rows, and a shared tree,
// since objects finished while none exists take no children.
inline void registerCreators()
{
    CConsole::setLogFileName("/dev/null");
    CObject::registerHandlers(CObject::DefHandlers);
    CObject::Creators[CString("fuzz:folder")] = CObject::CObjectCreator{ &CObject::create, &CObject::DefHandlers };
    // A plain history: steps are submitted, never moved across, so it needs no collector.
    CObject::Creators[CString("fuzz:undo")] =
        CObject::CObjectCreator{ [] { return static_cast<CObject*>(new CAudioParamUndo); }, &CObject::DefHandlers };
    CObject::Creators[CString("audio:audio-env")] = CObject::CObjectCreator{ &CAudioEnv::create, &CObject::DefHandlers };
    CObject::Creators[CString("audio:param-collector")] =
        CObject::CObjectCreator{ &CAudioParamCollector::create, &CObject::DefHandlers };
    CObject::Creators[CString("audio:param-registry")] =
        CObject::CObjectCreator{ &CAudioParamRegistry::create, &CObject::DefHandlers };
    auto* shared = new CObject;
    shared->initRoot(nullptr);
    CObject::SharedObject = shared;
}

// A member of real values in −10…10 defaulting to 1 (then 2 for a second component), or a text
// defaulting to "Default".
inline void describe(CAudioParamInfo& info, const CString& fullName, int elementSize, int dataType, bool storable,
                     bool persistent)
{
    const bool real = dataType == CAudioParamStorageInfo::DataTypeReal;
    info.fullName = fullName;
    info.storageInfo.elementSize = elementSize;
    info.storageInfo.dataType = dataType;
    info.isStorable = storable;
    info.isPersistent = persistent;
    for (int j = 0; j < elementSize; ++j) {
        info.minValues.add(real ? -10.0 : 0.0);
        info.maxValues.add(real ? 10.0 : CAudioParamInfo::ItemKeyMaximum);
    }
    info.defaultValues.setInfo(info.storageInfo);
    CAudioParamData items;
    const double def[2] = { real ? 1.0 : items.addString(CString("Default")), 2.0 };
    CAudioParamChangeData record;
    record.storageInfo = info.storageInfo;
    record.elementCount = 1;
    record.isReplacing = true;
    record.values = def;
    record.data = &items;
    info.defaultValues.setElements(record);
}

// One instance's tree, then its members through addMembers.
struct Tree {
    explicit Tree(const char* registryId)
    {
        CObject* top = new CObject;
        top->initRoot(nullptr);
        root = top;
        CObject* plugin = add(top, "fuzz:folder", "plugin", {});
        add(plugin, "audio:audio-env", "audio-env", {});
        collector = dynamic_cast<CAudioParamCollector*>(
            add(plugin, "audio:param-collector", "param-collector", { { "env", "^audio-env" } }));
        add(plugin, "fuzz:undo", "interface-base", {});
        master = dynamic_cast<CAudioParamRegistry*>(add(plugin, "audio:param-registry", "param-registry",
            { { "param-collector", "^param-collector" }, { "hierarchy", "plugin.modMain" }, { "is-master", "true" },
              { "id", registryId }, { "param-undo", "^interface-base" }, { "preset-naming", "Master preset" },
              { "preset-name-param", "plugin.modMain.preset-name" } }));
        check(collector != nullptr && master != nullptr);
    }

    // params[i] becomes the member infos[i] describes; then the registries are enabled.
    void addMembers(const CAudioParamInfo* infos, CAudioParam** params, int count)
    {
        for (int i = 0; i < count; ++i) {
            params[i] = collector->getParam(infos[i].fullName);
            params[i]->assignParamInfo(infos[i], nullptr, CAudioParamDist(nullptr, nullptr, true));
        }
        collector->enableRegistries();
    }

    CObjectKeeper<CObject*> root;
    CAudioParamCollector* collector = nullptr;
    CAudioParamRegistry* master = nullptr;
};

} // namespace lumo::fuzz::registry
