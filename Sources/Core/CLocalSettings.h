#pragma once
// Settings of this product kept in its local application-data store.
namespace lumo {

class CAppData;
class CString;

class CLocalSettings {
public:
    // Bounds of the scale an editor opens at; other software may write "ui-scale".
    static constexpr double MinScale = 0.25;
    static constexpr double MaxScale = 4.0;

    // The editor's scale factor: the number stored as text under "ui-scale", 1.0 when there is
    // none or it is no number. Not clamped.
    double getScale() const;
    // The same, read from the given store.
    static double getScaleFrom(CAppData& store);
    // The stored text itself ("1.0" when none is stored).
    static CString getScaleTextFrom(CAppData& store);
    // The scales the settings offer: labels are laid out and checked whole at these, and
    // between them or past them letters would be lost or unreadable.
    static constexpr double OfferedScales[] = {0.8, 0.9, 1.0, 1.1, 1.25, 1.5};

    // The scale an editor opens at for a stored text: the offered scale nearest its number (the
    // smaller of two as near), or 1.0 for a text that is no finite number above 0. Nothing is
    // written back: the stored text stays until the user picks a scale. asStored (optional)
    // tells whether that is the stored number unchanged.
    static double usableScale(const CString& text, bool* asStored = nullptr);
    // The offered scale nearest a finite scale (the smaller of two as near).
    static double nearestOfferedScale(double scale);
};

} // namespace lumo
