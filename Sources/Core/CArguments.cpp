/*
 * Turns a program's command line into typed values and prints its usage text. The program declares
 * its arguments first, then calls setWords and checkArgs. checkWord sorts the words, taking
 * options out of the array until just the required arguments remain, and parseArgValue then
 * converts the collected texts. A non-zero return is an error chain, which also ends a run that
 * asked for help. Usage output is wrapped word by word and goes out through the virtual printText,
 * so a subclass can redirect it.
 */
#include "CArguments.h"

#include "CSystem.h"
#include "ErrorCodes.h"

#include <cstdio>

LUMO_SOURCE_FILE("Sources/Core/CArguments")

namespace lumo {

namespace {

// Compares character codes directly, so the locale has no say and an accented letter does not
// count as part of a C identifier.
bool isAsciiLetter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(int c)
{
    return c >= '0' && c <= '9';
}

CString positionText(int position)
{
    return CString::itos<int>(position);
}

} // namespace

CArguments::CArguments()
{
    addOption("help", "h", ArgTypeBool, "--help, -h: prints this usage information.");
}

CArguments::~CArguments()
{
    // requiredArgs holds bare pointers and CArray destroys nothing, so the objects made by
    // addRequired are freed here. optionTable merely points at items that belong to options.
    for (int i = 0; i < requiredArgs.getCount(); ++i)
        delete requiredArgs[i];
}

CArguments::CReqArg& CArguments::addRequired(const CString& name, CArgType type, const CString& help)
{
    CReqArg* arg = new CReqArg;
    // Read before the add, so the first argument gets 0; checkArgs uses this index to find the
    // argument's word.
    arg->index = requiredArgs.getCount();
    arg->name = name;
    arg->type = type;
    arg->help = help;
    requiredArgs.add(arg);
    return *arg;
}

CArguments::COptArg& CArguments::addOption(const CString& name, const CString& key, CArgType type,
                                           const CString& help)
{
    COptArg& opt = options.add();
    opt.key = key;
    opt.type = type;
    opt.help = help;
    // Name and key lead to the same object, so an option given once by each is noticed as a
    // repeat. The stored pointers rely on options keeping its items in place as it grows.
    optionTable[name] = &opt;
    if (!key.isEmpty())
        optionTable[key] = &opt;
    return opt;
}

CArguments::COptArg* CArguments::findOption(const CString& key) const
{
    auto* node = optionTable.findNode(key);
    return node != nullptr ? node->value : nullptr;
}

void CArguments::setWords(int argc, const char* const* argv)
{
    // Drops the words of an earlier call. Reading starts at 1 because argv[0] is the program's own
    // name.
    words.clear();
    for (int i = 1; i < argc; ++i)
        words.add().assignPathBytes(reinterpret_cast<const unsigned char*>(argv[i]));
}

long CArguments::checkArgs()
{
    helpShown = false;
    if (requiredArgs.getCount() > 0 && words.getCount() == 0) {
        printUsageInfo(false);
        printParagraph("Please specify --help or -h to get the command line information.", false, false);
        return LUMO_ERROR(0, getFullName(), CString::EmptyString);
    }

    // position rises on each turn, while i moves on past a required argument but stays when an
    // option is erased, because the next word slides into its slot. For "-v in.txt" with a switch
    // v, the second turn finds "in.txt" at i = 0 with position 2.
    int position = 1;
    int taken = 0;
    for (int i = 0; i < words.getCount(); ++position) {
        if (long err = checkWord(i, taken, position))
            return err;
    }

    // The options are gone by now and checkWord has refused surplus words, so past this check
    // words and requiredArgs match one to one.
    if (words.getCount() < requiredArgs.getCount())
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CArguments_check_NotEnoughArguments Not enough required arguments specified in "
                          "the command line.");

