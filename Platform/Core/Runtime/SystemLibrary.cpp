/*
 * Opens a shared library at most once and finds functions in it; each lookup goes through load
 * first.
 */
#include "Platform/Core/Runtime/SystemLibrary.h"

#include <dlfcn.h>

bool SystemLibrary::load(std::string* error)
{
    std::call_once(opened_, [this] {
        handle_ = dlopen(fileName_, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* reason = dlerror();
            // Kept in a member because call_once does not run again after a failed open: later
            // calls report this same text.
            openError_ = std::string(fileName_) + " cannot be loaded: " + (reason ? reason : "no reason given");
        }
    });
    if (!handle_ && error)
        *error = openError_;
    return handle_ != nullptr;
}

void* SystemLibrary::symbol(const char* name, std::string* error)
{
    if (!load(error))
        return nullptr;
    void* address = dlsym(handle_, name);
    if (!address && error)
        *error = std::string(fileName_) + " has no function " + name;
    return address;
}
