// Building and tearing down an object tree of 10,000 objects: creation by tag, unique naming,
// attributes with deferred handlers, the three initialisation phases and the release.
#include "CNotifyServer.h"
#include "CObject.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumo;

constexpr int ObjectsGroups = 100;
constexpr int PerGroup = 99; // with the groups themselves: 10,000 objects

class CBenchNode : public CObject {
public:
    static CObject* create() { return new CBenchNode; }
    static void registerHandlers(CObjectHandlers& handlers)
    {
        CObject::registerHandlers(handlers);
        handlers.regAttribute("value", &_attrValue);
    }
    static long _attrValue(CObject* o, CAttribute& a)
    {
        static_cast<CBenchNode*>(o)->sum += a.getInt(0);
        return 0;
    }
    long sum = 0;
};

struct Registration {
    Registration()
    {
        CObject::registerHandlers(CObject::DefHandlers);
        CBenchNode::registerHandlers(handlers);
        CObject::Creators[CString("bench:node")] = CObject::CObjectCreator{&CBenchNode::create, &handlers};
        // With a shared tree in place, the objects stay writable.
        CObject* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
    }
    CObjectHandlers handlers;
};

Registration& registration()
{
    static Registration r;
    return r;
}

// Creates, initialises and releases the tree; every object through createChild with two
// attributes, one of them handled.
void BM_ObjectTreeCreateInitRelease(benchmark::State& state)
{
    registration();
    const CString tag("bench:node");
    const CString groupName("group");
    const CString itemName("item");
    for (auto _ : state) {
        CObject* root = new CObject;
        root->initRoot(new CNotifyServer);
        CObject::CAttributeMap attrs;
        attrs[CString("value")] = 1;
        attrs[CString("label")] = "text";
        for (int g = 0; g < ObjectsGroups; ++g) {
            CBenchNode* group = nullptr;
            if (root->createChild(group, tag, groupName, false, nullptr, &attrs) != 0)
                state.SkipWithError("createChild failed");
            for (int i = 0; i < PerGroup; ++i) {
                CBenchNode* item = nullptr;
                if (group->createChild(item, tag, itemName, false, nullptr, &attrs) != 0)
                    state.SkipWithError("createChild failed");
            }
        }
        benchmark::DoNotOptimize(root);
        root->release();
    }
    state.SetItemsProcessed(state.iterations() * ObjectsGroups * (PerGroup + 1));
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * ObjectsGroups * (PerGroup + 1), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ObjectTreeCreateInitRelease)->Unit(benchmark::kMillisecond);

// The bare tree: addChild and release, no attributes and no initialisation.
void BM_ObjectTreeAddRelease(benchmark::State& state)
{
    registration();
    const CString tag("bench:node");
    const CString groupName("group");
    const CString itemName("item");
    for (auto _ : state) {
        CObject* root = new CObject;
        root->initRoot(new CNotifyServer);
        for (int g = 0; g < ObjectsGroups; ++g) {
            CObject* group = nullptr;
            root->addChild(group, tag, groupName, false);
            for (int i = 0; i < PerGroup; ++i) {
                CObject* item = nullptr;
                group->addChild(item, tag, itemName, false);
            }
        }
        benchmark::DoNotOptimize(root);
        root->release();
    }
    state.SetItemsProcessed(state.iterations() * ObjectsGroups * (PerGroup + 1));
}
BENCHMARK(BM_ObjectTreeAddRelease)->Unit(benchmark::kMillisecond);

} // namespace
