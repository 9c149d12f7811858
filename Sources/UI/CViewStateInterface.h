#pragma once
// What colour slots and parameter owners need of a view: its colour tables and its disabled
// state. Views implement it; "is this owner a view" is a cast to it.
namespace lumo {

class CViewColors;

class CViewStateInterface {
public:
    virtual ~CViewStateInterface() = default;
    // The view's colour tables, or null for a view that draws without them.
    virtual CViewColors* getViewColors() = 0;
    // The view's own "is-disabled" attribute, apart from what its parameters decide.
    virtual bool getIsDisabled() const = 0;
    virtual long setIsDisabled(bool disabled) = 0;
};

} // namespace lumo
