/*
 * Describes the plug-in to the host from the attributes of the shared project object, and hands
 * audio batches to the instances. GetEffectDescriptions finds the project, has
 * GetPlugInDescription fill an effect descriptor with one component per accepted stem format, then
 * adds the effect and the package texts to the collection. Each component names AAXProcessFunction
 * as its process procedure and reserves a private block, where CAudioWrapperAAX::ResetFieldData
 * leaves the instance pointer the procedure later reads. The format table serves both the
 * description loop and the index search, so its order also decides the type codes.
 */
#include "AAXDescription.h"

#include "CAudioWrapperAAX.h"
#include "CAudioWrapperAAXEditor.h"
#include "CObject.h"
#include "CStructArray.h"

#include <cstring>

namespace lumo {

// The high half of each value equals its index, and the low half the number of labels it has in
// ChannelNames: 0x00050005 is index 5 with five channels. The type codes are built from the index,
// so inserting or moving a row changes the codes of other formats.
const HostStemFormat AAXStemFormats[] = {
    0x00000001, 0x00010002, 0x00020003, 0x00030004, 0x00040004, 0x00050005, 0x00060006,
    0x00070006, 0x00080007, 0x00090007, 0x000A0008, 0x000B0007, 0x000C0008, 0,
};

namespace {

struct CCategory {
    const char* name;
    uint32_t bits;
};

constexpr CCategory Categories[] = {
    { "EQ", 0x1 },           { "Dynamics", 0x2 },       { "PitchShift", 0x4 },    { "Reverb", 0x8 },
    { "Delay", 0x10 },       { "Modulation", 0x20 },    { "Harmonic", 0x40 },     { "NoiseReduction", 0x80 },
    { "Dither", 0x100 },     { "SoundField", 0x200 },   { "HWGenerators", 0x400 }, { "SWGenerators", 0x800 },
    { "WrappedPlugin", 0x1000 }, { "", 0 },
};

constexpr HostPropertyValue ManufacturerCode = static_cast<HostPropertyValue>(hostTypeId("Qnlr"));

// The search stops at the closing 0, so a format outside the table gets 13, the index of that
// terminator.
int formatIndex(HostStemFormat format)
{
    int i = 0;
    while (AAXStemFormats[i] != 0 && AAXStemFormats[i] != format)
        ++i;
    return i;
}

// Texts go to the host in their 8-bit form.
CString ascii(const CString& text)
{
    return text.convertToASCII();
}

void splitNames(const CString& text, CStructArray<CString, 32>& names)
{
    text.split(names, ';', true, true);
}

} // namespace

uint32_t AAXCategoryBits(const CString& name)
{
    for (const CCategory& row : Categories) {
        // Reaching the closing row means no match, so an empty name ends at 0 just like an unknown
        // one.
        if (row.name[0] == 0)
            break;
        if (name == row.name)
            return row.bits;
    }
    return 0;
}

// Adds the context fields first, then fills a property map, and last registers the process
// procedure with that map. Fields are only ever added here, so the caller must pass an empty
// component.
void DescribeAlgorithmComponent(HostStemFormat input, HostStemFormat output, HostComponentDescriptor* component,
                                const CObject* project)
{
    component->AddAudioIn(ContextFieldAudioIn);
    if (project->getBoolAttribute("use-sidechain"))
        component->AddSideChainIn(ContextFieldSideChain);
    component->AddAudioOut(ContextFieldAudioOut);
    component->AddAudioBufferLength(ContextFieldBufferLength);
    component->AddSampleRate(ContextFieldSampleRate);
    // The eight bytes take the instance pointer that ResetFieldData copies in, which is the size
    // of one pointer on a 64-bit build.
    component->AddPrivateData(ContextFieldPrivateData, 8, 0);
    HostPropertyMap* properties = component->NewPropertyMap();
    if (properties == nullptr)
        return;
    const CString code = ascii(project->getStringAttribute("plugin-code"));
    uint32_t product = 0;
    // Packs the first four characters, the first in the top byte. A shorter code is filled up with
    // zero bytes and a longer one is cut: "AB" gives 0x41420000. The cast to unsigned char keeps a
    // character above 127 from sign-extending over the bytes already packed.
    for (int i = 0; i < 4; ++i)
        product = (product << 8) | (i < code.getLength() ? static_cast<unsigned char>(code[i]) : 0u);
    const int in = formatIndex(input);
    const int out = formatIndex(output);
    properties->AddProperty(HostProperties::ManufacturerCode, ManufacturerCode);
    properties->AddProperty(HostProperties::ProductCode, static_cast<HostPropertyValue>(product));
    properties->AddProperty(HostProperties::ComponentFlag60, 1);
    properties->AddProperty(HostProperties::InputStemFormat, input);
    properties->AddProperty(HostProperties::OutputStemFormat, output);
    properties->AddProperty(HostProperties::ComponentFlag58, 0x7fffffff);
    // The input index is added to the second lowest byte and the output index to the lowest, so
    // each pair has its own code: input 0 with output 1 gives 0x41414142, input 1 with output 1
    // gives 0x41414242. No index exceeds 13, so nothing carries into the next byte.
    properties->AddProperty(HostProperties::NativeTypeCode, 0x41414141 + 256 * in + out);
    properties->AddProperty(HostProperties::OfflineTypeCode, 0x42414141 + 256 * in + out);
    component->AddProcessProc_Native(&AAXProcessFunction, properties, nullptr, nullptr, nullptr);
}

HostResult GetPlugInDescription(HostEffectDescriptor* effect, const CObject* project)
{
    HostComponentDescriptor* component = effect->NewComponentDescriptor();
    if (component == nullptr)
        return HostResults::InitFailed;
    const int channels = project->getIntAttribute("plugin-intchannel-count");
    for (int i = 0; AAXStemFormats[i] != 0; ++i) {
        // Formats wider than the internal channel count are left out: a count of 2 leaves just
        // mono and stereo.
        if (hostStemChannelCount(AAXStemFormats[i]) > channels)
            continue;
        DescribeAlgorithmComponent(AAXStemFormats[i], AAXStemFormats[i], component, project);
        effect->AddComponent(component);
        // One descriptor serves all formats in turn; without the clear, the next format would add
        // its fields to those of the last.
        component->Clear();
    }
    // The loop pairs each format with itself, so mono in with stereo out needs a component of its
    // own.
    if (!project->getBoolAttribute("is-symmetric-io")) {
        DescribeAlgorithmComponent(StemFormatMono, StemFormatStereo, component, project);
        effect->AddComponent(component);
    }
    CStructArray<CString, 32> names;
    splitNames(project->getStringAttribute("plugin-names-aax"), names);
    for (int i = 0; i < names.getCount(); ++i)
        effect->AddName(ascii(names[i]).getASCIIPtr());
    effect->AddCategory(AAXCategoryBits(project->getStringAttribute("plugin-category-aax")));
    HostPropertyMap* first = effect->NewPropertyMap();
    if (first == nullptr)
        return HostResults::InitFailed;
    first->AddProperty(HostProperties::EffectFlag302, 1);
    effect->SetProperties(first);
    HostPropertyMap* second = effect->NewPropertyMap();
    if (second == nullptr)
        return HostResults::InitFailed;
    second->AddProperty(HostProperties::EffectFlag308, 1);
    effect->SetProperties(second);
    effect->AddProcPtr(static_cast<HostEffectParametersFactory>(&CAudioWrapperAAX::Create), ProcIdEffectParameters);
    effect->AddProcPtr(static_cast<HostEffectGUIFactory>(&CAudioWrapperAAXEditor::Create), ProcIdEffectGUI);
    return HostResults::Ok;
}

// The batch runs from begin up to, but not including, end. A context without a private block or a
// stored instance is passed over, and its outputs are left untouched.
void AAXProcessFunction(HostAlgorithmContext* const* begin, const void* end)
{
    for (HostAlgorithmContext* const* it = begin; it < static_cast<HostAlgorithmContext* const*>(end); ++it) {
        const HostAlgorithmContext* context = *it;
        if (context == nullptr || context->privateData == nullptr)
            continue;
        CAudioWrapperAAX* instance = nullptr;
        std::memcpy(&instance, context->privateData, sizeof instance);
        if (instance != nullptr)
            instance->processContext(*context);
    }
}

} // namespace lumo

