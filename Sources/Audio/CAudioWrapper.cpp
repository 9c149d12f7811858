/*
 * Builds the audio engine of one plug-in instance from the shared project tree and drives it on
 * the host's behalf. init creates the audio root, finds its helper objects, makes the main and
 * output graphs and connects them; postInit then attaches the listeners and runs one start and
 * stop. Starting and stopping each push a single silent sample through the engine. New sample
 * rates and output channel counts are stored under the environment lock and raise inputChanged,
 * which processSingleSample turns into a new port configuration. releaseEngine takes the engine
 * down with the graphs first and the DSP context last.
 */
#include "CAudioWrapper.h"

#include "Application.h"
#include "CAppDataGroup.h"
#include "CApplication.h"
#include "CAudioCCTable.h"
#include "CAudioEnv.h"
#include "CAudioEventList.h"
#include "CAudioExtParam.h"
#include "CAudioExtParamList.h"
#include "CAudioInterfaceBase.h"
#include "CAudioVizCollector.h"
#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioParamRegistry.h"
#include "CAudioParamSync.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessPortData.h"
#include "CConsole.h"
#include "CDCDAWContext.h"
#include "CDSPBlockManager.h"
#include "CModOutput.h"
#include "CObject.h"
#include "CSyncKeeper.h"
#include "CSyncKeeperSpin.h"
#include "CSystem.h"
#include "CUpdateData.h"
#include "ErrorCodes.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/Audio/CAudioWrapper")

