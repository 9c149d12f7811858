// What the host-wrapper fixture bundle adds to the product's creator table: a pass-through main
// graph node. The row is registered before the application starts, so that the shared tree can
// use it.
#include "CApplication.h"
#include "CAudioInterfaceClient.h"
#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioParamSync.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessDefBase.h"
#include "CAudioWrapper.h"
#include "CAudioWrapperAAX.h"
#include "CAudioWrapperAAXEditor.h"
#include "CDSPBlockManager.h"
#include "CObject.h"
#include "CParamInterfaceUni.h"
#include "CWindowRenderer.h"
#include "FixtureProbe.h"
#include "StaticInitOrder.h"

#include <cstdio>
#include <cstring>

namespace {

using namespace lumo;

// Hands every input channel on unchanged, one reference added per block.
class CFixturePassNode : public CAudioProcessBase {
public:
    void update() override
    {
        // The outputs are set up again only when the input configuration changed; otherwise the
        // earlier setup stays in use.
        if (!inputConfigChanged)
            return;
        const CAudioBlock* const* inputs = nullptr;
        int count = 0;
        CAudioBlock outputs[MaxPortChannels];
        initAndActivateMultiChannelOutput(outputs, inputs, count, 0, 1.0);
    }

    void process() override
    {
        // The input is acquired before mainInput is read and closed only after the last channel is
        // published, so the blocks are used strictly between the two calls.
        acquireInputData();
        for (int j = 0; j < mainInput->channelCount; ++j) {
            const CAudioBlock* block = mainInput->channelPtrs[j];
            // A channel without a block or data is skipped, and nothing is published for it.
            if (block == nullptr || block->data == nullptr)
                continue;
            dspblk shared(block->data);
            // The output shares the input's data instead of copying it. The reference is added
            // before publishing, so the count already covers the output when the block is handed
            // over.
            shared.addRef();
            publishOutputBlock(block->id, shared);
        }
        closeInputData();
    }
};

// Ties the node to the creator table: create is the function stored in the row, and the definition
// it makes builds a new pass node on each createProcessObject call.
class CFixturePassDef : public CAudioProcessDefBase {
public:
    static CObject* create() { return new CFixturePassDef; }
    CAudioProcessBase* createProcessObject() const override { return new CFixturePassNode; }
};

// Walks the product's static table up to the row whose create is null, which marks its end.
bool productHas(const char* tag)
{
    for (const CApplication::CCreatorInfo* row = CApplication::Creators; row->create != nullptr; ++row)
        if (std::strcmp(row->tag, tag) == 0)
            return true;
    return false;
}

// A local static is built on the first call, so the table is ready even though FixtureRows asks
// for it during static initialization, when a file-level object could still be unconstructed.
CObjectHandlers& handlerTable()
{
    static CObjectHandlers table;
    return table;
}

// A tag the product already has keeps the product's row; the fixture only adds tags that are
// absent.
void addRow(const char* tag, CObject* (*create)(), CObjectHandlers* handlers)
{
    if (productHas(tag))
        return;
    CObject::CObjectCreator& creator = CObject::Creators[CString(tag)];
    creator.create = create;
    creator.handlers = handlers;
}

// The constructor does the work, so defining the one object below is enough to register. The
// handlers are registered first, and the row then points at that same table.
struct CFixtureRows {
    CFixtureRows()
    {
        CObject::registerHandlers(handlerTable());
        addRow("test:pass-graph", &CFixturePassDef::create, &handlerTable());
    }
};

// After the creator map exists, before the start-up object builds the shared tree.
__attribute__((init_priority(LUMO_ORDER_STARTUP - 1))) CFixtureRows FixtureRows;

} // namespace

