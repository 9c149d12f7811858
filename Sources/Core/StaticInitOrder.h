#pragma once
// The order in which the framework's static objects are built when the plug-in is loaded; they
// are destroyed in the reverse order when it is unloaded. Every static object of the framework
// that has a constructor or a destructor is defined with the priority of its step:
//
//     LUMO_STATIC_ORDER(LUMO_ORDER_NOTIFIERS) CSyncObject CUpdateNotifier::NotifiersSync[64];
//
// Objects of one step that share a file are built in the order of their definitions. The
// compiler runs every prioritised constructor before the unprioritised ones, in ascending
// priority whatever the file or the link order, so the start-up object, which comes last,
// finds all the others built, and is the first to go at unload. A static of the framework left
// without a priority would be built after the start-up object and destroyed before it.
//
// Priorities up to 100 belong to the C++ runtime; the first five steps share the first free
// one (none of them uses another).

#define LUMO_STATIC_ORDER(step) __attribute__((init_priority(step)))

#define LUMO_ORDER_CLOCK 101            // 1: CSystem::AppInitClock
#define LUMO_ORDER_LOG 101              // 2-3: StackBacktraceSync, CConsole::StateSync
#define LUMO_ORDER_POOLS 101            // 4-5: the allocator pools and their set-up
#define LUMO_ORDER_DITHER_SEED 101      // CWaveFile::rndinit (reads only the wall clock)
#define LUMO_ORDER_NOISE_SEED 101       // CAudioEnv::rndinit (reads only the wall clock)
#define LUMO_ORDER_BENCHMARK 106        // 6: BenchmarkSlots
#define LUMO_ORDER_PERF_COUNTER 107     // 7: CSystem::PerfCounter (EmptyString is a constant)
#define LUMO_ORDER_EDITOR_EMPTY_DATA 108 // 8: CParamBridge::EmptyRawData
#define LUMO_ORDER_MODULE_NAMES 109     // 9: CSystem::AppModuleName, AppModulePath
#define LUMO_ORDER_IDENTITY 110         // 10: CSystem::AppAuthor ... AppName
#define LUMO_ORDER_THREAD_NAMES 111     // 11: CThreadList::ThreadNamesSync, ThreadNames
#define LUMO_ORDER_WORKER_THREADS 112   // 12: CWorkerThreadPool::PersistentThreadsSync, PersistentThreads
#define LUMO_ORDER_NOTIFIERS 113        // 13: CUpdateNotifier::NotifiersSync, Notifiers
#define LUMO_ORDER_RESOURCES 114        // 14: CResourceReader::MemoryResList
#define LUMO_ORDER_APP_DATA 115         // 15: AppDataGlobal, AppDataGroup, AppDataLocal
#define LUMO_ORDER_OBJECTS 116          // 16: CObject::SharedObject, DefHandlers, Creators
#define LUMO_ORDER_NOTIFY_SERVERS 117   // 17: CNotifyServer::NotifyServers, IdSync
#define LUMO_ORDER_OBJECT_HANDLERS 118  // 18: CApplication::ObjectHandlers
#define LUMO_ORDER_IMAGE_LOADERS 119    // 19: CImageLoader::Loaders
#define LUMO_ORDER_VIZ_BIN_POOL 119    // the recycled bin store: outlives the viz slots' records
#define LUMO_ORDER_VIZ_SLOTS 120        // 20: CAudioVizCollector::GlobalVizSlotManagerSync, GlobalVizSlotManager
#define LUMO_ORDER_PARAM_EMPTY_DATA 121 // 21: CAudioParamData::EmptyRawData
#define LUMO_ORDER_CONVOLVER_SYNC 122   // 22: CDSPConvolverEven::PreDelaySync
#define LUMO_ORDER_DEF_STORAGE 123      // 23: CAudioParamInfo::DefEmptyStorage
#define LUMO_ORDER_KEYBOARD_HOOK 124    // 24: KeyboardHook
#define LUMO_ORDER_WINDOW_IDS 125       // 25: CWindowRenderer::UniqueWindowIdSync, UniqueWindows
#define LUMO_ORDER_TEXT_WRAPPER 126     // 26: CTextWrapper::DisabledPrefix, SeparatorLine
#define LUMO_ORDER_FILE_DIALOG 127      // 27: FileDialog
#define LUMO_ORDER_UI_EVENT_BRIDGE 128  // 28: CUIEventBridge::ParamsSync, BridgeParams
#define LUMO_ORDER_FFT_OBJECTS 129      // 29: CDSPRealFFTKeeper::StateSync, FFTObjects
#define LUMO_ORDER_STARTUP 130          // 30: StaticInitObj, which starts the application
