/*
 * Runs the two command-line programs: one turns XML source into the compiled binary form, the
 * other reads that form back and prints it as XML or as figures. Both build a ToolArguments,
 * declare their arguments, let check() judge the command line and stop at once when it gives an
 * exit status. The compiler's data goes from file to text to Record tree to bytes to file; the
 * dumper goes the other way through the same kind of tree. The first step that fails leaves its
 * message in a shared error string, which goes to err behind the program's name with status 1.
 */
#include "Commands.h"

#include "DescriptionReader.h"
#include "DescriptionWriter.h"
#include "FileIO.h"
#include "SourceParser.h"
#include "SourcePrinter.h"

#include "CArguments.h"
#include "CSystem.h"
#include "ErrorCodes.h"

#include <ostream>
#include <string>
#include <vector>

namespace lumo::xmlc {

namespace {

// The tools' command lines go through the framework's parser, so that their help, their
// usage text and their error messages are the framework's.
class ToolArguments : public CArguments {
public:
    // Only stores the words; the arguments and options are added afterwards by the caller, and
    // check() must come after those. usageOut is kept by reference, so the stream has to outlive
    // this object.
    ToolArguments(int argc, const char* const* argv, std::ostream& usageOut) : usageOut(usageOut)
    {
        // The tool is the module whose name the usage text shows.
        if (argc > 0 && argv[0] != nullptr)
            CSystem::AppModuleName.assignUTF8(reinterpret_cast<const unsigned char*>(argv[0]));
        releaseText = "Release 2026";
        setWords(argc, argv);
    }

    // 0 to go on; otherwise the exit status: 0 after the help, 2 after wrong usage, whose
    // message goes to err.
    int check(const char* program, std::ostream& err)
    {
        CString message;
        // An accepted command line gives -1, which the callers' test for status >= 0 lets pass; 0
        // and 2 both end the program.
        if (!isError(checkArgs(), message, false))
            return -1;
        if (isHelpShown())
            return 0;
        // A message that is nothing but a line break is not printed; the status is 2 all the same.
        if (message != "\n") {
            CBuffer<unsigned char, 48, CLumoMemAllocator> utf8;
            message.convertToUTF8(utf8);
            err << program << ": " << reinterpret_cast<const char*>(utf8.getPtr());
        }
        return 2;
    }

    // Gives a positional word as UTF-8. Ask only after check() has accepted the command line,
    // since the index is not tested here.
    std::string word(int index) const
    {
        CBuffer<unsigned char, 48, CLumoMemAllocator> utf8;
        words[index].convertToUTF8Path(utf8);
        return reinterpret_cast<const char*>(utf8.getPtr());
    }