// True means only that both arguments were given. The state is reset first and filled as far as
// objects are found, so a field left at its default tells the caller what was missing.
extern "C" __attribute__((visibility("default"))) bool DravelFixtureEditorProbe(lumo::HostEffectGUI* editor,
                                                                              DravelFixtureEditorState* state)
{
    using namespace lumo;
    if (editor == nullptr || state == nullptr)
        return false;
    *state = DravelFixtureEditorState{};
    auto* object = dynamic_cast<CAudioWrapperAAXEditor*>(editor);
    CObject* root = object != nullptr ? object->getEditorRoot() : nullptr;
    if (root == nullptr)
        return true;
    state->hasEditorRoot = 1;
    if (CWindowRenderer* renderer = object->getWindowRenderer()) {
        state->hasWindowRenderer = 1;
        state->isEmbedded = renderer->getIsEmbedded() ? 1 : 0;
    }
    if (auto* connector =
            dynamic_cast<CParamInterfaceClientConnectorUni*>(root->findObject(CString("ui.interface-client-connector"))))
        state->clientId = connector->getClientId();
    if (auto* client = dynamic_cast<CAudioInterfaceClient*>(root->findObject(CString("ui.interface-client")))) {
        state->undoEntries = client->getUndoHistory().getCount();
        // Entry 0 is read only when the history has one; otherwise firstUndoName keeps its
        // default.
        if (state->undoEntries > 0) {
            CBuffer<unsigned char, 48, CLumoMemAllocator> name;
            client->getUndoHistory()[0].convertToUTF8(name);
            std::snprintf(state->firstUndoName, sizeof state->firstUndoName, "%s",
                          reinterpret_cast<const char*>(name.getPtr()));
        }
        state->sampleRate = client->sampleRate;
    }
    return true;
}

// Works like the editor probe: the state is reset, and true is returned even for an instance that
// is not an AAX wrapper, with the defaults left in place.
extern "C" __attribute__((visibility("default"))) bool DravelFixtureInstanceProbe(lumo::HostEffectParameters* instance,
                                                                                DravelFixtureInstanceState* state)
{
    using namespace lumo;
    if (instance == nullptr || state == nullptr)
        return false;
    *state = DravelFixtureInstanceState{};
    auto* wrapper = dynamic_cast<CAudioWrapperAAX*>(instance);
    if (wrapper == nullptr)
        return true;
    state->inputChannelCount = wrapper->getInputChannelCount();
    state->sidechainChannelCount = wrapper->getSidechainChannelCount();
    state->sidechainLabelCount = wrapper->getSidechainChannelLabels().getCount();
    state->hostBPM = wrapper->getHostBPM();
    CAudioParamCollector* params = wrapper->getParamCollector();
    if (params == nullptr)
        return true;
    if (CAudioParam* bpm = params->getParam(CString("plugin.modMain.host-bpm"))) {
        // Declared before the storage is read and alive to the end of the block, so it spans the
        // read. The names below follow the same order.
        CAudioParamSync sync(bpm, nullptr);
        state->hostBPMParam = bpm->getStorage().getElementValue(0, 0, 0.0);
    }
    if (CAudioParam* names = params->getParam(CString("plugin.modMain.io-params.in-channel-names"))) {
        CAudioParamSync sync(names, nullptr);
        CString joined;
        // Joins the elements of group 0 with commas, none leading or trailing: "L" and "R" become
        // "L,R", and no elements give an empty text.
        for (int i = 0; i < names->getStorage().getElementCount(0); ++i)
            joined = i == 0 ? names->getStringElement(0, i, sync) : joined + "," + names->getStringElement(0, i, sync);
        CBuffer<unsigned char, 48, CLumoMemAllocator> text;
        joined.convertToUTF8(text);
        std::snprintf(state->inChannelNames, sizeof state->inChannelNames, "%s",
                      reinterpret_cast<const char*>(text.getPtr()));
    }
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelFixtureImportLabels(lumo::HostEffectParameters* instance)
{
    auto* wrapper = dynamic_cast<lumo::CAudioWrapperAAX*>(instance);
    // A null instance ends here too, since casting null gives null.
    if (wrapper == nullptr)
        return false;
    wrapper->importChannelLabels();
    return true;
}
