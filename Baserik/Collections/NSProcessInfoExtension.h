#pragma once

#include "Platform/Core/Processes/ProcessInfo.h"

// YES when the process is a tool: its main bundle's path does not end in ".app". Tools wait
// longer for remote answers than applications do.
bool isTool();
// YES on the main thread of an application: the only place that may show windows and panels
// (a tool or another thread writes to the log instead).
bool canShowPanels();
// A globally unique text made only of letters and digits.
Ref<String> uniqueString(const ProcessInfo& self);