lumo::HostResult GetEffectDescriptions(lumo::HostCollection* collection)
{
    using namespace lumo;
    const CObject* shared = CObject::SharedObject.get();
    const CObject* project = shared != nullptr ? shared->findObject(CString("shared::project")) : nullptr;
    if (project == nullptr)
        return HostResults::InitFailed;
    HostEffectDescriptor* descriptor = collection->NewDescriptor();
    if (descriptor == nullptr)
        return HostResults::InitFailed;
    HostResult result = GetPlugInDescription(descriptor, project);
    // An effect whose description failed is not added, but the vendor and package texts below are
    // set either way and the failure is still returned.
    if (result == HostResults::Ok)
        result = collection->AddEffect(ascii(project->getStringAttribute("bundle-id")).getASCIIPtr(), descriptor);
    collection->SetManufacturerName(ascii(project->getStringAttribute("app-vendor")).getASCIIPtr());
    CStructArray<CString, 32> names;
    splitNames(project->getStringAttribute("plugin-names-aax"), names);
    // Gives the package at least one name when the attribute lists none.
    if (names.getCount() == 0)
        collection->AddPackageName("Noname");
    for (int i = 0; i < names.getCount(); ++i)
        collection->AddPackageName(ascii(names[i]).getASCIIPtr());
    collection->SetPackageVersion(1);
    return result;
}