    // Values are converted after the whole line has been read: for "--count=abc --bad", with count
    // an int option and bad undeclared, the error is about "--bad". The text goes in by reference,
    // so a folder's added slash ends up in words or valueText.
    for (int i = 0; i < requiredArgs.getCount(); ++i) {
        CReqArg& arg = *requiredArgs[i];
        if (long err = parseArgValue(arg.value, words[arg.index], arg.type, arg.name, arg.position))
            return LUMO_ERROR_PASS(err, getFullName());
    }
    for (int i = 0; i < options.getCount(); ++i) {
        COptArg& opt = options[i];
        // An option that never appeared keeps its zero value unless the program set a default text.
        if (opt.position < 0 && opt.valueText.isEmpty())
            continue;
        // Messages use the name or key as typed; an option running on its default text has none
        // and is named by its key.
        if (long err = parseArgValue(opt.value, opt.valueText, opt.type, opt.givenKey.isEmpty() ? opt.key : opt.givenKey,
                                     opt.position))
            return LUMO_ERROR_PASS(err, getFullName());
    }
    return 0;
}

// Takes the word at i: a required argument stays and i moves on; an option (and a value word
// after it) leaves the array.
long CArguments::checkWord(int& i, int& taken, int position)
{
    CString& word = words[i];
    // The trimmed text goes back into the array because checkArgs later converts required
    // arguments from there.
    word = word.trim();
    const CString p = positionText(position);

    // The first character alone decides, so a negative number cannot be a required argument: "-5"
    // is looked up as key "5". An empty word does count as a required argument.
    if (word.isEmpty() || word[0] != '-') {
        if (taken >= requiredArgs.getCount())
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CArguments_check_TooManyArguments Too many arguments specified in the command "
                              "line at position %1.",
                              p);
        requiredArgs[taken++]->position = position;
        ++i;
        return 0;
    }

    const CString invalidName =
        "@lumostr_CArguments_check_InvalidArgumentName Invalid argument name in \"%1\" specified at command line "
        "position %2.";
    const CString noValue =
        "@lumostr_CArguments_check_NoArgumentValue No argument value specified in \"%1\" at command line position %2.";

    // A lone "-" carries no key, and the test of word[1] below needs a second character.
    if (word.getLength() == 1)
        return LUMO_ERROR(0, getFullName(), invalidName, word, p);

    COptArg* opt = nullptr;
    CString key, valueText;
    if (word[1] == '-') {
        CStructArray<CString, 32> pieces;
        // "--size=10" gives "size" and "10"; "--size=1=2" gives three pieces and is refused below.
        word.substr(2).split(pieces, '=', false, true);
        // "--" alone splits into no piece at all.
        if (pieces.getCount() == 0)
            pieces.add();
        key = pieces[0].trim();
        opt = findOption(key);
        // The table holds long names and keys together, so a key after two dashes, as in "--h",
        // has to be refused here. A name in excludedNames is treated as unknown even when
        // declared.
        if (opt == nullptr || key == opt->key || excludedNames.findNode(key) != nullptr)
            return LUMO_ERROR(0, getFullName(), invalidName, word, p);
        if (pieces.getCount() > 2 || (pieces.getCount() == 1 && opt->type != ArgTypeBool))
            return LUMO_ERROR(0, getFullName(), noValue, word, p);
        // A bare switch becomes the text "true" and goes through the same conversion as
        // "--name=0", which turns it off.
        valueText = pieces.getCount() == 1 ? CString("true") : pieces[1].trim();
    } else {
        // One character is the key and the rest is the value: "-n12" gives key "n" and text "12".
        key = word.substr(1, 1);
        opt = findOption(key);
        if (opt == nullptr)
            return LUMO_ERROR(0, getFullName(), invalidName, word, p);
        const CString rest = word.substr(2).trim();
        // A switch leaves the next word alone: in "-v out.txt" the second word is a required
        // argument.
        if (opt->type == ArgTypeBool) {
            if (!rest.isEmpty())
                return LUMO_ERROR(0, getFullName(),
                                  "@lumostr_CArguments_check_UnexpectedArgValue Unexpected argument value specified in "
                                  "\"%1\" at command line position %2.",
                                  word, p);
            valueText = "true";
        } else if (!rest.isEmpty())
            valueText = rest;
        else {
            if (i + 1 >= words.getCount())
                return LUMO_ERROR(0, getFullName(), noValue, word, p);
            // The next word is taken whatever it begins with, so "-n -5" gives the value "-5". It
            // is erased so that the main loop does not read it as a word of its own.
            valueText = words[i + 1].trim();
            words.erase(i + 1);
        }
    }

    if (opt->position >= 0)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CArguments_check_RedefinedArgValue Redefining argument \"%1\"'s value at command "
                          "line position %2 is not allowed.",
                          opt->givenKey, p);
    // Help stops the parse before any value is converted, and a value as in "--help=0" is not
    // looked at. helpShown lets the caller tell this empty message from the one for missing
    // arguments.
    if (key == "h" || key == "help") {
        helpShown = true;
        printUsageInfo(true);
        return LUMO_ERROR(0, getFullName(), CString::EmptyString);
    }
    opt->givenKey = key;
    opt->position = position;
    opt->valueText = valueText;
    words.erase(i);
    return 0;
}

