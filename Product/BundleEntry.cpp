// The bundle's C entry points for host programs (DravelBundle.h).
#include "DravelBundle.h"

#include "Application.h"
#include "CAudioEnv.h"
#include "CBuffer.h"
#include "CModBankedConvolver.h"
#include "CObject.h"
#include "CResourceReader.h"
#include "CSystem.h"
#include "ErrorCodes.h"
#include "HostCollection.h"

// Keeps a function visible to the host's symbol lookup even when the bundle is built with hidden
// visibility as the default.
#define DRAVEL_EXPORT __attribute__((visibility("default")))

// The bundle's effect description, from the host binding among the bundle's sources. The
// reference is weak so that a bundle without one still loads and says so; being weak, it pulls
// no member out of a static library: the defining source must be linked into the bundle itself.
lumo::HostResult GetEffectDescriptions(lumo::HostCollection* collection) __attribute__((weak));

namespace lumo {
namespace {

using Utf8 = CBuffer<unsigned char, 48, CLumoMemAllocator>;

// The result points into the caller's buffer, so it is valid only while that buffer lives and is
// not refilled. Two texts needed at the same time take two buffers.
const char* utf8(const CString& text, Utf8& buffer)
{
    text.convertToUTF8(buffer);
    return reinterpret_cast<const char*>(buffer.getPtr());
}

// A null sink is skipped here, so callers pass optional sinks on unchecked. The buffer ends with
// this function: a sink that wants to keep the text must copy it during the call.
void sendText(DravelTextSink sink, void* context, const CString& text)
{
    if (sink == nullptr)
        return;
    Utf8 buffer;
    sink(context, utf8(text, buffer));
}

// Visits parents before their children and returns the number of objects in the subtree, the
// object itself included. For a root with two children, the first of which has one child, the
// visitor sees depths 0, 1, 2, 1 and the result is 4. The object must not be null.
int visitObject(const CObject* object, int depth, DravelObjectVisitor visitor, void* context)
{
    const CObject::CChildArray& childs = object->getChilds();
    // Without a visitor the text conversions are skipped but the walk goes on, so a caller can
    // just count the objects.
    if (visitor != nullptr) {
        Utf8 name;
        Utf8 tag;
        visitor(context, depth, utf8(object->getFullName(), name), utf8(object->getTag(), tag),
                object->getAttributes().getCount(), childs.getCount());
    }
    int visited = 1;
    for (int i = 0; i < childs.getCount(); ++i)
        visited += visitObject(childs[i], depth + 1, visitor, context);
    return visited;
}

} // namespace
} // namespace lumo

using namespace lumo;

extern "C" {

// The number is fixed when the bundle is built, so a host can compare it with the one in the
// header it was built with.
DRAVEL_EXPORT int DravelBundleInterfaceVersion(void)
{
    return DRAVEL_BUNDLE_INTERFACE_VERSION;
}

// Writes straight through info, which must not be null. The flags are given as 1 or 0, and the
// creator count comes from CObject::Creators, not from the array CApplication::Creators.
DRAVEL_EXPORT void DravelGetStartupInfo(DravelStartupInfo* info)
{
    info->hasApplication = Application != nullptr ? 1 : 0;
    info->hasSharedTree = CObject::SharedObject.get() != nullptr ? 1 : 0;
    info->creatorCount = CObject::Creators.getCount();
    info->handlerTableCount = CApplication::ObjectHandlers.getCount();
    info->resourceCount = CResourceReader::MemoryResList.getCount();
}

// Both sinks receive the same context, and the bundle path is sent first. Either sink may be null
// to leave out its text.
DRAVEL_EXPORT void DravelGetModuleName(DravelTextSink bundlePath, DravelTextSink modulePath, void* context)
{
    sendText(bundlePath, context, CSystem::AppModuleName);
    sendText(modulePath, context, CSystem::AppModulePath);
}

// Returns -1 when there is no shared tree; otherwise at least 1, as the root at depth 0 counts
// too.
DRAVEL_EXPORT int DravelVisitSharedTree(DravelObjectVisitor visitor, void* context)
{
    const CObject* shared = CObject::SharedObject.get();
    return shared != nullptr ? visitObject(shared, 0, visitor, context) : -1;
}

// Returns the number of attributes, so 0 means that the object was found but has none. A null
// path, a missing shared tree and a path that finds no object all give -1.
DRAVEL_EXPORT int DravelVisitAttributes(const char* path, DravelAttributeVisitor visitor, void* context)
{
    const CObject* shared = CObject::SharedObject.get();
    if (shared == nullptr || path == nullptr)
        return -1;
    CString pathText;
    pathText.assignUTF8(reinterpret_cast<const unsigned char*>(path));
    const CObject* object = shared->findObjectInternal(pathText);
    if (object == nullptr)
        return -1;
    int count = 0;
    // The count goes up in the loop header, so the continue for a null visitor still counts the
    // attribute.
    for (auto it = object->getAttributes().begin(); it != object->getAttributes().end(); ++it, ++count) {
        if (visitor == nullptr)
            continue;
        CAttribute value(it->value);
        // Separate buffers, because both texts must be readable during the one visitor call. They
        // are gone after it, so the visitor has to copy what it keeps.
        Utf8 name;
        Utf8 text;
        visitor(context, utf8(it->key, name), utf8(value.getString(), text));
    }
    return count;
}

// Tries whether a root object can be made from the named description and keeps nothing of it.
// Returns 0 on success, and -1 after sending the error text to the sink.
DRAVEL_EXPORT int DravelTryRoot(const char* descriptionName, DravelTextSink errorLines, void* context)
{
    CString name;
    // A null name is not refused: the name then stays a default CString and is passed on as such.
    if (descriptionName != nullptr)
        name.assignUTF8(reinterpret_cast<const unsigned char*>(descriptionName));
    CObject* root = nullptr;
    const long error = CApplication::initRootObject(root, name);
    if (error == 0) {
        // Only the outcome matters, so the reference received from initRootObject is given up at
        // once.
        root->release();
        return 0;
    }
    // The error chain is one text with line breaks; it is split so that the sink gets one call per
    // line, in order.
    const CString text = getErrorChainText(error);
    CStructArray<CString, 32> lines;
    text.split(lines, '\n', true, true);
    for (int i = 0; i < lines.getCount(); ++i)
        sendText(errorLines, context, lines[i]);
    return -1;
}

// A result other than the two returned here is whatever the effect description function gives. A
// null collection is reported first, even when the bundle has no such function.
DRAVEL_EXPORT int DravelGetEffectDescriptions(DravelHostCollection* collection)
{
    if (collection == nullptr)
        return HostResults::BadArgument;
    // An unresolved weak reference has a null address. Without this test, a bundle linked without
    // the function would jump to null in the call below.
    if (GetEffectDescriptions == nullptr)
        return HostResults::InitFailed;
    return GetEffectDescriptions(collection);
}

// Sets one value shared by the whole bundle; it matters only to code that reads it afterwards. The
// relaxed store orders no other data, so nothing else may be published by means of it.
DRAVEL_EXPORT void DravelSetNoiseSeed(int seed)
{
    CAudioEnv::rndinit.store(static_cast<int32_t>(seed), std::memory_order_relaxed);
}

// Any nonzero value turns waiting on. The flag is static, so it is shared by all convolvers in the
// bundle and not tied to one instance.
DRAVEL_EXPORT void DravelSetOfflineRendering(int offline)
{
    CModBankedConvolver::WaitForLoads.store(offline != 0, std::memory_order_relaxed);
}

} // extern "C"
