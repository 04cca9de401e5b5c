// The graphics tests draw without a display.
#include <cstdlib>

namespace {
const int offscreenPlatform = setenv("QT_QPA_PLATFORM", "offscreen", 1);
}
