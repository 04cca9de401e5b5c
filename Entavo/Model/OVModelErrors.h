#pragma once

#include "Platform/Core/Values/String.h"

#include <initializer_list>

// Model errors are programming errors: they raise InternalInconsistencyException whose reason is
// the message of the code in the message table of the project "Entavo", filled with the
// arguments like a format.
[[noreturn]] void raiseEntavoError(int code, std::initializer_list<FormatArgument> arguments);
