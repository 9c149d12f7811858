// The edit layer's points to and from CSV files: a curve (frequency, value) or a list of bands
// (frequency, gain, bandwidth, dyn, filter type). The cells are the parameters' own texts, so the
// converters read units and type names.
#include "CControlSurfaceEvents.h"
#include "CFileDialog.h"
#include "COutputStream.h"
#include "CParamBridge.h"
#include "CUIParam.h"
#include "NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <span>

// Moves the edit layer's points between parameters and CSV text in both directions. Loading asks
// for a file, reads it into a table, filters and sorts the rows into points, and writes these to
// the parameters as one undo step. Saving asks for a file, builds the table from the parameters'
// texts and replaces the file. The "csv-table-format" attribute picks the form for both, and the
// column order in buildCSVTable has to match what collectCSVPoints reads.
LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceEvents")

namespace lumo {

namespace {

// These are the numbers the "csv-table-format" attribute holds; with another value, load and save
// do nothing.
constexpr int CurveForm = 1;
constexpr int BandForm = 2;
// Frequencies a row may hold, both ends excluded.
constexpr double LowestCSVFrequency = 19.99;
constexpr double HighestCSVFrequency = 20000.01;
// Rows closer than this in Hz are one point.
constexpr double SameFrequency = 0.01;
// The most rows a file without a band count may give: the element limit of parameter data.
constexpr int MaxCSVRows = 65536;

// Writes to out only on success, so a caller's preset value survives text that is unreadable or
// not finite.
bool readCSVNumber(const CString& text, double& out)
{
    bool ok = false;
    const double v = text.stof(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// Unreadable text gives 0, which is neither form.
int readCSVForm(const CString& text)
{
    bool ok = false;
    const int form = text.stoi(&ok);
    return ok ? form : 0;
}

CString fourDecimals(double v)
{
    return CString::convertIntToStringDec(roundToLongLongSaturated(v * 10000.0), 4);
}

} // namespace

long CControlSurfaceEvents::onCSVLoad()
{
    CFileDialog::CCreateDialogParams request;
    request.mode = CFileDialog::ModeOpen;
    request.fileTypes[CString("csv")] = CString("Comma-separated values file");
    // No file is touched here. The dialog reports the choice later through this event.
    request.resultEvent = CString("on-csv-load");
    if (long error = CFileDialog::createDialog(this, request))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Only asks for the file. The table is built when the result arrives, so it holds the points as
// they are then.
long CControlSurfaceEvents::onCSVSave()
{
    CFileDialog::CCreateDialogParams request;
    request.mode = CFileDialog::ModeSave;
    request.fileTypes[CString("csv")] = CString("Comma-separated values file");
    request.resultEvent = CString("on-csv-save");
    if (long error = CFileDialog::createDialog(this, request))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

bool CControlSurfaceEvents::collectCSVPoints(CCSVTable& table, int form, double defaultDyn,
                                             CStructArray<CPointData, 32>& out)
{
    out.clear();
    if (form != CurveForm && form != BandForm)
        return false;
    if (form == CurveForm) {
        // The curve always reaches both ends of the audible range.
        bool hasLow = false;
        bool hasHigh = false;
        // A first pass looks for the two end frequencies before anything is added, with the same
        // range check as the main pass.
        for (int r = 0; r < table.getRowCount(); ++r) {
            double v = 0.0;
            if (!readCSVNumber(table.getValue(r, 0), v) || v <= LowestCSVFrequency || v >= HighestCSVFrequency)
                continue;
            hasLow = hasLow || std::fabs(v - 20.0) < SameFrequency;
            hasHigh = hasHigh || std::fabs(v - 20000.0) < SameFrequency;
        }
        if (!hasLow) {
            // Added rows may go at the bottom because the sort follows. A file with only 100 and
            // 1000 Hz becomes 20, 100, 1000 and 20000, with the value 0 at both new ends.
            const int r = table.addRow();
            table.addValue(r, 0, CString("20.0"));
            table.addValue(r, 1, CString("0.0"));
        }
        if (!hasHigh) {
            const int r = table.addRow();
            table.addValue(r, 0, CString("20000.0"));
            table.addValue(r, 1, CString("0.0"));
        }
    }
    // Must come after the end rows are added and before the main pass, which passes its order on
    // to out.
    table.sortBy(0, true);

    for (int r = 0; r < table.getRowCount(); ++r) {
        const int cells = table.getColumnCount(r);
        double v = 0.0;
        // Heading rows, short rows and frequencies out of range are dropped one by one; they do
        // not fail the load.
        if (cells < 2 || !readCSVNumber(table.getValue(r, 0), v) || v <= LowestCSVFrequency || v >= HighestCSVFrequency)
            continue;
        CPointData item;
        item.frequency = v;
        // The search runs backwards so that erasing does not shift entries still to be visited.
        // With 100.000 and 100.005 the second replaces the first; 100.00 and 100.02 both stay.
        // Bands are not merged this way, so two may share a frequency.
        if (form == CurveForm) {
            // Of rows closer than the tolerance the one sorted last stays.
            for (int i = out.getCount() - 1; i >= 0; --i)
                if (std::fabs(out[i].frequency - v) < SameFrequency)
                    out.erase(i);
            item.valueText = table.getValue(r, 1);
        } else {
            // A band needs a readable gain and bandwidth, otherwise its row is dropped.
            if (cells < 3 || !readCSVNumber(table.getValue(r, 1), item.gain) ||
                !readCSVNumber(table.getValue(r, 2), item.bandwidth))
                continue;
            // A row without a dyn cell gets the default, while a cell that cannot be read gives 0.
            // The explicit 0 is needed because a failed read leaves the default in place.
            item.dyn = defaultDyn;
            if (cells >= 4 && !readCSVNumber(table.getValue(r, 3), item.dyn))
                item.dyn = 0.0;
            // Only a missing fifth cell falls back to "Peaking"; a present one is passed on as it
            // stands.
            item.filterTypeText = cells >= 5 ? table.getValue(r, 4) : CString("Peaking");
        }
        out.add(item);
    }
    return true;
}

double CControlSurfaceEvents::getCSVDefaultDyn()
{
    // Stays 0 when the layer, its dyn parameter or a readable default is missing.
    double dyn = 0.0;
    if (const CCSLayerStruct* layer = getLayer(editLayer))
        if (layer->paramDyn != nullptr)
            readCSVNumber(layer->paramDyn->getDefStringValue(0, 0, 3), dyn);
    return dyn;
}

// Writes the points parameter by parameter, not point by point, each as a block of automation
// values.
long CControlSurfaceEvents::applyCSVPoints(const CStructArray<CPointData, 32>& items, int form)
{
    CCSLayerStruct* layer = getLayer(editLayer);
    if (layer == nullptr)
        return 0;
    // The items are sorted by frequency, so a limit cuts the highest ones: 40 rows with a maximum
    // count of 24 keep the 24 lowest.
    int count = items.getCount();
    if (layer->paramCount != nullptr)
        count = std::min(count, std::max(0, roundToIntSaturated(layer->paramCount->getMaxValue(0))));
    count = std::min(count, MaxCSVRows);

    if (long error = setFreeformDrawingMode(editLayer, false))
        return LUMO_ERROR_PASS(error, getFullName());

    enum Source { XY, Frequency, Gain, Bandwidth, Dyn, FilterType };
    struct Written {
        CUIParam* param;
        Source source;
    };
    // A curve keeps both coordinates in one parameter, as sub-values 0 and 1; bands use one
    // parameter per column. Entries the layer does not have are null and get skipped.
    const Written curve[] = {{layer->paramXY, XY}};
    const Written bands[] = {{layer->paramX, Frequency},
                             {layer->paramY, Gain},
                             {layer->paramBW, Bandwidth},
                             {layer->paramDyn, Dyn},
                             {layer->paramFilterMode, FilterType}};
    const std::span<const Written> written =
        form == CurveForm ? std::span<const Written>(curve) : std::span<const Written>(bands);
    // The listed parameters are registered before the first write, while they still hold their old
    // values.
    CUIParamGroupUndo& undo = getGroupUndo();
    for (const Written& w : written)
        if (w.param != nullptr)
            undo.registerParamChange(w.param);

    // The first failure stops the remaining writes, but control still reaches the submit below.
    long error = 0;
    // The point count is set before the values that fill those points.
    if (layer->paramCount != nullptr)
        error = layer->paramCount->setRealValue(0, CSubDouble(count), -1);

    CInitArray<CSubDouble, 32> values;
    for (const Written& w : written) {
        if (w.param == nullptr || error != 0)
            continue;
        // The bridge turns text into a real value and that into an automation value. Without one,
        // each value is written as 0.
        const CParamBridge* bridge = w.param->getBridge();
        values.setItemCount(count);
        for (int j = 0; j < count; ++j) {
            const CPointData& item = items[j];
            auto automation = [bridge](const CString& text, int sub) {
                if (bridge == nullptr)
                    return 0.0;
                return bridge->convertRealToAutomationValue(bridge->convertStringToRealValue(text, sub), sub);
            };
            CSubDouble value;
            switch (w.source) {
            case XY:
                value[0] = automation(fourDecimals(item.frequency), 0);
                // The value cell goes to the converter as the file had it, so a unit in it can be
                // read.
                value[1] = automation(item.valueText, 1);
                break;
            case Frequency:
                value[0] = automation(fourDecimals(item.frequency), 0);
                break;
            case Gain:
                value[0] = automation(fourDecimals(item.gain), 0);
                break;
            case Bandwidth:
                value[0] = automation(fourDecimals(item.bandwidth), 0);
                break;
            case Dyn:
                value[0] = automation(fourDecimals(item.dyn), 0);
                break;
            case FilterType:
                value[0] = automation(item.filterTypeText, 0);
                break;
            }
            values[j] = value;
        }
        // An empty list writes no values; it only sets the count to 0 where the layer has a count
        // parameter.
        if (count > 0)
            error = w.param->setAutomationValues(0, count, values.getItems(), true, -1);
    }
    // What was written stays one undoable step, even when a later write failed.
    undo.submit(CString("CSV file load"));
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceEvents::onPerformCSVLoad(CAttributeMap& params)
{
    CAttribute* path = valueOf(params, CString("path"));
    CAttribute* name = valueOf(params, CString("filename"));
    // The two parts are joined as they are, so a separator has to come with the path.
    const CString file = (path != nullptr ? path->getString() : CString()) + (name != nullptr ? name->getString() : CString());
    const int form = readCSVForm(getStringAttribute(CString("csv-table-format")));
    if (form != CurveForm && form != BandForm)
        return 0;
    // A user's file may reach a surface whose edit layer is gone: nothing to load into.
    if (getLayer(editLayer) == nullptr)
        return 0;
    CCSVTable table;
    // An unreadable file is announced through the "error-csv-load" command and is not returned as
    // an error. The points are left untouched.
    if (!table.loadFromFile(file)) {
        if (long error = runCommand(CString("error-csv-load"), &params))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    CStructArray<CPointData, 32> items;
    // The result needs no check, as the form was already tested above.
    collectCSVPoints(table, form, getCSVDefaultDyn(), items);
    if (long error = applyCSVPoints(items, form))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

bool CControlSurfaceEvents::buildCSVTable(int form, CCSVTable& table)
{
    // Cleared before the checks, so a caller that gets false holds an empty table.
    table.clear();
    if (form != CurveForm && form != BandForm)
        return false;
    CCSLayerStruct* layer = getLayer(editLayer);
    if (layer == nullptr || layer->minMaxX.get() == nullptr || layer->minMaxY.get() == nullptr)
        return false;
    // The index here is the CSV column: frequency, gain, bandwidth, dyn, filter type.
    // collectCSVPoints reads the same positions, so a change of order must be made in both.
    CUIParam* const bandParams[] = {layer->paramX, layer->paramY, layer->paramBW, layer->paramDyn,
                                    layer->paramFilterMode};
    CString text;
    for (int i = 0; i < layer->pointCount; ++i) {
        const int r = table.addRow();
        if (form == CurveForm) {
            if (layer->paramXY == nullptr)
                continue;
            for (int sub = 0; sub < 2; ++sub) {
                layer->paramXY->getStringValue(i, text, 3, -1, sub);
                table.addValue(r, sub, text);
            }
            continue;
        }
        for (int c = 0; c < 5; ++c)
            if (bandParams[c] != nullptr) {
                // The column comes from c, so a parameter the layer lacks does not change the
                // index given for the ones after it.
                bandParams[c]->getStringValue(i, text, 3, -1, 0);
                table.addValue(r, c, text);
            }
    }
    // Puts the file in frequency order, whatever order the points have in the layer.
    table.sortBy(0, true);
    return true;
}

long CControlSurfaceEvents::writeCSVFile(const CString& file, const CCSVTable& table)
{
    const CString content = table.getAsString();
    // The writer captures content by reference, so the string has to stay alive until replace
    // returns.
    return csvFileReplacer.replace(file, [&content](COutputStream& stream) { 
        // The text may be stored as wide or as single-byte characters, and each kind needs its own
        // overload of the writer.
        return content.isWideChar() ? stream.writeTextInner(content.getWideCharPtr(), false)
                                    : stream.writeTextInner(reinterpret_cast<const unsigned char*>(content.getASCIIPtr()),
                                                            false);
    });
}

long CControlSurfaceEvents::onPerformCSVSave(CAttributeMap& params)
{
    CAttribute* path = valueOf(params, CString("path"));
    CAttribute* name = valueOf(params, CString("filename"));
    const CString file = (path != nullptr ? path->getString() : CString()) + (name != nullptr ? name->getString() : CString());
    CCSVTable table;
    // An unknown form or an unusable layer ends here, before the file is touched, so an existing
    // file is not replaced by an empty one.
    if (!buildCSVTable(readCSVForm(getStringAttribute(CString("csv-table-format"))), table))
        return 0;
    // The file is replaced only once the new text is complete: a failed write keeps the old one.
    if (long failure = writeCSVFile(file, table)) {
        // A failed write goes to isError and to the "error-csv-save" command; the handler itself
        // still returns 0 unless that command fails.
        isError(failure);
        if (long error = runCommand(CString("error-csv-save"), &params))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

} // namespace lumo
