#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

class Data;
class String;

// How long a load may take and how much it may bring.
struct URLLoadLimits {
    std::chrono::milliseconds timeout {20000};
    size_t largestAnswer = 32u * 1024 * 1024;
    // Set from any thread, it ends the load (within a second) without an answer.
    std::shared_ptr<const std::atomic<bool>> cancelled;
};

// The body of the answer to a GET of an http or https address, read synchronously. Redirects are
// followed only to http and https addresses. Any other scheme, an error status (400 and above), a
// failed connection, an answer that takes longer than the time-out or is longer than the size
// limit, and a cancelled load, answer nil, with the reason in *error when error is given (the address in it without a
// user name and password).
Ref<Data> dataWithContentsOfURL(const String& address, const URLLoadLimits& limits, Ref<String>* error);
