#pragma once

#include <string>

namespace fbaccess {

// Loads the server's client library, at the first connection rather than at the program's start:
// false when it cannot be loaded, with the reason in *error. Its functions called before are
// looked up in it then.
bool loadClientLibrary(std::string* error);

} // namespace fbaccess
