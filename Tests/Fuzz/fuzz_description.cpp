// Feeds arbitrary bytes to the description loader through a file, as a description read from
// disk arrives. Every input either builds a tree or is refused with an error; a tree that was
// built has its run-time templates replayed, which reads their copied bodies again.
#include "CConsole.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "ErrorCodes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace lumo;

namespace {

class Environment {
public:
    Environment()
    {
        CObject::registerHandlers(CObject::DefHandlers);
        // Objects of unknown tags are logged as they are made.
        CConsole::setLogFileName("/dev/null");
        // With a shared tree in place, loaded objects stay writable, so templates can be used.
        auto* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        const char* base = std::getenv("TMPDIR");
        path = std::string(base != nullptr && base[0] != 0 ? base : "/tmp") + "/lumo-fuzz-description-XXXXXX";
        const int fd = mkstemp(path.data());
        if (fd < 0)
            std::abort();
        close(fd);
    }
    ~Environment()
    {
        unlink(path.c_str());
        CObject::SharedObject = nullptr;
    }

    std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Environment env;
    // A new file each time: truncating one over and over is slow on some file systems.
    unlink(env.path.c_str());
    FILE* file = std::fopen(env.path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();

    auto* root = new CObject;
    root->initRoot(new CNotifyServer);
    CObjectKeeper<CObject*> keeper(root);
    const long error = root->loadXMLData(CString(env.path.c_str()), true);
    if (error != 0) {
        CString text;
        // A refusal always says why.
        if (!isError(error, text, false) || text.getLength() <= 1)
            __builtin_trap();
        return 0;
    }

    std::vector<CString> templates;
    for (auto it = root->getTemplateHolders().begin(); it != root->getTemplateHolders().end(); ++it)
        templates.push_back(it.key());
    for (const CString& name : templates) {
        CObject* made = nullptr;
        isError(root->createChild<CObject>(made, name, CString("made"), true, nullptr, nullptr));
    }
    return 0;
}
