#pragma once

#include "Platform/Core/Notifications/NotificationName.h"

class SRProtocol;

// The operations of the change-ticket service and the replicator that the system calls. Tickets
// are texts that clients only compare; row dictionaries travel as dictionaries of attribute names
// to values, primary keys as numbers.
const SRProtocol& zanterServiceProtocol();

// The TCP port both services listen on unless a setting names another.
inline constexpr int ZanterServiceDefaultPort = 47012;

// The archived notification the change-ticket service multicasts for every registration: its user
// info maps the new ticket to the entity names of the save.
DECLARE_NOTIFICATION_NAME(OVObjectsGotModifiedExternallyNotification);
