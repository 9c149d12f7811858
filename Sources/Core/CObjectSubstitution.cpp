// Expansion of brace references in text values. Each pass replaces the pair of braces around
// the last "{" of the text, so nested references resolve first and neighbours right to left; a
// replacement may bring new references, resolved in turn.
#include "CObject.h"

#include "CConsole.h"

namespace lumo {

LUMO_SOURCE_FILE("Sources/Core/CObject")

long CObject::expandAttributeText(const CString& name, CString& text, bool& expanded)
{
    expanded = false;
    for (int pass = 0;; ++pass) {
        const int open = text.rfindChar('{');
        if (open < 0 || open == text.getLength() - 1)
            return 0;
        const int close = text.findChar('}', open + 1);
        if (close < 0)
            return 0;
        if (pass == MaxExpansionPasses) {
            // A value whose references keep coming back (a name holding its own reference, a
            // stored text that reproduces itself) would otherwise never finish.
            CConsole::log(getFullName(), "Brace references of attribute '%s' still unresolved after %d passes.",
                          name.convertToASCII().getASCIIPtr(), MaxExpansionPasses);
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CObject_expandAttributeText_TooManyPasses Brace references of attribute "
                              "'%1' still unresolved after %2 passes.",
                              name, CString::itos(MaxExpansionPasses));
        }
        int question = text.findChar('?', open + 1);
        if (question < 0 || question > close)
            question = close;
        const CString expr = text.substr(open + 1, question - open - 1);
        const CString def = question < close ? text.substr(question + 1, close - question - 1) : CString();
        CString value;
        if (expr.isEmpty())
            value = getSubstAttr(expr, name, def, false);
        else if (expr[0] == '@')
            value = getSubstAttr(expr.substr(1), name, def, true);
        else if (expr[0] == '*')
            value = attachScheme(name, expr.substr(1));
        else
            value = getSubstAttr(expr, name, def, false);
        text.replace(open, close - open + 1, value);
        expanded = true;
    }
}

} // namespace lumo
