#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <memory>

class Object;
class SRUserDefaults;

// The program's settings that outlive the process: the property-list file
// "SRUserDefaults_<process name>" in the home folder, copied into the standard user defaults when
// made. Every change goes to both; the file is written once at the end of the run-loop pass in
// which something changed (a value set to what it holds changes nothing), and when the settings
// go with changes not written yet. Main thread only.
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
    void scheduleWrite();
    void write();

    Ref<SRUserDefaults> file_;
    bool writeScheduled_ = false;
    // The queued write reaches the settings only while they live.
    std::shared_ptr<ApplicationSettings*> self_;
};
