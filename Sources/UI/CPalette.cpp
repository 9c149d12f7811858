/*
 * Looks colours up in two tables, ramps by name and families by name, and moves both to and from a
 * stream. A load fills the ramps first, refreshes the default ramp from them and then reads the
 * families, so a failure between the stages leaves the earlier ones in place. Look-ups hand out
 * pointers into the ramp table or to the default ramp.
 */
#include "CPalette.h"

#include "CConsole.h"
#include "CInputStream.h"
#include "COutputStream.h"
#include "DataSetStreams.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"

#include <cstdio>

LUMO_SOURCE_FILE("Sources/UI/CPalette")

namespace lumo {

CPalette::CPalette()
{
    // Views draw with the default ramp whenever a name is missing, so it has shades from the start.
    defaultColor.assignConstant(UnbuiltShade);
}

CPalette::~CPalette() = default;

int CPalette::getDataSetId()
{
    return DataSetId;
}

const CColor* CPalette::findColor(const CString& name, double pos) const
{
    if (const auto* node = colors.findNode(name))
        return &node->value;
    if (const auto* family = steps.findNode(name)) {
        // For a family of 5 a pos of 0.5 gives 0.5 * 4 = 2, so "name|2" is looked up next. pos is
        // not clamped: 1.5 would ask for "name|6".
        const int k = roundToIntSaturated(pos * (family->value - 1.0));
        // The longest text, "|-2147483648", takes 12 characters and the terminator, so 16 is
        // enough.
        char member[16];
        std::snprintf(member, sizeof(member), "|%d", k);
        return findColor(name + member, 0);
    }
    CConsole::log(CString::EmptyString, "Color not found: '%s'", name.convertToASCII().getASCIIPtr());
    return &defaultColor;
}

long CPalette::loadSetFromStream(CInputStream* stream)
{
    colors.clear();
    bool current = false;
    long error = datasetstreams::readVersion(*stream, current);
    // Another version is left unread: the colours are already cleared, while the families and the
    // default ramp keep what they had.
    if (error == 0 && !current)
        return 0;
    int count = 0;
    if (error == 0)
        error = datasetstreams::readCount32(*stream, "Color", 4 + CColor::StreamBytes, count);
    for (int i = 0; i < count && error == 0; ++i) {
        CString name;
        CColor color;
        // A half-read ramp never enters the table.
        if ((error = stream->readString(name)) == 0 && (error = color.readFromStream(*stream)) == 0)
            colors.insertNode(name)->value = color;
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());

    // A miss returns the address of defaultColor itself. The next statement recognises it by that
    // address and passes a temporary copy, so the ramp is not copied from itself.
    const CColor* source = findColor(CString("Default"), 0);
    // Without "Default" the ramp stays as it was, yet still counts as refreshed.
    defaultColor.copyRampFrom(source != &defaultColor ? *source : CColor(defaultColor));

    count = 0;
    error = datasetstreams::readCount32(*stream, "Family", 8, count);
    for (int i = 0; i < count && error == 0; ++i) {
        CString name;
        int n = 0;
        if ((error = stream->readString(name)) == 0 && (error = stream->readInt32(n)) == 0)
            steps.insertNode(name)->value = n;
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CPalette::storeSetToStream(COutputStream* stream)
{
    // The version, the counts and the entries go out in the order loadSetFromStream reads them,
    // and the first failed write ends both loops.
    long error = stream->writeInt32(1);
    if (error == 0)
        error = stream->writeInt32(colors.getCount());
    for (auto it = colors.begin(); it != colors.end() && error == 0; ++it)
        if ((error = stream->writeString(it.key())) == 0)
            error = it.value().writeToStream(*stream);
    if (error == 0)
        error = stream->writeInt32(steps.getCount());
    for (auto it = steps.begin(); it != steps.end() && error == 0; ++it)
        if ((error = stream->writeString(it.key())) == 0)
            error = stream->writeInt32(it.value());
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