    // The result of findOption is used without a test, so the name must be one that was added with
    // addOption.
    std::string optionText(const char* name) const
    {
        CBuffer<unsigned char, 48, CLumoMemAllocator> utf8;
        findOption(name)->valueText.convertToUTF8Path(utf8);
        return reinterpret_cast<const char*>(utf8.getPtr());
    }

protected:
    // The framework's usage and help output ends up here. It is written by byte count, so the text
    // needs no terminating zero.
    void printText(const char* utf8, int bytes) override { usageOut.write(utf8, bytes); }

private:
    std::ostream& usageOut;
};

void printStats(const DescriptionStats& s, bool canonical, std::ostream& out)
{
    out << "bytes: " << s.bytes << "\n"
        << "texts: " << s.texts << "\n"
        << "block bytes: " << s.blockBytes << "\n"
        << "element nodes: " << s.elementNodes << "\n"
        << "template records: " << s.templateRecords << "\n"
        << "most attributes of one element: " << s.mostAttributes << "\n"
        << "most children of one element: " << s.mostChildren << "\n"
        << "writer conventions: " << (canonical ? "followed" : "not followed") << "\n";
}

// Every template record is a child tagged "template", and its body has the base tag as its tag
// and an empty name; the root is an element.
bool templatesFollowConventions(const Record& record, bool isRoot = true)
{
    // The walk recurses through children and bodies; its depth is bounded because the tree comes
    // from readDescription, which refuses more than MaxNesting levels.
    const Node& node = record.node;
    if (node.isTemplate()) {
        // The size test has to come before front() below, which is undefined on an empty body.
        if (isRoot || record.tag != "template" || node.body.size() != 1)
            return false;
        const Record& body = node.body.front();
        return body.tag == node.baseTag && body.name.empty() && templatesFollowConventions(body, false);
    }
    for (const Record& child : node.children)
        if (!templatesFollowConventions(child, false))
            return false;
    return true;
}

// A write error on the output (a full device, a closed pipe) is a failure the user must see.
int finishOutput(std::ostream& out, std::ostream& err)
{
    // Output may sit in a buffer until now, so a write error can show up only after the flush;
    // testing the stream before it could miss the error.
    out.flush();
    if (out.good())
        return 0;
    err << "lumo-xmldump: cannot write the standard output\n";
    return 1;
}

} // namespace

int runCompiler(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    ToolArguments args(argc, argv, out);
    args.description = "Compiles an XML description into the binary form that the program embeds.";
    args.addRequired("input", ArgTypeFileName, "<input>: the XML description to compile.");
    args.addRequired("output", ArgTypeFileName,
                     "<output>: the file that receives the compiled description; an existing file is replaced only "
                     "when the compilation succeeds.");
    if (const int status = args.check("lumo-xmlc", err); status >= 0)
        return status;
    const std::string input = args.word(0);
    const std::string output = args.word(1);
    // Tested before anything is read or written, because replacing the output would otherwise
    // destroy the XML source.
    if (isSameFile(input, output)) {
        err << "lumo-xmlc: " << output << " is the input file; it is not overwritten\n";
        return 1;
    }
    std::string xml, error;
    Record root;
    std::vector<unsigned char> bytes;
    // The steps run strictly in this order and stop at the first failure. The output is touched
    // only by the last one, so a missing input, bad XML or a tree over the format's limits leaves
    // an existing output file as it was.
    if (!readWholeFile(input, xml, error) || !parseDescriptionSource(xml, input, root, error)
        || !writeDescription(root, bytes, error)
        || !replaceFile(output, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        error)) {
        err << "lumo-xmlc: " << error << "\n";
        return 1;
    }
    return 0;
}

int runDumper(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    ToolArguments args(argc, argv, out);
    args.description = "Prints a compiled description as XML, to the standard output unless an output file is "
                       "named, or with --stats its figures.";
    args.addRequired("input", ArgTypeFileName, "<input>: the compiled description.");
    args.addOption("output", "o", ArgTypeFileName,
                   "--output=FILE, -o FILE: writes the XML into FILE instead of the standard output.");
    args.addOption("stats", "s", ArgTypeBool,
                   "--stats, -s: prints the figures of the description (bytes, texts, block bytes, element nodes, "
                   "template records, the most attributes and children of one element) and whether its bytes are "
                   "exactly what lumo-xmlc writes for its tree with every template record written the usual way.");
    if (const int status = args.check("lumo-xmldump", err); status >= 0)
        return status;
    const std::string input = args.word(0);
    // A position of 0 or more means that the option was given; optionText is asked only then.
    const bool toFile = args.findOption("output")->position >= 0;
    const std::string output = toFile ? args.optionText("output") : std::string();
    if (toFile && isSameFile(input, output)) {
        err << "lumo-xmldump: " << output << " is the input file; it is not overwritten\n";
        return 1;
    }
    std::string data, error, xml;
    Record root;
    DescriptionStats stats;
    if (!readWholeFile(input, data, error)
        || !readDescription(reinterpret_cast<const unsigned char*>(data.data()), data.size(), root, error, &stats)) {
        err << "lumo-xmldump: " << input << ": " << error << "\n";
        return 1;
    }
    // The figures take precedence over the XML: this branch returns before the output file is
    // looked at, so --stats together with --output writes to out and leaves that file alone.
    if (args.findOption("stats")->value.b) {
        std::vector<unsigned char> again;
        // The text pool's layout is checked by writing the tree again; the template records'
        // form is not in the bytes' order and is checked on the tree.
        const bool canonical = writeDescription(root, again, error)
            && std::string_view(reinterpret_cast<const char*>(again.data()), again.size()) == data
            && templatesFollowConventions(root);
        printStats(stats, canonical, out);
        return finishOutput(out, err);
    }
    // The whole XML is built in memory first, so a failure here leaves neither half a document on
    // out nor a changed output file.
    if (!printDescriptionSource(root, xml, error)) {
        err << "lumo-xmldump: " << input << ": " << error << "\n";
        return 1;
    }
    if (!toFile) {
        out << xml;
        return finishOutput(out, err);
    }
    if (!replaceFile(output, xml, error)) {
        err << "lumo-xmldump: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace lumo::xmlc
