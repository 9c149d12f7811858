/*
 * Turns parameter changes into record fields and records into child views. Parameters arrive
 * through registerParam, and updateParamState sends each change to the routine that copies values
 * into the records. rebuildSpectrums then makes, updates or releases views until they match the
 * live and imported records, while updateStaticSpectrums does the same for stored slots. Slot
 * changes run through the colour step, so recolour is the common way to the rebuild. init must set
 * up the records and bindings before initChilds makes the views the first time.
 */
#include "CSpectrumContainer.h"

#include "CUIParam.h"
#include "ViewHandlers.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CSpectrumContainer")

namespace lumo {

CObject* CSpectrumContainer::create()
{
    return new CSpectrumContainer;
}

// The event names here must match the ones init passes to listen and listenObject, since the
// string is the only link between them. Only freeze receives parameters.
void CSpectrumContainer::registerHandlers(CObjectHandlers& handlers)
{
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    // The base handlers go in first, so the view's common events are registered as well as the
    // four below.
    CView::registerHandlers(handlers);
    handlers.regEvent(CString("freeze"), &Forward::params<CSpectrumContainer, &CSpectrumContainer::onFreeze>);
    handlers.regEvent(CString("specimport-list-ready"),
                      &Forward::plain<CSpectrumContainer, &CSpectrumContainer::onSpecImportListReady>);
    handlers.regEvent(CString("specstatic-list-ready"),
                      &Forward::plain<CSpectrumContainer, &CSpectrumContainer::onSpecStaticListReady>);
    handlers.regEvent(CString("update-slot-names"), &Forward::plain<CSpectrumContainer, &CSpectrumContainer::onUpdateSlotNames>);
}

CSpectrumContainer::CSpectrumContainer() = default;

// Drops the targets in the reverse of their declaration order, while the container is still whole
// and before the base destructors run.
CSpectrumContainer::~CSpectrumContainer()
{
    vizExchange.reset();
    staticList.reset();
    importList.reset();
    colorSwatch.reset();
}

long CSpectrumContainer::init()
{
    if (long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    colorSwatch.bindRequired(this, CString(), CString(), nullptr, CString("color-swatch"));
    importSlotCount = getIntAttribute(CString("import-slot-count"));
    // A negative count leaves the import list empty. It can still grow later from the element
    // counts of the slot and colour parameters.
    if (importSlotCount >= 0)
        importRecords.setItemCount(importSlotCount);
    isExtractImportColorFromSlotName = getBoolAttribute(CString("is-extract-import-color-from-slot-name"));
    isAlwaysShowImportSpectrums = getBoolAttribute(CString("is-always-show-import-spectrums"));
    useUnderlay = getBoolAttribute(CString("use-underlay"));
    vizExchange.bindRequired(this, CString("ui.viz-exchange"), CString(), nullptr, CString());
    // The exchange's event comes back as update-slot-names and reaches onUpdateSlotNames, which
    // reads titles and colours again.
    vizExchange.listen(CString("export-slot-names-changed"), CString("update-slot-names"));

    mainRecord.isEnabled = true;
    mainRecord.secondaryVizName = getStringAttribute(CString("viz-name-extra"));
    const CString& extraSelector = getStringAttribute(CString("group-selector-extra"));
    // Without a group selector the extra record stays disabled, and rebuildSingleSpectrum then
    // makes no view for it.
    if (!extraSelector.isEmpty()) {
        extraRecord.groupSelector = extraSelector;
        extraRecord.isEnabled = true;
        extraRecord.secondaryVizName = mainRecord.secondaryVizName;
    }
    // The maximum keeps a negative attribute from reaching setItemCount. The number of static
    // records is fixed here, so it also bounds the slots updateStaticSpectrums reads.
    staticRecords.setItemCount(std::max(0, getIntAttribute(CString("static-spectrum-count-max"))));
    for (int i = 0; i < staticRecords.getCount(); ++i)
        staticRecords[i].isStatic = true;

    // The label list is optional and may be created after this container. When it is not found
    // yet, its view-ready event triggers the first fill through onSpecImportListReady; the static
    // list below works the same way.
    importList.bindByAttr(this, CString("export-specimport-list"), CString(), nullptr);
    if (importList.get() == nullptr)
        listenObject(buildObjectName(getStringAttribute(CString("export-specimport-list"))), CString("view-ready"),
                     CString("specimport-list-ready"));
    staticList.bindByAttr(this, CString("export-specstatic-list"), CString(), nullptr);
    if (staticList.get() == nullptr)
        listenObject(buildObjectName(getStringAttribute(CString("export-specstatic-list"))), CString("view-ready"),
                     CString("specstatic-list-ready"));
    return 0;
}

long CSpectrumContainer::initChilds()
{
    // The view's own step first: it marks the container initialised and announces it.
    if (long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // The extra record's colour waited for the underlay handle while the handles were made.
    if (useUnderlay && importColorParam != nullptr) {
        // recolour ends with rebuildSpectrums, so this path needs no rebuild of its own.
        if (long error = recolour())
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    if (long error = rebuildSpectrums())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Parameters ----

void CSpectrumContainer::registerParam(CUIParam* param)
{
    // A null or unknown parameter is ignored. A second parameter with the same name replaces the
    // first.
    if (param == nullptr)
        return;
    const CString name = param->getName();
    // The two arrays are matched by position, so a new parameter needs an entry at the same index
    // in both and a higher loop bound below.
    CUIParam** slots[] = {&importColorParam,  &importSlotsParam,  &underlayGroupParam,
                          &staticColorParam,  &staticDataParam,   &staticEnableParam,
                          &staticNameParam,   &staticShiftParam,  &showImportParam};
    const char* names[] = {"ui-param-import-color", "ui-param-import-slots", "ui-param-spec-underlay-group",
                           "ui-param-static-color", "ui-param-static-data",  "ui-param-static-enable",
                           "ui-param-static-name",  "ui-param-static-shift", "ui-param-show-import-spectrums"};
    for (int i = 0; i < 9; ++i)
        if (name == names[i]) {
            *slots[i] = param;
            return;
        }
}

// Whole numbers travel through the parameters as reals. Rounding turns 2.9999 into 3, where a
// plain cast would give 2.
int CSpectrumContainer::roundedElement(CUIParam* param, int element, int group)
{
    return static_cast<int>(std::lround(static_cast<double>(param->getRealValue(element, group))));
}

// Grows and never shrinks, so records past the current element count keep their place. Callers
// grow first and index afterwards.
void CSpectrumContainer::growImportRecords(int count)
{
    if (importRecords.getCount() < count)
        importRecords.setItemCount(count);
}

// Compares the pointer with the registered parameters and runs the matching step. The element
// range is ignored: each step reads its whole parameter again. Other methods also call this with a
// stored pointer, relying on null giving 0, which is how a missing colour parameter is skipped.
long CSpectrumContainer::updateParamState(CUIParam* param, int, int)
{
    if (param == nullptr)
        return 0;
    long error = 0;
    if (param == importColorParam)
        error = recolour();
    else if (param == importSlotsParam)
        error = updateImportSlots();
    else if (param == underlayGroupParam)
        error = updateParamState(importColorParam, 0, 0);
    else if (param == staticColorParam || param == staticDataParam || param == staticEnableParam ||
             param == staticNameParam || param == staticShiftParam)
        error = updateStaticSpectrums();
    else if (param == showImportParam) {
        // The show parameter affects the title labels; the views of imported data depend on their
        // slots being enabled.
        error = updateImportSpectrums();
        if (error == 0)
            error = rebuildSpectrums();
    }
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

// Copies colour elements into the records: element 0 is the main record, 1 the extra record and 2
// onwards the imports. It then refreshes labels and views. importColorParam must not be null,
// which both callers check.
long CSpectrumContainer::recolour()
{
    CUIParam* param = importColorParam;
    // Covers the existing records and the parameter's elements, whichever are more. With one
    // import record and five elements n is 5, and the last pass (i = 4) grows the list to three
    // records and sets importRecords[2].
    const int n = std::max(importRecords.getCount() + 2, param->getElementCount(-1));
    for (int i = 0; i < n; ++i) {
        if (i == 0) {
            mainRecord.colorIndex = roundedElement(param, 0);
        } else if (i == 1) {
            if (!useUnderlay) {
                extraRecord.colorIndex = roundedElement(param, 1);
                continue;
            }
            // The handles are made in description order: while loading, the underlay's may still
            // come after the colour's, so the check waits for initChilds.
            if (underlayGroupParam == nullptr && getInitState() < 3)
                continue;
            if (underlayGroupParam == nullptr)
                return LUMO_ERROR(0, getFullName(),
                                  "@lumostr_CSpectrumContainer_updateParamState_NoUnderlayGroup Unable to find underlay "
                                  "group UI parameter.");
            // The parameter counts groups from 1, with 0 for none. A value of 3 reads colour
            // element 0 in group 2, while 0 gives group -1 and colour index 0.
            const int group = roundedElement(underlayGroupParam, 0) - 1;
            extraRecord.colorIndex = group < 0 ? 0 : roundedElement(param, 0, group);
        } else if (!isExtractImportColorFromSlotName) {
            growImportRecords(i - 1);
            importRecords[i - 2].colorIndex = roundedElement(param, i);
        }
    }
    if (long error = updateImportSpectrums())
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = rebuildSpectrums())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Views ----

long CSpectrumContainer::createSpectrum(cptr<CSpectrum*>& view, const CString& groupSelector, const CString& vizName,
                                        int colorIndex, int exportSlot, int exportGroup, bool isStatic, double gainShift,
                                        bool isVisible)
{
    CAttributeMap attrs;
    attrs[CString("is-hidden")] = isVisible ? 0 : 1;
    attrs[CString("color-index")] = colorIndex;
    attrs[CString("export-slot")] = exportSlot;
    attrs[CString("export-group")] = exportGroup;
    attrs[CString("gain-shift")] = gainShift;
    // An export slot of 0 or more marks imported data, which gets the lower stacking value so that
    // this instance's own curves get the higher one.
    attrs[CString("z-index")] = CString(exportSlot >= 0 ? ImportZIndex : OwnZIndex);
    if (!groupSelector.isEmpty())
        attrs[CString("group-selector")] = groupSelector;
    if (!vizName.isEmpty()) {
        attrs[CString("draw-opacity")] = SecondaryOpacity;
        attrs[CString("viz-name")] = vizName;
    }
    // Must follow the viz-name step above, because a stored curve overrides whatever source name
    // was set there.
    if (isStatic) {
        attrs[CString("is-static")] = 1;
        attrs[CString("viz-name")] = CString();
    }
    CAttribute* tagAttr = findAttribute(CString("spectrum-tag"));
    const CString tag = tagAttr != nullptr ? tagAttr->getString() : CString();
    if (long error = createChild(view, tag, CString("spectrum"), false, &attrs, nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Brings one record's views in line with its fields. A disabled record loses its views, a changed
// export slot replaces them, and otherwise existing views are updated in place. A new group
// selector or secondary name takes effect only when the views are made again.
long CSpectrumContainer::rebuildSingleSpectrum(CSpectrumStruct& record)
{
    // The export slot is given to a view at creation, so a change from slot 2 to slot 4 needs new
    // views. On the first call the slots usually differ too (0 against -1), but there is nothing
    // to release yet.
    if (record.builtExportSlot != record.exportSlot || !record.isEnabled) {
        for (CSpectrum** view : {&record.spectrum, &record.secondarySpectrum}) {
            if (*view != nullptr)
                (*view)->releaseBridged();
            *view = nullptr;
        }
        if (!record.isEnabled)
            return 0;
    }
    if (record.spectrum == nullptr) {
        cptr<CSpectrum*> primary;
        long error = createSpectrum(primary, record.groupSelector, CString(), record.colorIndex, record.exportSlot, -1,
                                    record.isStatic, record.gainShift, record.isVisible);
        // Stored before the error check, so that a view made before a failure stays reachable for
        // a later release.
        record.spectrum = primary.get();
        if (error != 0)
            return LUMO_ERROR_PASS(error, getFullName());
        if (!record.secondaryVizName.isEmpty() && !record.isStatic) {
            cptr<CSpectrum*> secondary;
            error = createSpectrum(secondary, record.groupSelector, record.secondaryVizName, record.colorIndex,
                                   record.exportSlot, -1, false, record.gainShift, record.isVisible);
            record.secondarySpectrum = secondary.get();
            if (error != 0)
                return LUMO_ERROR_PASS(error, getFullName());
        }
        // Set only after both views succeeded. If a slot change fails halfway, the slots still
        // differ and the next call releases what was made and tries again.
        record.builtExportSlot = record.exportSlot;
        return 0;
    }
    for (CSpectrum* view : {record.spectrum, record.secondarySpectrum}) {
        if (view == nullptr)
            continue;
        long error = view->setAttributePlain(CString("is-hidden"), record.isVisible ? 0 : 1, true);
        if (error == 0)
            error = view->setAttributePlain(CString("color-index"), record.colorIndex, true);
        if (error == 0)
            error = view->setAttributePlain(CString("gain-shift"), record.gainShift, true);
        if (error != 0)
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

// Handles extra, main and import records in that order and stops at the first error. Static
// records are absent because updateStaticSpectrums rebuilds them together with their stored data.
long CSpectrumContainer::rebuildSpectrums()
{
    if (long error = rebuildSingleSpectrum(extraRecord))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = rebuildSingleSpectrum(mainRecord))
        return LUMO_ERROR_PASS(error, getFullName());
    for (int i = 0; i < importRecords.getCount(); ++i)
        if (long error = rebuildSingleSpectrum(importRecords[i]))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Clears the curves of this instance's own records; imported and stored curves keep their data.
long CSpectrumContainer::clearAllSpectrums()
{
    for (CSpectrumStruct* record : {&mainRecord, &extraRecord}) {
        if (!record->isEnabled)
            continue;
        for (CSpectrum* view : {record->spectrum, record->secondarySpectrum})
            if (view != nullptr)
                view->onClear();
    }
    return 0;
}

// Passes the freeze event with its parameters on to the views of the chosen records. Index -1
// means the main and extra records, 0 and up an import record. Any other index chooses nothing and
// returns 0.
long CSpectrumContainer::onFreeze(CAttributeMap& params)
{
    CAttribute* indexAttr = valueOf(params, CString("index"));
    // A missing index counts as 0, the first import record.
    const int index = indexAttr != nullptr ? indexAttr->getInt(0) : 0;
    CArray<CSpectrumStruct*, 32> chosen;
    if (index == -1) {
        chosen.add(&mainRecord);
        chosen.add(&extraRecord);
    } else if (index >= 0 && index < importRecords.getCount()) {
        chosen.add(&importRecords[index]);
    }
    for (int i = 0; i < chosen.getCount(); ++i)
        for (CSpectrum* view : {chosen[i]->spectrum, chosen[i]->secondarySpectrum})
            if (view != nullptr)
                if (long error = view->runEvent(CString("freeze"), params))
                    return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
