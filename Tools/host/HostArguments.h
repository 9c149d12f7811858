#pragma once
// The host program's command line, parsed by the framework's argument parser: its usage text,
// --help and the messages for wrong usage are the framework's.
#include "CArguments.h"

#include <string>

namespace dravelhost {

class HostArguments : public lumo::CArguments {
public:
    HostArguments(int argc, const char* const* argv);

    // -1 to go on; otherwise the exit status: 0 after the help, 2 after wrong usage (the message
    // goes to standard error).
    int check();

    // The bundle named on the command line, or empty.
    std::string bundlePath() const;
};

} // namespace dravelhost
