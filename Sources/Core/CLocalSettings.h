#pragma once
// Settings of this product kept in its local application-data store.
namespace lumo {

class CAppData;

class CLocalSettings {
public:
    // The editor's scale factor: the number stored as text under "ui-scale", 1.0 when there is
    // none or it is no number. Not clamped.
    double getScale() const;
    // The same, read from the given store.
    static double getScaleFrom(CAppData& store);
};

} // namespace lumo
