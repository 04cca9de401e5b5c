// Compiled into every test and benchmark program: they run against the build's root prefix (where
// the build lays out the resources bundles and plug-ins) unless the environment names another.
#include <cstdlib>

namespace {
const int testRootPrefix = setenv("TESSARINE_ROOT", TEST_BINARY_DIR "/testroot", 0);
}
