#pragma once

#include <filesystem>
#include <string>

namespace talvora {

// The program reads and writes every file of its own (configuration, book, log, games, the
// window's appearance) in its current directory.
//
// Run from the build tree (directly, by the tests or by run.sh) it works wherever it was started.
// Installed, the executable sits in <prefix>/bin and its shipped files in <prefix>/share/talvora;
// it then works in a directory of its user's own: TALVORA_HOME when set, else
// $XDG_DATA_HOME/talvora, else ~/.local/share/talvora. A missing directory is made for the user
// alone, and a shipped file missing there is copied in; a copy the user has edited stays.

// The folder of shipped files next to an installed executable, or an empty path when the
// executable is not installed (its folder has no shipped configuration beside it).
std::filesystem::path installedDataDirectory(const std::filesystem::path& executable);

// The installed program's directory of its user, from the environment (see above); empty when
// none can be told.
std::filesystem::path userDirectory();

// Makes the folder and its missing parents (mode 0700) and copies in every shipped file it lacks.
// Throws std::runtime_error naming the path that failed and why.
void prepareUserDirectory(const std::filesystem::path& directory,
                          const std::filesystem::path& shipped);

// At start-up, before any file is touched: an installed program prepares its user's directory
// and makes it the current directory. False (after a line on standard error saying why) when
// that fails; the program must not go on in a directory that is not its own.
bool enterWorkingDirectory();

}  // namespace talvora
