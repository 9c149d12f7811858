#include "Commands.h"

#include "DescriptionReader.h"
#include "DescriptionWriter.h"
#include "FileIO.h"
#include "SourceParser.h"
#include "SourcePrinter.h"

#include <ostream>
#include <string>
#include <vector>

namespace lumo::xmlc {

namespace {

constexpr const char* CompilerUsage = "usage: lumo-xmlc INPUT.xml OUTPUT\n"
                                      "Compiles an XML description into its binary form.\n";
constexpr const char* DumperUsage = "usage: lumo-xmldump [--stats] INPUT [OUTPUT.xml]\n"
                                    "Prints a compiled description as XML (to standard output without OUTPUT),\n"
                                    "or with --stats its figures.\n";

struct Arguments {
    std::vector<std::string> files;
    bool help = false;
    bool stats = false;
};

// The whole command-line syntax of both tools: optional flags, then minFiles..maxFiles paths.
bool parseArguments(int argc, const char* const* argv, bool takesStats, std::size_t minFiles, std::size_t maxFiles,
                    Arguments& args)
{
    bool flagsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!flagsEnded && arg == "--")
            flagsEnded = true;
        else if (!flagsEnded && (arg == "-h" || arg == "--help"))
            args.help = true;
        else if (!flagsEnded && takesStats && arg == "--stats")
            args.stats = true;
        else if (!flagsEnded && arg.size() > 1 && arg[0] == '-')
            return false;
        else
            args.files.push_back(arg);
    }
    return args.help || (args.files.size() >= minFiles && args.files.size() <= maxFiles);
}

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

} // namespace

int runCompiler(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    Arguments args;
    if (!parseArguments(argc, argv, false, 2, 2, args)) {
        err << CompilerUsage;
        return 2;
    }
    if (args.help) {
        out << CompilerUsage;
        return 0;
    }
    const std::string& input = args.files[0];
    std::string xml, error;
    Record root;
    std::vector<unsigned char> bytes;
    if (!readWholeFile(input, xml, error) || !parseDescriptionSource(xml, input, root, error)
        || !writeDescription(root, bytes, error)
        || !replaceFile(args.files[1], std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        error)) {
        err << "lumo-xmlc: " << error << "\n";
        return 1;
    }
    return 0;
}

int runDumper(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    Arguments args;
    if (!parseArguments(argc, argv, true, 1, 2, args)) {
        err << DumperUsage;
        return 2;
    }
    if (args.help) {
        out << DumperUsage;
        return 0;
    }
    const std::string& input = args.files[0];
    std::string data, error, xml;
    Record root;
    DescriptionStats stats;
    if (!readWholeFile(input, data, error)
        || !readDescription(reinterpret_cast<const unsigned char*>(data.data()), data.size(), root, error, &stats)) {
        err << "lumo-xmldump: " << input << ": " << error << "\n";
        return 1;
    }
    if (args.stats) {
        std::vector<unsigned char> again;
        const bool canonical = writeDescription(root, again, error)
            && std::string_view(reinterpret_cast<const char*>(again.data()), again.size()) == data;
        printStats(stats, canonical, out);
        return 0;
    }
    if (!printDescriptionSource(root, xml, error)) {
        err << "lumo-xmldump: " << input << ": " << error << "\n";
        return 1;
    }
    if (args.files.size() == 1) {
        out << xml;
        return out.good() ? 0 : 1;
    }
    if (!replaceFile(args.files[1], xml, error)) {
        err << "lumo-xmldump: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace lumo::xmlc
