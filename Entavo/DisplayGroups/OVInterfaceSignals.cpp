/*
 * Holds the one process-wide pointer to the refusal signals, through which OVBeep sounds, or logs
 * a line while the pointer is null.
 */
#include "Entavo/DisplayGroups/OVInterfaceSignals.h"

#include "Baserik/Logging/SRLog.h"

namespace {

OVInterfaceSignals* installedInterfaceSignals = nullptr;

} // namespace

OVInterfaceSignals* OVInterfaceSignals::installed() { return installedInterfaceSignals; }

void OVInterfaceSignals::install(OVInterfaceSignals* signals) { installedInterfaceSignals = signals; }

void OVBeep()
{
    if (installedInterfaceSignals)
        installedInterfaceSignals->beep();
    else
        SRLog("beep (no window layer installed)");
}
