// The game's folder that the command line names, made the current folder
// before any file is touched.
#pragma once

#include <string>

namespace keldoran {

// Makes the folder the current one; false, with the system's reason in *why,
// when it does not exist, is not a folder or cannot be entered.
bool EnterGameFolder(const char* folder, std::string* why);

}  // namespace keldoran
