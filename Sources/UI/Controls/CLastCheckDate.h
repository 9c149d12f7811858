#pragma once
// The update-check reminder ("ui:last-check-date"): a text view that tells the user when the
// version-check page was last opened. Its "title" as the description gives it is a template in
// which every "%date%" stands for that day; while no check is known the title is empty.
//
// "check" hands "open-url" to the child ".url-opener" through the event bridge (so the page opens
// after the handler returned), takes today's date from the wall clock as "<month> <day>, <year>"
// (Dec 3, 2026), keeps it in this product's application data under "last-check-date" (one string,
// tag "dstr") and shows it. A missing opener is logged and opens nothing; the date is still
// recorded. The stored date is read once, at set-up: another open editor does not follow a check.
//
// UI thread.
#include "CTarget.h"
#include "CTextView.h"

namespace lumo {

class CURLOpener;

class CLastCheckDate : public CTextView {
public:
    static constexpr const char* Tag = "ui:last-check-date";
    static constexpr const char* StoreKey = "last-check-date";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onCheck(CObject* object);

    CLastCheckDate();
    ~CLastCheckDate() override;

    long initChilds() override;
    virtual long onCheck();

    // Writes "title": the template with every "%date%" replaced by the date, or the empty text
    // while there is no date.
    long updateTitle();

    // The date of a clock text in ctime's form: its blank-separated pieces must be exactly five
    // (weekday, month, day, time, year); the date is "<month> <day>, <year>", the day as a decimal
    // number without leading zeros (0 when it is not one), the year without surrounding white
    // space. False, leaving `date` alone, for any other number of pieces.
    static bool dateFromClockText(const CString& text, CString& date);

    const CString& getLastCheckDate() const { return lastCheckDate; }
    const CString& getTitleTemplate() const { return titleTemplate; }

private:
    CString lastCheckDate;
    CString titleTemplate;
    CTarget<CURLOpener*> urlOpener;
};

} // namespace lumo
