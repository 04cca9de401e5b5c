/*
 * Passes the controller's service calls on to two helper objects and returns their answers
 * unchanged. Broadcast notifications and ticket polling go to ticketPolling_, while ports, paths
 * and connections of editor applications go to editorApplications_. Both members must be set
 * before any of these calls, because they are used without a check. No state is kept here.
 */
#include "Quarivo/Application/SRApplicationController.h"

#include "Appterra/Connections/FBConnectionController.h"
#include "Quarivo/Application/SREditorApplications.h"
#include "Quarivo/Application/SRTicketPolling.h"

void SRApplicationController::udpBroadCastingEnabled(Notification* notification) { ticketPolling_->udpBroadCastingEnabled(notification); }

void SRApplicationController::udpBroadCastingDisabled(Notification* notification) { ticketPolling_->udpBroadCastingDisabled(notification); }

void SRApplicationController::pollUDPTickets() { ticketPolling_->pollUDPTickets(); }

int SRApplicationController::objectBrowserPort() { return editorApplications_->objectBrowserPort(); }

Ref<String> SRApplicationController::applicationPathForEntityName(const String& entityName) const
{
    return editorApplications_->applicationPathForEntityName(entityName);
}

bool SRApplicationController::startApplicationForEntityName(const String& entityName)
{
    return editorApplications_->startApplicationForEntityName(entityName);
}

void SRApplicationController::registerPort(Number* port, String* identifier, String* token)
{
    editorApplications_->registerPort(port, identifier, token);
}

Ref<Number> SRApplicationController::editorApplicationPortForEntityName(const String& entityName) const
{
    return editorApplications_->editorApplicationPortForEntityName(entityName);
}

FormEditorApplication* SRApplicationController::editorApplicationConnectionForEntityName(const String& entityName)
{
    return editorApplications_->editorApplicationConnectionForEntityName(entityName);
}

// Answers with the connection controller's model cache folder. This is separate from
// bundleDirectory, where loadClasses looks for the business bundle.
Ref<String> SRApplicationController::bundlePath() { return FBConnectionController::modelCacheFolder(); }
