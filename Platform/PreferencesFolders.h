#pragma once
// Where settings live. The user folder is the only one written; the local folder (shared by
// all users) is read only.
//   user:  $LUMO_PREFS_USER, else $XDG_CONFIG_HOME, else $HOME/.config (the account's home
//          folder when HOME is not set)
//   local: $LUMO_PREFS_LOCAL, else /etc/xdg
// A variable that is empty or holds a relative path counts as not set: settings must not land
// in whatever the working folder happens to be. Paths come back without a trailing "/".
#include <string>

namespace lumo {

class PreferencesFolders {
public:
    // False when no user folder can be named (no usable variable and no home folder). The
    // folder need not exist yet: its writer creates it.
    static bool userFolder(std::string& path);

    // False when the local folder does not exist as a folder: there is nothing to read there.
    static bool localFolder(std::string& path);
};

} // namespace lumo
