// dravel-impulses OUTPUT.fs        the impulse set
// dravel-impulses --table          the model's tables as the README shows them
// dravel-impulses --wav FOLDER     every impulse as "<name>.wav", for listening
#include "CabinetTable.h"
#include "ImpulseSet.h"
#include "MonoWave.h"
#include "ToolMain.h"

#include <cstring>
#include <iostream>

using namespace lumo;

// Returns 0 on success and 2 for wrong usage; other failures return what the reporting helpers
// give.
int main(int argc, char** argv)
{
    const char* program = "dravel-impulses";
    if (argc == 2 && std::strcmp(argv[1], "--table") == 0) {
        std::cout << impulses::describeTables();
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--wav") == 0) {
        const std::string folder = argv[2];
        // Stops at the first file that fails; those written before it stay in the folder.
        for (const impulses::ImpulseEntry& entry : impulses::impulseTable())
            if (const long error = generators::writeMonoWave24(folder + "/" + entry.name + ".wav",
                                                               impulses::renderImpulse(entry), impulses::ImpulseRate,
                                                               entry.id))
                return generators::reportError(program, error, std::cerr);
        return 0;
    }
    // Checked after both options, so a mistyped option such as --tabel prints the usage instead of
    // becoming an output file's name. The argc test comes first because argv[1] may not exist.
    if (argc != 2 || argv[1][0] == '-') {
        std::cerr << "usage: " << program << " OUTPUT.fs | --table | --wav FOLDER\n";
        return 2;
    }
    const std::string output = argv[1];
    std::string set;
    // The whole set is built in memory first, so an error returns before replaceOutput() is
    // called.
    if (const long error = impulses::buildImpulseSet(generators::folderOf(output), set))
        return generators::reportError(program, error, std::cerr);
    return generators::replaceOutput(program, output, set, std::cerr);
}
