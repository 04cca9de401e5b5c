// The process-wide switches of the editing contexts. They are set and read on the main thread.

#include "Entavo/EditingContexts/OVEditingContext.h"

#include "Platform/Core/Notifications/NotificationCenter.h"

namespace {

// Keeps one process-wide set of flags behind static setters and getters, so a change reaches every
// editing context at once. Most are plain values, but two behave differently. Setting UDP
// broadcasting also posts a notification, and each context combines the flag with its own veto.
// Suppressing direct update activity is a counter, so that nested users do not cancel each other.
struct Switches {
    bool cacheBlobs = true;
    bool debugMode = false;
    bool udpBroadcastingEnabled = false;
    bool suppressSaveChangesExceptions = false;
    bool suppressCustomLogic = false;
    bool suppressObjectRefetchInWillChange = false;
    int32_t suppressDirectUpdateActivity = 0;
    bool useReplicationClientInTools = false;
};

Switches& switches()
{
    // Built on first use, so a caller running during static initialization still finds the
    // defaults set.
    static Switches shared;
    return shared;
}

} // namespace

void OVEditingContext::setCacheBlobs(bool flag) { switches().cacheBlobs = flag; }
bool OVEditingContext::cacheBlobs() { return switches().cacheBlobs; }
void OVEditingContext::setDebugMode(bool flag) { switches().debugMode = flag; }
bool OVEditingContext::debugMode() { return switches().debugMode; }

void OVEditingContext::setUDPBroadcastingEnabled(bool flag)
{
    // Stored before the notification goes out, so an observer that reads the switch back gets the
    // new value. Setting the value it already has posts again.
    switches().udpBroadcastingEnabled = flag;
    const Key& name = flag ? UDPBroadCastingEnabledNotification : UDPBroadCastingDisabledNotification;
    // Classes are not objects in this runtime, so the notification carries no object.
    NotificationCenter::defaultCenter().postNotificationName(name, nullptr);
}

bool OVEditingContext::classUDPBroadcastingEnabled() { return switches().udpBroadcastingEnabled; }

bool OVEditingContext::udpBroadcastingEnabled() const
{
    // A context can only opt out: its own flag never turns broadcasting on while the process-wide
    // switch is off.
    return !udpBroadCastingExplicitlyDisabled_ && classUDPBroadcastingEnabled();
}

void OVEditingContext::setSuppressSaveChangesExceptions(bool flag) { switches().suppressSaveChangesExceptions = flag; }
bool OVEditingContext::suppressSaveChangesExceptions() { return switches().suppressSaveChangesExceptions; }
void OVEditingContext::setSuppressCustomLogic(bool flag) { switches().suppressCustomLogic = flag; }
bool OVEditingContext::suppressCustomLogic() { return switches().suppressCustomLogic; }
void OVEditingContext::setSuppressObjectRefetchInWillChange(bool flag) { switches().suppressObjectRefetchInWillChange = flag; }
bool OVEditingContext::suppressObjectRefetchInWillChange() { return switches().suppressObjectRefetchInWillChange; }

void OVEditingContext::setSuppressDirectUpdateActivity(bool flag)
{
    auto& counter = switches().suppressDirectUpdateActivity;
    // Every true needs its own false: true, true, false leaves 1, which still suppresses. A false
    // at 0 is ignored, since a negative count would read as suppressed in the getter's test
    // against 0.
    if (flag)
        ++counter;
    else if (counter > 0)
        --counter;
}

bool OVEditingContext::suppressDirectUpdateActivity() { return switches().suppressDirectUpdateActivity != 0; }
void OVEditingContext::setUseReplicationClientInTools(bool flag) { switches().useReplicationClientInTools = flag; }
bool OVEditingContext::useReplicationClientInTools() { return switches().useReplicationClientInTools; }
