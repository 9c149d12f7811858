#include "WholeNumberText.h"

namespace lumo {

bool parseWholeNumber(const CString& text, int& value)
{
    const CString ascii = text.convertToASCII();
    const char* p = ascii.getASCIIPtr();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    int digits = 0;
    int result = 0;
    for (; *p != 0; ++p, ++digits) {
        if (*p < '0' || *p > '9' || digits == 9)
            return false;
        result = result * 10 + (*p - '0');
    }
    // A character the ASCII form could not carry ends the text early: that is no number either.
    if (digits == 0 || digits + (negative ? 1 : 0) != ascii.getLength())
        return false;
    value = negative ? -result : result;
    return true;
}

} // namespace lumo