long CArguments::parseArgValue(CArgValueUnion& value, CString& text, CArgType type, const CString& name, int position)
{
    // Clears all eight bytes, so a bool or int has no stale bytes beside it and a failed
    // conversion leaves zero.
    value.raw = 0;
    const CString p = positionText(position);
    switch (type) {
    case ArgTypeFileName:
    case ArgTypeFileNameOrNone:
    case ArgTypeFolder: {
        for (int i = 0; i < text.getLength(); ++i)
            if (text[i] < 31)
                return LUMO_ERROR(0, getFullName(),
                                  "@lumostr_CArguments_parseArgValue_InvalidFileChar Argument \"%1\" specified at the "
                                  "command line position %2 contains unallowed characters.",
                                  name, p);
        const bool endsWithSlash = !text.isEmpty() && text[text.getLength() - 1] == '/';
        if (type == ArgTypeFolder) {
            // "out" becomes "out/". An empty text stays empty, since a slash would turn it into
            // the root folder.
            if (!text.isEmpty() && !endsWithSlash)
                text += '/';
            return 0;
        }
        if (type == ArgTypeFileName && text.isEmpty())
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CArguments_parseArgValue_EmptyFileName File name argument \"%1\" specified at "
                              "the command line position %2 cannot be empty.",
                              name, p);
        if (endsWithSlash)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CArguments_parseArgValue_SlashFileName File name argument \"%1\" specified at "
                              "the command line position %2 cannot end with a slash.",
                              name, p);
        return 0;
    }
    case ArgTypeIdent: {
        if (text.isEmpty())
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CArguments_parseArgValue_EmptyCIdent Argument \"%1\" specified at the command "
                              "line position %2 contains an empty C identifier.",
                              name, p);
        if (!isAsciiLetter(text[0]) && text[0] != '_')
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CArguments_parseArgValue_CIdentNonAlpha C identifier \"%1\" specified in the "
                              "\"%2\" argument at the command line position %3 cannot begin with a non-alpha "
                              "character.",
                              text, name, p);
        // Starts at 1 because the first character has stricter rules: "a1" passes, "1a" has
        // already failed above.
        for (int i = 1; i < text.getLength(); ++i)
            if (!isAsciiLetter(text[i]) && !isAsciiDigit(text[i]) && text[i] != '_')
                return LUMO_ERROR(0, getFullName(),
                                  "@lumostr_CArguments_parseArgValue_InvalidCIdentChar C identifier \"%1\" specified in "
                                  "the \"%2\" argument at the command line position %3 contains unallowed "
                                  "character(s).",
                                  text, name, p);
        return 0;
    }
    case ArgTypeBool: {
        // Compares a lowered copy, so "TRUE" passes and an error message still shows the text as
        // typed.
        const CString lower = text.tolower();
        if (lower == "0" || lower == "false")
            value.b = false;
        else if (lower == "1" || lower == "true")
            value.b = true;
        else
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CArguments_parseArgValue_InvalidBool Invalid argument \"%1\"'s boolean value "
                              "\"%2\" specified at the command line position %3.",
                              name, text, p);
        return 0;
    }
    case ArgTypeInt: {
        bool ok = false;
        const int v = text.stoi(&ok);
        if (!ok)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CArguments_parseArgValue_InvalidInt Invalid argument \"%1\"'s integer value "
                              "\"%2\" specified at the command line position %3.",
                              name, text, p);
        value.i = v;
        return 0;
    }
    case ArgTypeDouble: {
        bool ok = false;
        const double v = text.stof(&ok);
        if (!ok)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CArguments_parseArgValue_InvalidDouble Invalid argument \"%1\"'s floating point "
                              "value \"%2\" specified at the command line position %3.",
                              name, text, p);
        value.d = v;
        return 0;
    }
    default:
        return 0;
    }
}

