#pragma once

// Apart from SRLog.h, which nearly every file includes, so that those do not pay for <functional>.

#include <functional>

class String;

// Replaces where log lines go (the message without prefix); nullptr restores stderr. Tests use it
// to read what was logged.
using LogSink = std::function<void(const String& message)>;
void setLogSink(LogSink sink);