namespace lumo {

namespace {

// The instance's own errors name no object.
const CString& noObject()
{
    return CString::EmptyString;
}

// A null result does not fail init: setEngineParam skips a null parameter.
CAudioParam* lookUp(CAudioParamCollector* collector, const char* name)
{
    return collector->getParam(CString(name));
}

} // namespace

CAudioWrapper::CAudioWrapper()
{
    // The room the audio thread fills: it never grows the list, which would allocate.
    lastSubBlocks.setItemCount(MaxLastSubBlocks);
    lastSubBlocks.clear();
}

CAudioWrapper::~CAudioWrapper()
{
    // Also covers an init that stopped halfway, since releaseEngine tests the objects it takes
    // apart.
    releaseEngine();
}

void CAudioWrapper::releaseEngine()
{
    // Cleared first, so that edits and program changes raised during the teardown no longer reach
    // the host.
    initialized = false;
    // Both listeners are detached while the registry and the parameters they watch still exist.
    programChangeListener.setUpdateNotifier(nullptr, nullptr);
    winSizeListener.reset();
    if (mainGraph != nullptr) {
        // Each graph is disconnected before it is deleted, so that the other end of a link is not
        // left pointing at a dead node.
        mainGraph->disconnect();
        delete mainGraph;
        mainGraph = nullptr;
    }
    if (outputNode != nullptr) {
        outputNode->disconnect();
        delete outputNode;
        outputNode = nullptr;
    }
    // This is the same object as outputNode seen through its concrete class, so it is cleared and
    // not deleted.
    outputModule = nullptr;
    // Workspaces may hold what nodes left behind, still writing to the parameters released next.
    if (dspContext.get() != nullptr)
        dspContext->releaseWorkspaces();
    if (audioRoot != nullptr) {
        // The member is cleared before the release, so code that runs during the release does not
        // find a root that is going away.
        CObject* root = audioRoot;
        audioRoot = nullptr;
        root->release();
    }
    // From here to the registry and plug-in pointers nothing is deleted: most of these objects
    // were found under the audio root just released, and the port data was handed to the main
    // graph's input port.
    inputPortData = nullptr;
    hostParamLookup.clear();
    audioEnv = nullptr;
    audioInterface = nullptr;
    vizCollector = nullptr;
    extParamList = nullptr;
    ccTable = nullptr;
    masterRegistry = nullptr;
    pluginObject = nullptr;
    // Drops the copies of the same pointers that the graphs worked with.
    processEnv = CAudioProcessEnv();
    // The block manager was obtained from the DSP context, so its pointer goes before the context
    // does.
    blockManager = nullptr;
    dspContext.reset();
}

int CAudioWrapper::getInputChannelCount() const
{
    // init writes the channel counts under this lock. Before init and after releaseEngine there is
    // no environment, and a null lock is passed.
    CSyncKeeperSpin keeper(audioEnv != nullptr ? &audioEnv->envLock : nullptr);
    return inputChannelCount;
}

int CAudioWrapper::getOutputChannelCount() const
{
    CSyncKeeperSpin keeper(audioEnv != nullptr ? &audioEnv->envLock : nullptr);
    return outputChannelCount;
}

int CAudioWrapper::getSidechainChannelCount() const
{
    CSyncKeeperSpin keeper(audioEnv != nullptr ? &audioEnv->envLock : nullptr);
    return sidechainChannelCount;
}

double CAudioWrapper::getSampleRate() const
{
    // Gives callers a usable rate while no engine exists.
    if (audioEnv == nullptr)
        return CAudioEnv::DefaultSampleRate;
    CSyncKeeperSpin keeper(&audioEnv->envLock);
    return audioEnv->sampleRate;
}

bool CAudioWrapper::parseVersion(const CString& text, int& major, int& minor, int& revision)
{
    CStructArray<CString, 32> pieces;
    text.split(pieces, '.', true, true);
    if (pieces.getCount() < 2 || pieces.getCount() > 3)
        return false;
    int values[3] = { 0, 0, 0 };
    for (int i = 0; i < pieces.getCount(); ++i) {
        bool ok = false;
        values[i] = pieces[i].getInt(0, &ok);
        if (!ok || values[i] < 0)
            return false;
    }
    major = values[0];
    minor = values[1];
    revision = values[2];
    return true;
}

long CAudioWrapper::createGraph(const CString& defPath, CString& name, CAudioProcessBase*& node)
{
    cptr<CAudioProcessDefBase*> def;
    if (long error = CObject::SharedObject->findObjectChecked(def, defPath))
        return LUMO_ERROR_PASS(error, noObject());
    // The lookup can succeed and still leave def null, so both results are tested.
    if (def.get() == nullptr)
        return LUMO_ERROR(0, noObject(), "@lumostr_CAudioWrapper_createGraph_NoProcess No process definition at '%1'.",
                          defPath);
    CPtrKeeper<CAudioProcessBase*> keeper;
    // The error is held back until the node has been handed over, so node may be set even when
    // this method fails.
    const long error = def->createProcess(keeper, &name, &processEnv, 0, 0, blockManager, false, false);
    // A node whose init failed is kept, so that it goes with the rest of the engine.
    node = keeper.detach();
    if (error != 0)
        return LUMO_ERROR_PASS(error, noObject());
    return 0;
}

long CAudioWrapper::checkProject(const CObject* project, int& channels, int& groups)
{
    if (project->getStringAttribute("app-name").isEmpty())
        return LUMO_ERROR(0, noObject(), "@lumostr_CAudioWrapper_init_PluginNameEmpty Plug-in name is empty.");
    if (project->getStringAttribute("app-vendor").isEmpty())
        return LUMO_ERROR(0, noObject(), "@lumostr_CAudioWrapper_init_VendorNameEmpty Vendor name is empty.");
    // The outputs are members of the caller and are written before their range checks, so after an
    // error they may hold the rejected value.
    channels = project->getIntAttribute("plugin-intchannel-count");
    if (channels < 1 || channels > MaxInternalChannels)
        return LUMO_ERROR(0, noObject(),
            "@lumostr_CAudioWrapper_init_InvalidIntChannelCount Invalid 'plugin-intchannel-count' attribute value.");
    groups = project->getIntAttribute("plugin-group-count");
    if (groups < 1 || groups > MaxGroups)
        return LUMO_ERROR(0, noObject(),
            "@lumostr_CAudioWrapper_init_InvalidGroupCount Invalid 'plugin-group-count' attribute value.");
    const CString& code = project->getStringAttribute("plugin-code");
    // The code has to be exactly four characters long.
    if (code.getLength() != 4)
        return LUMO_ERROR(0, noObject(),
            "@lumostr_CAudioWrapper_acquirePluginCode_PluginCodeError Invalid plug-in code in string '%1'.", code);
    const CString& version = project->getStringAttribute("app-version");
    // The numbers only serve the check and are not kept.
    int major = 0, minor = 0, revision = 0;
    if (!parseVersion(version, major, minor, revision))
        return LUMO_ERROR(0, noObject(),
            "@lumostr_CAudioWrapper_parseVersion_InvalidVersion Invalid version number in string '%1'.",
            version);
    return 0;
}

long CAudioWrapper::init()
{
    // An early return leaves what has been made so far in place; releaseEngine, which the
    // destructor also runs, takes a partly built engine apart.
    const TClock start = CSystem::getClock();
    if (Application == nullptr)
        return LUMO_ERROR(0, noObject(), "@lumostr_CAudioWrapper_init_NoApp No application object created.");

    // Step 2: the audio root.
    if (long error = CApplication::initRootObject(audioRoot, CString()))
        return LUMO_ERROR_PASS(error, noObject());

    // Step 3: the plug-in object from the tag the shared tree names.
    CObject* sharedAudio = CObject::SharedObject->findObject(CString("shared::audio"));
    if (sharedAudio == nullptr)
        return LUMO_ERROR(0, noObject(), "@lumostr_CAudioWrapper_init_NoSharedAudio Object 'shared::audio' not found.");
    CObject* plugin = nullptr;
    if (long error = audioRoot->createChild(plugin, sharedAudio->getStringAttribute("plugin-tag"), CString("plugin"),
                                            false, nullptr, nullptr))
        return LUMO_ERROR_PASS(error, noObject());
    // The new object is fetched again by its name under the audio root, while the project comes
    // from the shared tree. Either one missing ends init with the same error.
    pluginObject = audioRoot->findObject(CString("plugin"));
    project = CObject::SharedObject->findObject(CString("shared::project"));
    if (pluginObject == nullptr || project == nullptr)
        return LUMO_ERROR(0, noObject(), "@lumostr_CAudioWrapper_init_NoProject Object 'shared::project' not found.");

    // Steps 4 to 7: the project's attributes.
    if (long error = checkProject(project, internalChannelCount, groupCount))
        return error;

    // Step 8: the objects of the plug-in object.
    cptr<CAudioEnv*> env;
    cptr<CAudioParamCollector*> collector;
    cptr<CAudioVizCollector*> viz;
    cptr<CAudioInterfaceBase*> interface;
    cptr<CAudioExtParamList*> extList;
    cptr<CAudioCCTable*> cc;
    cptr<CAudioParamRegistry*> registry;
    if (long error = audioRoot->findObjectChecked(env, CString("plugin.audio-env")))
        return LUMO_ERROR_PASS(error, noObject());
    if (long error = audioRoot->findObjectChecked(collector, CString("plugin.param-collector")))
        return LUMO_ERROR_PASS(error, noObject());
    if (long error = audioRoot->findObjectChecked(viz, CString("plugin.viz-collector")))
        return LUMO_ERROR_PASS(error, noObject());
    if (long error = audioRoot->findObjectChecked(interface, CString("plugin.interface-base")))
        return LUMO_ERROR_PASS(error, noObject());
    if (long error = audioRoot->findObjectChecked(extList, CString("plugin.ext-param-list")))
        return LUMO_ERROR_PASS(error, noObject());
    if (long error = audioRoot->findObjectChecked(cc, CString("plugin.cctable")))
        return LUMO_ERROR_PASS(error, noObject());
    if (long error = audioRoot->findObjectChecked(registry, CString("plugin.param-registry")))
        return LUMO_ERROR_PASS(error, noObject());
    // A lookup that reported no error can still leave a pointer null, so all seven are tested
    // together.
    if (env.get() == nullptr || collector.get() == nullptr || viz.get() == nullptr || interface.get() == nullptr ||
        extList.get() == nullptr || cc.get() == nullptr || registry.get() == nullptr)
        return LUMO_ERROR(0, noObject(), "@lumostr_CAudioWrapper_init_ObjectType Object of invalid class found.");
    // Assigned only once all seven were found, so a failed lookup leaves none of these members
    // set. They are plain pointers into the tree under audioRoot and do not keep the objects
    // alive.
    audioEnv = env.get();
    vizCollector = viz.get();
    audioInterface = interface.get();
    extParamList = extList.get();
    ccTable = cc.get();
    masterRegistry = registry.get();

    // Step 9: the execution context.
    processEnv.audioEnv = audioEnv;
    processEnv.paramCollector = collector.get();
    collector->setChannelGroupCount(groupCount);
    processEnv.vizCollector = vizCollector;
    dspContext.reset();
    dspContext = new CDCDAWContext;
    // The context and the block manager must be in place before the graphs, because createGraph
    // passes both processEnv and blockManager to the nodes it makes.
    processEnv.dspContext = dspContext.get();
    blockManager = dspContext->getBlockManager(0);

    // Steps 10 and 11: the host's engine parameters.
    CAudioParamCollector* params = processEnv.paramCollector;
    hostOversamplingModeParam = lookUp(params, "plugin.modMain.host-oversampling-mode");
    hostOfflineParam = lookUp(params, "plugin.modMain.host-offline");
    hostLatencyChangeParam = lookUp(params, "plugin.modMain.host-latency-change");
    rtOversampling = project->getIntAttribute("auto-oversampling-rtmode");
    isVizAlwaysActive = project->getBoolAttribute("is-viz-always-active");
    followHostBPM = project->getBoolAttribute("use-host-bpm");
    if (followHostBPM) {
        // No tempo that updateHostBPM lets through can equal -1, so the first real one is sent on.
        hostBPM = -1.0;
        hostBPMParam = lookUp(params, "plugin.modMain.host-bpm");
    }
    followHostRecording = project->getBoolAttribute("use-host-recording");
    if (followHostRecording) {
        // Matches a host that is not recording, so the first call that has an effect is the change
        // to true.
        hostRecording = false;
        hostRecParam = lookUp(params, "plugin.modMain.host-rec");
    }

    // Step 12: the graphs.
    mainGraphName = CString("plugin.modMain");
    if (long error = createGraph(CString("shared::audio.modMain"), mainGraphName, mainGraph))
        return LUMO_ERROR_PASS(error, noObject());
    outputGraphName = CString("plugin.modOutput");
    if (long error = createGraph(CString("shared::audio.modOutput"), outputGraphName, outputNode))
        return LUMO_ERROR_PASS(error, noObject());
    // The cast proves the class of the output node and gives access to its format fields;
    // outputNode stays the pointer that is deleted.
    outputModule = dynamic_cast<CModOutput*>(outputNode);
    if (outputModule == nullptr)
        return LUMO_ERROR(0, noObject(),
            "@lumostr_CAudioWrapper_init_InvalidOutProcessType Output process object 'shared::audio.modOutput' is not "
            "of required 'CModOutput' type.");

    // Step 13: editor size.
    mainWindowSizeParam = lookUp(params, "plugin.modMain.main-window-size");
    updateVisualScale();
    useWindowResizing = project->getBoolAttribute("use-window-resizing");
    if (useWindowResizing) {
        // The size is applied once by hand before the listener is attached; later changes of the
        // parameter arrive through onUpdate.
        updateWindowSize();
        winSizeListener = new CWinSizeParamListener(this);
        winSizeListener->setUpdateNotifier(params, mainWindowSizeParam);
    }

    // Steps 14 and 15: side chain and routing parameters.
    useSidechain = project->getBoolAttribute("use-sidechain");
    if (useSidechain) {
        sidechainParam = lookUp(params, "plugin.modMain.io-params.sidechain");
        sidechainMuteParam = lookUp(params, "plugin.modMain.io-params.sidechain-mute");
    }
    useRouting = project->getBoolAttribute("use-routing");
    if (useRouting) {
        useMidSide = project->getBoolAttribute("use-mid-side");
        inChannelNamesParam = lookUp(params, "plugin.modMain.io-params.in-channel-names");
        groupNamesParam = lookUp(params, "plugin.modMain.io-params.group-names");
        inRoutingParam = lookUp(params, "plugin.modMain.io-params.in-routing");
        groupingParam = lookUp(params, "plugin.modMain.io-params.grouping");
        outRoutingParam = lookUp(params, "plugin.modMain.io-params.out-routing");
        if (useMidSide)
            msPairsParam = lookUp(params, "plugin.modMain.io-params.ms-pairs");
    } else {
        // Mid/side depends on routing: without routing its attribute is not even read.
        useMidSide = false;
    }

    // Step 16.
    masterRegistry->setRoutingInfoProvider(this);

    // Step 17: the host's input into the main graph, the main graph into the output node.
    CAudioProcessBase::CInputPort* port = mainGraph->getInputPort(0);
    // The wrapper itself feeds input port 0 of the main graph through this object, whose entries
    // processSingleSample fills. It points to the graph's change counter, so the graph has to
    // exist first.
    inputPortData = new CAudioProcessPortData(0, &mainGraph->configChangeCount);
    port->portDataObjs.add(inputPortData);
    // Must follow the add above, so that the graph takes the new port data into account.
    mainGraph->updatePortDataObjsList();
    mainGraph->attachDownlink(outputNode, 0, 0);

    // Step 18: host parameters in list order.
    hostParamLookup.clear();
    for (int i = 0; i < extParamList->getCount(); ++i) {
        CAudioExtParam* ext = (*extParamList)[i];
        // The position in the list is the host's index of the parameter, so the order of the list
        // decides the numbering.
        ext->setHostBridge(this, i);
        // Element and group are packed into one key: element 2 of group 3 gives 2 * 256 + 3 = 515.
        // Keys stay distinct while the group is below 256. beginParamEdit and endParamEdit build
        // the same key.
        hostParamLookup[ext->getParam()][ext->getElementIndex() * 256 + ext->getGroup()] = i;
    }

    // Steps 19 to 21.
    {
        CSyncKeeperSpin keeper(&audioEnv->envLock);
        inputChannelCount = 1;
        outputChannelCount = 1;
        sidechainChannelCount = 0;
        // Makes the first processSingleSample configure the input port, which has no entries set
        // up before that.
        inputChanged = true;
    }
    offlineOversamplingLevel = AppDataGroup.getString(CString("oversampling-level"), CString("1")).getInt(0);
    // Sends the starting real-time mode, so it has to come after the oversampling parameters were
    // looked up.
    updateHostOversamplingMode(false);

    CConsole::log(CString::EmptyString, "CAudioWrapper init time: %.4f s @ %.4f s", CSystem::getClockDiffSec(start),
                  CSystem::getClockDiffSec(CSystem::AppInitClock));
    return 0;
}

void CAudioWrapper::postInit()
{
    audioInterface->setDataProvider(this);
    programChangeListener.setUpdateNotifier(masterRegistry, nullptr);
    processEnv.paramCollector->enableRegistries();
    // Runs one silent sample in the started and one in the stopped state, so the port is
    // configured before the host's first start. initialized is still false here, so parameter
    // edits made on the way are not passed to the host.
    startProcessing();
    finishProcessing();
    initialized = true;
}

void CAudioWrapper::startProcessing()
{
    if (mainGraph == nullptr || outputNode == nullptr)
        return;
    {
        // Test and change share the lock, so a repeated start returns without a second sample.
        CSyncKeeperSpin keeper(&audioEnv->envLock);
        if (audioEnv->isProcessing)
            return;
        audioEnv->isProcessing = true;
    }
    processEnv.isBeforeFirstHostBlock = true;
    audioInterface->startViz(-1);
    // Without permanent visualisation the client is cleared on every start; with it,
    // finishProcessing does that instead.
    if (!isVizAlwaysActive)
        audioInterface->clearClient();
    // Runs after the flag is set, so the graphs see this sample as part of processing.
    processSingleSample();
}

void CAudioWrapper::finishProcessing()
{
    if (mainGraph == nullptr || outputNode == nullptr)
        return;
    {
        CSyncKeeperSpin keeper(&audioEnv->envLock);
        if (!audioEnv->isProcessing)
            return;
        // Cleared before the last sample, so the graphs see the stopped state once before they are
        // cleared.
        audioEnv->isProcessing = false;
    }
    processSingleSample();
    mainGraph->clear();
    outputNode->clear();
    // With permanent visualisation the display keeps running after the stop; only the collected
    // data and the client are cleared below.
    if (!isVizAlwaysActive)
        audioInterface->stopViz(-1);
    vizCollector->clear();
    if (isVizAlwaysActive)
        audioInterface->clearClient();
}

void CAudioWrapper::applyInputChange()
{
    // Cleared before the work, so that a change arriving meanwhile raises the flag again and is
    // handled on the next pass.
    inputChanged = false;
    audioInterface->updateIOChannelCounts(-1);
    CAudioBlock descriptors[MaxInternalChannels + 2];
    // Limits the loop to the size of the descriptor array; input channels beyond it get no
    // descriptor.
    const int count = inputChannelCount < MaxInternalChannels + 2 ? inputChannelCount : MaxInternalChannels + 2;
    for (int i = 0; i < count; ++i) {
        descriptors[i] = CAudioBlock();
        // The id is the channel index, the number processSingleSample later asks for.
        descriptors[i].id = i;
    }
    inputPortData->initConfig(audioEnv->sampleRate, descriptors, count);
}

// Runs the engine for one sample of silence. The port configuration comes first, then external
// events, display hand-over and parameter events, and only then the graph, so that the sample
// already sees all of these changes.
void CAudioWrapper::processSingleSample()
{
    if (inputChanged)
        applyInputChange();
    prepareExtEvents();
    int one = 1;
    handleExtEvents(one);

    handOverViz(1);
    CPtrKeeper<CAudioEventList*> events;
    // Takes what has gathered since the last pass and hands it out before the graph runs.
    processEnv.paramCollector->takePendingEvents(events);
    processEnv.paramCollector->distributeEvents(events);

    for (int i = 0; i < inputChannelCount; ++i) {
        CAudioBlock* entry = inputPortData->findEntry(i);
        // A channel without an entry in the port configuration is skipped.
        if (entry == nullptr)
            continue;
        // Each channel gets a block of its own with one zero sample. It comes from the context's
        // block manager and is not freed here.
        double* block = blockManager->allocSamples(1).data();
        block[0] = 0.0;
        entry->data = block;
    }
    inputPortData->blockLength = 1;

    // Kept from before the graph runs, so that a latency the graph changes during this sample is
    // noticed below.
    const int latency = audioEnv->latency;
    mainGraph->process();
    // The output node only takes and closes its input; its process method is not called for this
    // sample.
    outputNode->acquireInputData();
    outputNode->closeInputData();

    // The engine clock moves on by one sample, 1/48000 s at 48 kHz.
    audioEnv->timePosition += 1.0 / audioEnv->sampleRate;
    if (audioEnv->latency != latency)
        setLatencyChange();
    // The external events were handled above, so the next pass starts with an empty list.
    extEventCount = 0;
}

void CAudioWrapper::updateSampleRate(double rate)
{
    // NaN, infinity, zero and negative rates are ignored and the old rate stays.
    if (audioEnv == nullptr || !std::isfinite(rate) || rate <= 0.0)
        return;
    {
        CSyncKeeperSpin keeper(&audioEnv->envLock);
        if (rate == audioEnv->sampleRate)
            return;
        audioEnv->sampleRate = rate;
        // The rate is part of the input port's configuration, so the port has to be set up again
        // even if the channel count stays the same.
        inputChanged = true;
    }
    // Called after the lock is released, and only when the rate really changed.
    audioInterface->updateSampleRate(-1);
}

void CAudioWrapper::handOverViz(int length)
{
    CPtrKeeper<CAudioVizCollector::CAttachmentList*> attachments;
    bool exportDirty = false;
    {
        CSyncKeeperSpin keeper(&audioEnv->envLock);
        // For 480 samples at 48000 Hz from position 2.0 s the block ends at 2.01 s.
        audioEnv->blockEndTime = audioEnv->timePosition + length / audioEnv->sampleRate;
        audioEnv->vizRate = audioEnv->requestedVizRate;
        vizCollector->acquireLatestAttachments(attachments, exportDirty);
    }
    // The attachments are taken under the lock but applied after it, so the spin lock is held only
    // briefly.
    vizCollector->updateAttachments(attachments, exportDirty);
}

void CAudioWrapper::setEngineParam(CAudioParam* param, double value)
{
    // Parameters that init did not find are skipped, so callers need no test of their own.
    if (param != nullptr)
        param->setSingleElement(value, this, nullptr);
}

void CAudioWrapper::updateHostBPM(double bpm)
{
    // A host without a tempo may answer anything; only a real tempo reaches the engine.
    if (!followHostBPM || !std::isfinite(bpm) || bpm <= 0.0 || bpm == hostBPM)
        return;
    // Remembering the value means that a host reporting 120 for every block causes one parameter
    // change, not one per block.
    hostBPM = bpm;
    setEngineParam(hostBPMParam, bpm);
}

void CAudioWrapper::updateIsHostRecording(bool recording)
{
    // Only a change of state is passed on, and nothing at all when the project does not follow the
    // host's recording.
    if (!followHostRecording || recording == hostRecording)
        return;
    hostRecording = recording;
    setEngineParam(hostRecParam, recording ? 1.0 : 0.0);
}

void CAudioWrapper::updateHostOversamplingMode(bool isOffline)
{
    if (isOffline != offline) {
        offline = isOffline;
        setEngineParam(hostOfflineParam, offline ? 1.0 : 0.0);
    }
    int wanted;
    if (offline) {
        const double rate = getSampleRate();
        // Higher sample rates need less oversampling. With level 1 the result is 2 at 48000 Hz, 1
        // at 96000 Hz and 0 at 192000 Hz. The next line keeps it within 0 to 3: level 3 at 44100
        // Hz gives 4 and becomes 3, level 0 at 192000 Hz gives -1 and becomes 0.
        wanted = offlineOversamplingLevel + (rate < 72000.0 ? 1 : (rate < 144000.0 ? 0 : -1));
        wanted = wanted < 0 ? 0 : (wanted > 3 ? 3 : wanted);
    } else {
        // The project attribute counts from one more than the mode, so 1 means mode 0. The sample
        // rate plays no part here.
        wanted = rtOversampling - 1;
    }
    // The parameter is set only when the mode differs, so calling this repeatedly costs no
    // parameter updates.
    if (wanted != oversamplingMode) {
        oversamplingMode = wanted;
        setEngineParam(hostOversamplingModeParam, wanted);
    }
}

void CAudioWrapper::beginParamEdit(CAudioParam* param, int group, int element)
{
    // Two lookups, by parameter and then by the packed element and group, give the host's index.
    // findNode adds nothing, and a parameter the host does not know is passed over silently.
    const auto* byParam = hostParamLookup.findNode(param);
    if (byParam == nullptr)
        return;
    const auto* index = byParam->value.findNode(element * 256 + group);
    // Nothing goes to the host until postInit has finished, nor once releaseEngine has begun.
    if (index != nullptr && initialized)
        performBeginParamEdit(index->value);
}

void CAudioWrapper::endParamEdit(CAudioParam* param, int group, int element)
{
    const auto* byParam = hostParamLookup.findNode(param);
    if (byParam == nullptr)
        return;
    // Must use the same key as beginParamEdit, so that the host sees the end of an edit on the
    // index where it began.
    const auto* index = byParam->value.findNode(element * 256 + group);
    if (index != nullptr && initialized)
        performEndParamEdit(index->value);
}

bool CAudioWrapper::setHostWindowSize(int, int)
{
    // No host window is resized here, so the request is answered with false.
    return false;
}

void CAudioWrapper::setOutputChannelCount(int count)
{
    // Needs a built engine, because the lock lies in the environment object.
    CSyncKeeperSpin keeper(&audioEnv->envLock);
    // An unchanged count returns early and spares the engine a new port configuration.
    if (count == outputChannelCount)
        return;
    outputChannelCount = count;
    inputChanged = true;
}

void CAudioWrapper::setOutputFormat(bool isDouble, bool interleaved, int channels)
{
    // Before init has made the output node, and after releaseEngine, the call does nothing.
    if (outputModule == nullptr)
        return;
    outputModule->isDoubleSamples = isDouble;
    outputModule->isInterleaved = interleaved;
    outputModule->hostOutputCount = channels;
}

void CAudioWrapper::CProgramChangeListener::onUpdate(const CUpdateData* data)
{
    // Changes the wrapper sent itself are ignored, so only those from elsewhere refresh the host's
    // program display, and only once the engine is fully up.
    if (data->sender != owner && owner->initialized)
        owner->updateProgramDisplay();
}

void CAudioWrapper::CWinSizeParamListener::onUpdate(const CUpdateData*)
{
    // The content of the update is not used; any change of the watched parameter leads to the same
    // refresh that init ran once.
    owner->updateWindowSize();
}

} // namespace lumo
