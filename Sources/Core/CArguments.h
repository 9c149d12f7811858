#pragma once
// Command-line parser for tool programs built on the framework. The program declares its
// required (positional) arguments and its options, hands over the words of its command line
// and calls checkArgs, which checks and converts every value and prints the usage text for
// --help. Every failure is an error chain; help and the missing-arguments hint end with a chain
// whose message is empty, so that the program stops after the usage text.
//
// Word forms: a word not beginning with '-' is the next required argument; "--name" (a switch)
// or "--name=value" names an option by its long name; "-x", "-xvalue" or "-x value" by its
// one-letter key. The option "help" (key "h") is always declared.
#include "CArray.h"
#include "CMap.h"
#include "CString.h"
#include "CStructArray.h"

namespace lumo {

// The value type of an argument; any value not listed is plain text, taken as it is.
enum CArgType : int {
    ArgTypeText = 0,
    ArgTypeFileName = 1,       // not empty, not ending in "/"; its bytes kept as given
    ArgTypeFileNameOrNone = 2, // the same, but empty passes
    ArgTypeFolder = 3,         // a "/" is appended to a non-empty text
    ArgTypeIdent = 4,          // a C identifier
    ArgTypeBool = 5,           // "0", "false", "1", "true" in any case
    ArgTypeInt = 6,
    ArgTypeDouble = 7,
};

// The converted value: a bool (ArgTypeBool), an int (ArgTypeInt) or a double (ArgTypeDouble);
// all zero for the other types.
union CArgValueUnion {
    bool b;
    int i;
    double d;
    long long raw;
};
static_assert(sizeof(CArgValueUnion) == 8);

class CArguments : public CCheckedObject {
public:
    class CReqArg : public CCheckedObject {
    public:
        int index = 0; // its place among the required arguments
        CString name;
        CArgType type = ArgTypeText;
        CString help;
        int position = 0; // command-line position of its word
        CArgValueUnion value{};
    };

    class COptArg : public CCheckedObject {
    public:
        CString key; // the one-letter key, usable only in the single-dash form
        CArgType type = ArgTypeText;
        CString help;
        CString valueText; // a text set before checkArgs is the default, converted like a given one
        CString givenKey;  // the key under which it appeared
        int position = -1; // -1 until it appears
        CArgValueUnion value{};
    };

    // Declares the help option.
    CArguments();
    virtual ~CArguments();
    CArguments(const CArguments&) = delete;
    CArguments& operator=(const CArguments&) = delete;

    // ---- Declaration (by the embedding program) ----
    // Appends a required argument; they are taken in the order they are added.
    CReqArg& addRequired(const CString& name, CArgType type, const CString& help);
    // Adds an option under its long name and, when not empty, its one-letter key.
    COptArg& addOption(const CString& name, const CString& key, CArgType type, const CString& help);
    // The option under a long name or key, or null.
    COptArg* findOption(const CString& key) const;
    // The words to parse: argv[1] to argv[argc - 1], read as path bytes (see
    // CString::assignPathBytes), so that a file name reaches the system byte for byte.
    void setWords(int argc, const char* const* argv);

    // ---- Parsing ----
    long checkArgs();
    long parseArgValue(CArgValueUnion& value, CString& text, CArgType type, const CString& name, int position);
    // Whether checkArgs stopped because help was asked for.
    bool isHelpShown() const { return helpShown; }

    // ---- Usage text (wrapped at 80 columns) ----
    void printUsageInfo(bool full);
    void printParagraph(const CString& text, bool indent, bool extraBlankLine);
    void printWord(const CString& word, int& column, bool indent);

    static constexpr int LineWidth = 80;

    CStructArray<CString, 32> words;
    CString description;
    CString releaseText;
    CMap<CString, bool> excludedNames;
    CArray<CReqArg*, 32> requiredArgs; // owned
    CStructArray<COptArg, 32> options;
    CMap<CString, COptArg*> optionTable;

protected:
    // Where the usage text goes: standard output.
    virtual void printText(const char* utf8, int bytes);

private:
    void print(const char* text);
    void print(const CString& text);
    void endLine();
    long checkWord(int& i, int& taken, int position);

    bool helpShown = false;
};

} // namespace lumo
