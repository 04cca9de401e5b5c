#pragma once

#include <mutex>
#include <string>

// A library of the system opened on its first use instead of at the program's start: a library
// that only some commands need (with all the libraries it needs in turn) then costs nothing to a
// start that does not use it. Opened once, from any thread, and never closed.
class SystemLibrary {
public:
    // The file name as the loader looks it up, with the version of the interface: "libz.so.1".
    explicit SystemLibrary(const char* fileName) : fileName_(fileName) {}
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    // The library's function of that name, opening the library first; nullptr when the library or
    // the function is missing, with the reason in *error.
    template <class Function>
    Function* function(const char* name, std::string* error)
    {
        return reinterpret_cast<Function*>(symbol(name, error));
    }

    // Sets function to the library's function of that name: false when it is missing, as above.
    template <class Function>
    bool resolve(Function*& function, const char* name, std::string* error)
    {
        function = this->function<Function>(name, error);
        return function != nullptr;
    }

    // Opens the library (once): false when it cannot be loaded, with the reason in *error.
    bool load(std::string* error);

private:
    void* symbol(const char* name, std::string* error);

    const char* fileName_;
    std::once_flag opened_;
    void* handle_ = nullptr;
    std::string openError_;
};
