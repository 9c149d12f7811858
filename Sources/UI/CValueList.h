#pragma once
// An ordered list of strings for the views that show or choose among them ("ui:value-list-manual").
// Each item has a full value and a display form: the full value cut before the last occurrence
// of the separator ("separator-char", matched as a whole string; empty: display = full).
// Consumers read getValues and listen to "values-changed", which an update sends only when the
// content really changed.
//
// An update builds: "---" when "add-empty-value", the manual items written under the list when
// "is-add-manual-items" (these two are the fixed items), then what updateValues generates (the
// base: the manual items), cut to "max-capacity" items behind the fixed ones (0 or less: no
// limit). The first update runs in initChilds, which then sends "value-list-ready"; later ones on
// "update-values", a change of "max-capacity" and whenever a subclass calls doUpdateValues.
//
// It also serves text views as a source of paragraphs and as the shared list of a Tab group
// (the full names of its text views, in Tab order), filled with setValues.
#include "CObject.h"
#include "CStructArray.h"

namespace lumo {

class CValueList : public CObject {
public:
    using Strings = CStructArray<CString, 32>;

    static constexpr const char* Tag = "ui:value-list-manual";
    static constexpr const char* EmptyItem = "---";
    // The most items a list holds, and a text view shows from any source: a longer list keeps
    // its first ones and says so in the log. Every list of the product shows at least ten rows,
    // which a scroller reaches to the last of this many (its ratio goes down to 1/10,000).
    static constexpr int MaxItemCount = 100000;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrMaxCapacity(CObject* object, CAttribute& attr);
    static long _onUpdateValues(CObject* object);

    ~CValueList() override;

    long init() override;
    long initChilds() override;

    // A value different from the stored one is stored and the list is updated at once.
    virtual long attrMaxCapacity(CAttribute& attr);
    virtual long onUpdateValues();
    // Appends the generated items; the base appends the manual items.
    virtual long updateValues(Strings& out);

    // The full values, or the display forms; read in place.
    const Strings& getValues(bool full) const { return full ? fullValues : displayValues; }
    // Both arrays become copies of the strings as they are (the first MaxItemCount), and
    // "values-changed" is sent even when nothing changed; a listener's error is returned wrapped.
    long setValues(const Strings& values);
    // The update above. A failing updateValues leaves the arrays as they were and sends nothing.
    long doUpdateValues();

    int getFixedItemCount() const { return fixedItemCount; }
    int getMaxCapacity() const { return maxCapacity; }
    bool getAddEmptyValue() const { return addEmptyValue; }
    bool getAddManualItems() const { return addManualItems; }
    const CString& getSeparator() const { return separator; }

    // The display form of item under separator: the text before its last occurrence (whole when
    // it does not occur or separator is empty).
    static CString cutAtSeparator(const CString& item, const CString& separator);

    // The text blocks written under object in a description, appended to out: a "content"
    // child's "value" and a "ui:textview-br" child's "[BR]" extend the current block; a
    // "ui:textview-p" child appends its "content", closes the block and adds the blocks of its
    // own children. Empty blocks are not added.
    static void convertObjectToStrings(const CObject* object, Strings& out);
    // Whether a list of count items is longer than a list may be; logs one line naming the
    // owner when it is.
    static bool isBeyondItemBound(int count, const CString& owner);

protected:
    // Stores value and updates the list when it differs from member; the update's error is
    // returned as it is.
    template <class T>
    long updateOnChange(T& member, const T& value)
    {
        if (value == member)
            return 0;
        member = value;
        return doUpdateValues();
    }

    int32_t fixedItemCount = 0;
    bool addEmptyValue = false;
    bool addManualItems = false;
    int32_t maxCapacity = 0;
    CString separator;

private:
    Strings displayValues;
    Strings fullValues;
};

} // namespace lumo
