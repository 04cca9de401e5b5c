#pragma once

// What the display groups ask of the window layer: an audible or visible refusal. The window
// layer installs its own; without one a refusal is only logged.
class OVInterfaceSignals {
public:
    virtual ~OVInterfaceSignals() = default;
    virtual void beep() = 0;

    // The installed signals (not owned), or nullptr.
    static OVInterfaceSignals* installed();
    static void install(OVInterfaceSignals* signals);
};

// Sounds the installed refusal signal.
void OVBeep();
