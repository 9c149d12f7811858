// The spectrum container's imported spectra: records bound to export slots of other instances,
// with a list of their titles in the slots' colours.
#include "CSpectrumContainer.h"

#include "CDynListAudioExportSlots.h"
#include "CUIParam.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CSpectrumContainer")

namespace lumo {

// Fills the labels once the list exists, for the case where init could not find it.
long CSpectrumContainer::onSpecImportListReady()
{
    if (long error = updateImportSpectrums())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Handled like a change of the slots parameter, because titles, and optionally colours, are read
// from the slot names.
long CSpectrumContainer::onUpdateSlotNames()
{
    if (importSlotsParam == nullptr)
        return 0;
    if (long error = updateParamState(importSlotsParam, 0, 0))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Reads the slot of each import record, then lets the colour step refresh labels and views.
long CSpectrumContainer::updateImportSlots()
{
    const int n = std::max(importRecords.getCount(), importSlotsParam->getElementCount(-1));
    for (int i = 0; i < importRecords.getCount(); ++i) {
        importRecords[i].isEnabled = false;
        importRecords[i].secondaryVizName = mainRecord.secondaryVizName;
    }
    for (int i = 0; i < n; ++i) {
        growImportRecords(i + 1);
        CSpectrumStruct& record = importRecords[i];
        // The parameter counts slots from 1 and uses 0 for none: 3 becomes slot 2, and 0 becomes
        // -1, which disables the record.
        const int slot = roundedElement(importSlotsParam, i) - 1;
        record.exportSlot = slot;
        record.isEnabled = slot >= 0;
        if (isExtractImportColorFromSlotName) {
            CString title;
            int color = -1;
            CDynListAudioExportSlots::getColorNameFromSlot(vizExchange.get(), slot, title, color);
            // Without a colour in the slot name the record keeps its previous colour index.
            if (color >= 0)
                record.colorIndex = color;
        }
    }
    // This call also rebuilds the views. Without a colour parameter it returns 0 at once and the
    // new slots are not yet applied to views.
    if (long error = updateParamState(importColorParam, 0, 0))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Rebuilds the label list from nothing on each call; the spectrum views are left to
// rebuildSpectrums.
long CSpectrumContainer::updateImportSpectrums()
{
    CObject* list = importList.get();
    if (list == nullptr || importSlotsParam == nullptr || importColorParam == nullptr)
        return 0;
    // Counting upwards depends on the release being deferred: a child leaving the list during the
    // loop would make the index skip its neighbour.
    for (int i = 0; i < list->getChilds().getCount(); ++i)
        list->getChilds()[i].get()->releaseBridged();
    // Tested after the release, so switching the display off also removes the old labels.
    const bool shown = isAlwaysShowImportSpectrums || (showImportParam != nullptr && showImportParam->getRealValue(0, -1) > 0.5);
    if (!shown)
        return 0;
    CVizExchange* exchange = vizExchange.get();
    CColorSwatch* swatch = colorSwatch.get();
    const CString tag = getStringAttribute(CString("export-label-tag"));
    for (int i = 0; i < importRecords.getCount(); ++i) {
        const CSpectrumStruct& record = importRecords[i];
        if (!record.isEnabled || !record.isVisible)
            continue;
        CString title;
        int color = -1;
        CDynListAudioExportSlots::getColorNameFromSlot(exchange, record.exportSlot, title, color);
        // Without a swatch or a colour in the slot name, the label gets an empty colour.
        const CString colorName = swatch != nullptr && color >= 0 ? swatch->getColor(color) : CString();
        CAttributeMap attrs;
        attrs[CString("title")] = title;
        attrs[CString("color")] = colorName;
        CObject* label = nullptr;
        if (long error = list->createChild(label, tag, CString("label"), false, &attrs, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

} // namespace lumo
