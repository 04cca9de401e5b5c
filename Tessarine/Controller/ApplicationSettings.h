#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Object;
class SRUserDefaults;

// The program's settings that outlive the process: the property-list file
// "SRUserDefaults_<process name>" in the home folder, copied into the standard user defaults when
// made. Every change goes to both and the file is written at once. Main thread only.
class ApplicationSettings {
public:
    ApplicationSettings();
    ~ApplicationSettings();

    // nil removes the key.
    void set(const char* key, Object* value);
    void remove(const char* key);
    // Removes every key of the file, there and in the standard user defaults.
    void removeAll();

private:
    Ref<SRUserDefaults> file_;
};
