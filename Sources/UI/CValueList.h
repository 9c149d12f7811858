#pragma once
// An ordered list of strings for the views that show or choose among them ("ui:value-list-manual").
// Each item has a full value and a display form. Consumers read getValues and listen to
// "values-changed".
//
// It also serves text views as a source of paragraphs and as the shared list of a Tab group
// (the full names of its text views, in Tab order).
//
// This holds what the colour theme, the editor and the text views use so far: the two arrays,
// setValues, the event and the reading of manual items; the list's own attributes and the
// separator rule come with the list update.
#include "CObject.h"
#include "CStructArray.h"

namespace lumo {

class CValueList : public CObject {
public:
    using Strings = CStructArray<CString, 32>;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    ~CValueList() override;

    // The full values, or the display forms; read in place.
    const Strings& getValues(bool full) const { return full ? fullValues : displayValues; }
    // Both arrays become copies of the strings as they are, and "values-changed" is sent even when
    // nothing changed; a listener's error is returned wrapped.
    long setValues(const Strings& values);

    // The text blocks written under object in a description, appended to out: a "content"
    // child's "value" and a "ui:textview-br" child's "[BR]" extend the current block; a
    // "ui:textview-p" child appends its "content", closes the block and adds the blocks of its
    // own children. Empty blocks are not added.
    static void convertObjectToStrings(const CObject* object, Strings& out);

private:
    Strings displayValues;
    Strings fullValues;
};

} // namespace lumo
