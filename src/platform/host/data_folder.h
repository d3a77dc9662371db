// Where the program's own files (the catalogue texts and the pictures) are read from when it
// is started anywhere: the folder it is started in when that holds a catalogue text, else
// the data folder of the installed program or of the build tree it sits in. --dir wins.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

struct DataFolder {
  enum class Source { Option, CurrentFolder, Installed, BuildTree };
  Source source = Source::CurrentFolder;
  std::filesystem::path path;  // empty for the current folder
};

// Whether `folder` has an entry named "MAN.TXT" or "JUL.TXT" in any letter case.
bool HoldsCatalogueText(const std::filesystem::path& folder);

// The program's own file: `argv0` as given, found through `pathVariable` when it has no
// slash, taken from `currentFolder` when relative. Empty when it cannot be found.
std::filesystem::path ExecutableFromArguments(const std::string& argv0, const std::string& pathVariable,
                                              const std::filesystem::path& currentFolder);
// The running program's own file: /proc/self/exe where there is one, else from argv[0] and
// PATH. Empty when it cannot be found.
std::filesystem::path RunningExecutable(const char* argv0);

// `installedRelative` is the data folder relative to the installed program's folder; an empty
// `currentFolder` (one deleted, or that cannot be named) holds no catalogue text.
DataFolder ChooseDataFolder(const std::string& option, const std::filesystem::path& currentFolder,
                            const std::filesystem::path& executable, const std::filesystem::path& installedRelative);
// The same for this program as installed by this build.
DataFolder ChooseDataFolder(const std::string& option, const char* argv0);

// One line for --help: which folder is read, and why.
std::string DescribeDataFolder(const DataFolder& folder);

// Makes the folder current. Returns what went wrong for a folder named by --dir (a mistake on
// the command line), otherwise "": a folder of our own that is missing leaves the current one,
// where the catalogue text is then not found.
std::string EnterDataFolder(const DataFolder& folder);

}  // namespace platform
