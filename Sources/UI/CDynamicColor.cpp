/*
 * Ties the attributes of one colour object to a ramp record that the palette owns. init finds the
 * palette, keeps the starting values, takes the record and registers the names. From then on an
 * attribute change runs through attrColorParamChange to updateColorData, which rebuilds the record
 * and tells the palette. Drawing code asks getColor or getColorHover, which first climb to the
 * colour that holds the record, and performRelease hands the record back.
 */
#include "CDynamicColor.h"

#include "CColor.h"
#include "CDynamicColorData.h"
#include "CDynamicPalette.h"
#include "CObjectLookup.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/CDynamicColor")

namespace lumo {

CObject* CDynamicColor::create()
{
    return new CDynamicColor;
}

void CDynamicColor::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    // One handler serves all six, because a rebuild reads every value afresh whichever of them
    // changed.
    for (const char* name : {"brightness", "contrast", "opacity", "tone", "tone2", "tone3"})
        handlers.regAttribute(CString(name), &_attrColorParamChange);
}

long CDynamicColor::_attrColorParamChange(CObject* object, CAttribute& value)
{
    if (const long error = static_cast<CDynamicColor*>(object)->attrColorParamChange(value))
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

CDynamicColor::~CDynamicColor() = default;

void CDynamicColor::performRelease()
{
    // Looked up again: a palette elsewhere in the tree may have gone first.
    if (colorData != nullptr) {
        cptr<CDynamicPalette*> found;
        // An error is only passed to isError, so a failed lookup does not stop the release.
        if (const long error = findObjectByAttr(found, CString("palette"), false))
            isError(error);
        else if (found.get() != nullptr)
            found->releaseColorData(this);
    }
    colorData = nullptr;
    CObject::performRelease();
}

CString CDynamicColor::makeHoverName(const CString& name)
{
    // Counts the runs of characters between underscores, so leading or doubled underscores add no
    // part: "Panel" gives "Panel_Hover", "_Panel" gives "_Panel_Hover" and "Panel_Light" gives
    // "Panel_LightHover".
    int parts = 0;
    bool inPart = false;
    for (int i = 0; i < name.getLength(); ++i) {
        const bool separator = name[i] == '_';
        if (!separator && !inPart)
            ++parts;
        inPart = !separator;
    }
    return parts == 1 ? name + "_Hover" : name + "Hover";
}

long CDynamicColor::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    cptr<CDynamicPalette*> found;
    if (const long error = findObjectByAttr(found, CString("palette"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    palette = found.get();

    isCopyParentColor = getBoolAttribute(CString("is-copy-parent-color"));
    auto* parentColor = dynamic_cast<CDynamicColor*>(getParent());
    if (isCopyParentColor && parentColor == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CDynamicColor_init_NoParentColor Parent dynamic color not found.");

    // The palette falls back to these values for an editable colour that a theme does not name, so
    // they must be taken before a theme overwrites the attributes.
    initialBrightness = getDoubleAttribute(CString("brightness"));
    initialContrast = getDoubleAttribute(CString("contrast"));
    initialOpacity = getDoubleAttribute(CString("opacity"));
    initialTone = CColor::convertHexToColor(getStringAttribute(CString("tone")));
    initialTone2 = CColor::convertHexToColor(getStringAttribute(CString("tone2")));
    initialTone3 = CColor::convertHexToColor(getStringAttribute(CString("tone3")));

    const CString& fullName = getFullName();
    // The palette name is the part behind the last dot: "a.b.Panel" gives "Panel".
    const int dot = fullName.rfind(CString("."));
    colorName = dot >= 0 ? fullName.substr(dot + 1) : fullName;
    isReady = true;
    hoverName = makeHoverName(colorName);

    if (!isCopyParentColor) {
        const int gradientSize = getIntAttribute(CString("gradient-size"));
        if (gradientSize < 1)
            return LUMO_ERROR(0, getFullName(), "@lumostr_CDynamicColor_init_BadGradientSize Gradient size not defined.");
        // The palette refuses a name that another colour holds. It hands out the cached record if
        // ramp count and hover ramp fit, else a new one whose ramps stay empty until the first
        // update.
        if (const long error =
                palette->getColorData(colorName, gradientSize, getBoolAttribute(CString("is-hoverable")), this, colorData))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    // A copying colour enters its parent under its own names, so the palette reaches the parent
    // both when it draws by this name and when a theme record carries it.
    palette->registerColor(isCopyParentColor ? parentColor : this, colorName, hoverName);
    return 0;
}

long CDynamicColor::attrColorParamChange(CAttribute&)
{
    // A theme load clears isReady while it sets the attributes one by one; the palette then calls
    // updateColorData once per colour instead of rebuilding after each value.
    if (!isReady || getInitState() != 4)
        return 0;
    if (const long error = updateColorData())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDynamicColor::updateColorData()
{
    if (isCopyParentColor || colorData == nullptr)
        return 0;
    const bool changed = colorData->update(getDoubleAttribute(CString("brightness")),
        getDoubleAttribute(CString("contrast")), getDoubleAttribute(CString("opacity")),
        CColor::convertHexToColor(getStringAttribute(CString("tone"))),
        CColor::convertHexToColor(getStringAttribute(CString("tone2"))),
        CColor::convertHexToColor(getStringAttribute(CString("tone3"))));
    // Outside a theme load the palette answers by storing the theme and sending its update event,
    // so unchanged values must not get this far.
    if (changed && palette != nullptr)
        if (const long error = palette->updateColorData())
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

const CDynamicColor* CDynamicColor::dataOwner() const
{
    const CDynamicColor* color = this;
    // Stops at the first colour that does not copy; a parent that is no dynamic color ends the
    // climb with null.
    while (color != nullptr && color->isCopyParentColor)
        color = dynamic_cast<const CDynamicColor*>(color->getParent());
    return color;
}

const CColor* CDynamicColor::getColor(double position) const
{
    const CDynamicColor* owner = dataOwner();
    // The position counts along the owner's gradient. No record, or one without ramps, leads to
    // the palette's default colour.
    const CColor* ramp = owner != nullptr && owner->colorData != nullptr ? owner->colorData->getColor(position) : nullptr;
    if (ramp == nullptr && palette != nullptr)
        return &palette->getDefaultColor();
    return ramp;
}

const CColor* CDynamicColor::getColorHover(double position) const
{
    // The hover ramp is a single one for the whole gradient, so the position matters only in the
    // fallback.
    const CDynamicColor* owner = dataOwner();
    if (owner != nullptr && owner->colorData != nullptr && owner->colorData->getHoverRamp() != nullptr)
        return owner->colorData->getHoverRamp();
    return getColor(position);
}

} // namespace lumo
