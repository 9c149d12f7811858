/* The entry points through which a host program looks into a loaded Dravel bundle: what
 * start-up registered and the shared tree it built. Plain C, so that a host needs nothing of the
 * framework; find them with dlsym. Texts are UTF-8 and valid only during the callback that
 * receives them. Call them on the thread that loaded the bundle, between load and unload. */
#ifndef DRAVEL_BUNDLE_H
#define DRAVEL_BUNDLE_H

#ifdef __cplusplus
/* The host interface's collection (Platform/HostCollection.h); C code passes it on unseen. */
namespace lumo {
class HostCollection;
}
typedef lumo::HostCollection DravelHostCollection;
extern "C" {
#else
typedef struct DravelHostCollection DravelHostCollection;
#endif

/* 2: the effect description through a host collection; 3: the noise seed. */
#define DRAVEL_BUNDLE_INTERFACE_VERSION 4

typedef struct DravelStartupInfo {
    int hasApplication;    /* 1 while the application object exists */
    int hasSharedTree;     /* 1 when the shared tree exists */
    int creatorCount;      /* tags registered for creation */
    int handlerTableCount; /* handler tables made for them */
    int resourceCount;     /* embedded resources registered by name */
} DravelStartupInfo;

typedef void (*DravelTextSink)(void* context, const char* text);
/* One object of a tree, depth-first in child order; depth 0 is the root. */
typedef void (*DravelObjectVisitor)(void* context, int depth, const char* fullName, const char* tag,
                                    int attributeCount, int childCount);
typedef void (*DravelAttributeVisitor)(void* context, const char* name, const char* value);

typedef int (*DravelBundleInterfaceVersionProc)(void);
typedef void (*DravelGetStartupInfoProc)(DravelStartupInfo* info);
typedef void (*DravelGetModuleNameProc)(DravelTextSink bundlePath, DravelTextSink modulePath, void* context);
typedef int (*DravelVisitSharedTreeProc)(DravelObjectVisitor visitor, void* context);
typedef int (*DravelVisitAttributesProc)(const char* path, DravelAttributeVisitor visitor, void* context);
typedef int (*DravelTryRootProc)(const char* descriptionName, DravelTextSink errorLines, void* context);
typedef int (*DravelGetEffectDescriptionsProc)(DravelHostCollection* collection);
typedef void (*DravelSetNoiseSeedProc)(int seed);
typedef void (*DravelSetOfflineRenderingProc)(int offline);

/* DRAVEL_BUNDLE_INTERFACE_VERSION. */
int DravelBundleInterfaceVersion(void);
/* What start-up registered. */
void DravelGetStartupInfo(DravelStartupInfo* info);
/* The bundle's path and the folder that holds it, as start-up took them from the project
 * object; each sink receives one text, empty when start-up found none. */
void DravelGetModuleName(DravelTextSink bundlePath, DravelTextSink modulePath, void* context);
/* Visits every object of the shared tree; returns the number visited, or -1 without a tree. */
int DravelVisitSharedTree(DravelObjectVisitor visitor, void* context);
/* Visits the attributes, as text in name order, of the object of the shared tree at the path
 * (for example "shared::project"); returns their number, or -1 when there is no such object. */
int DravelVisitAttributes(const char* path, DravelAttributeVisitor visitor, void* context);
/* Makes a root as an instance or an editor would (an empty name: an empty root), then releases
 * it. Returns 0 on success; otherwise -1 after handing each line of the error to the sink. */
int DravelTryRoot(const char* descriptionName, DravelTextSink errorLines, void* context);
/* Describes the bundle's effects into the host's collection: 0, or the description's error code
 * (-20004 when the bundle describes no effect). */
int DravelGetEffectDescriptions(DravelHostCollection* collection);
/* Sets the seed the next instance's noise generators start from (each generator takes the next
 * number). A host that wants renders it can repeat bit for bit calls it before it makes the first
 * instance; without the call the seed comes from the clock at load. */
void DravelSetNoiseSeed(int seed);
/* A host that renders offline (a file, faster or slower than real time) calls it with 1: a
 * cabinet impulse then loads inside the block that asks for it, so that a render does not depend
 * on how fast a worker thread runs. Real-time hosts leave it off: loads never stall the audio. */
void DravelSetOfflineRendering(int offline);

#ifdef __cplusplus
}
#endif

#endif
