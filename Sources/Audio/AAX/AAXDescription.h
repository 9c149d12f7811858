#pragma once
// The plug-in's side of the host interface's description and processing: the effect described
// from the shared tree's project object, and the process procedure that runs a batch of
// instance contexts.
#include "HostCollection.h"
#include "HostTypes.h"

namespace lumo {

class CObject;
class CString;

// The stem formats the plug-in knows, ended by 0; a format's index here is its format index.
extern const HostStemFormat AAXStemFormats[];
constexpr int AAXStemFormatCount = 13;

// The category bits of a "plugin-category-aax" name; 0 for a name the table lacks.
uint32_t AAXCategoryBits(const CString& name);

HostResult GetPlugInDescription(HostEffectDescriptor* effect, const CObject* project);
void DescribeAlgorithmComponent(HostStemFormat input, HostStemFormat output, HostComponentDescriptor* component,
                                const CObject* project);
void AAXProcessFunction(HostAlgorithmContext* const* begin, const void* end);

} // namespace lumo

// The bundle's effect description (found by the bundle's entry point).
lumo::HostResult GetEffectDescriptions(lumo::HostCollection* collection);