void CArguments::printUsageInfo(bool full)
{
    const CString& module = CSystem::AppModuleName;
    const int slash = module.rfindChar('/');
    // Keeps what follows the last slash; a name without one relies on rfindChar giving -1, so that
    // the copy starts at 0.
    const CString program = module.substr(slash + 1);

    // The release text starts with a word of seven characters ("Release", "Version"); what
    // follows it (a number, a year) goes into the notice.
    CString header = program;
    if (!releaseText.isEmpty())
        header += " (" + releaseText + ")";
    header += " Copyright" + releaseText.substr(7);
    if (!CSystem::AppAuthor.isEmpty())
        header += " " + CSystem::AppAuthor;
    header += ".";
    printParagraph(header, false, true);

    CString usage = "Usage: " + program;
    for (int i = 0; i < requiredArgs.getCount(); ++i)
        usage += " <" + requiredArgs[i]->name + ">";
    // The constructor has already declared help, so a count above 1 means the program added
    // options of its own.
    if (options.getCount() > 1)
        usage += " [options]";
    printParagraph(usage, true, true);

    if (!description.isEmpty())
        printParagraph(description, false, true);

    if (!full)
        return;
    if (requiredArgs.getCount() > 0) {
        printParagraph(requiredArgs.getCount() == 1
                           ? CString("* Required argument:")
                           : CString("* Required arguments (should be defined in a strict left-to-right order):"),
                       false, false);
        for (int i = 0; i < requiredArgs.getCount(); ++i)
            printParagraph(requiredArgs[i]->help, true, false);
        endLine();
    }
    printParagraph("* Optional arguments (can be defined anywhere in the command line):", false, false);
    for (int i = 0; i < options.getCount(); ++i)
        printParagraph(options[i].help, true, false);
}

void CArguments::printParagraph(const CString& text, bool indent, bool extraBlankLine)
{
    CStructArray<CString, 32> pieces;
    text.split(pieces, ' ', true, true);
    int column = 0;
    for (int i = 0; i < pieces.getCount(); ++i)
        printWord(pieces[i], column, indent);
    endLine();
    if (extraBlankLine)
        endLine();
}

// column is the width used so far on the line, and its sign is a flag: negative means that the
// last word ended in a full stop, so two blanks come next. After "Done." column is -5; a following
// "Next" is printed after two blanks and leaves 11.
void CArguments::printWord(const CString& word, int& column, bool indent)
{
    const int length = word.getLength();
    if (length == 0)
        return;
    int separator;
    if (column < 0) {
        column = -column;
        separator = 2;
    } else
        separator = column > 0 ? 1 : 0;

    // The strict comparison keeps a line to 79 characters at most.
    if (length + separator + column < LineWidth) {
        print(separator == 2 ? "  " : separator == 1 ? " " : "");
        print(word);
        column += length + separator;
    } else {
        endLine();
        // Indents continuation lines, not the first line of a paragraph. The remainder accounts
        // for a word longer than a line, which the terminal wraps itself.
        if (indent) {
            print("  ");
            column = (length + 2) % LineWidth;
        } else
            column = length % LineWidth;
        print(word);
    }
    if (word[length - 1] == '.')
        column = -column;
}

void CArguments::printText(const char* utf8, int bytes)
{
    std::fwrite(utf8, 1, static_cast<size_t>(bytes), stdout);
}

void CArguments::print(const char* text)
{
    int n = 0;
    while (text[n] != 0)
        ++n;
    // An empty separator ends here, so printText is not called for it.
    if (n > 0)
        printText(text, n);
}

void CArguments::print(const CString& text)
{
    CBuffer<unsigned char, 48, CLumoMemAllocator> utf8;
    text.convertToUTF8(utf8);
    // The last byte of the buffer is treated as the closing zero and is not printed.
    if (utf8.getCapacity() > 1)
        printText(reinterpret_cast<const char*>(utf8.getPtr()), utf8.getCapacity() - 1);
}

void CArguments::endLine()
{
    printText("\n", 1);
}

} // namespace lumo
