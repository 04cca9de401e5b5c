#pragma once

#include "Entavo/EditingContexts/OVEditingContext.h"

// Raises the process-wide direct-update suppression for the scope, also when an exception passes:
// changes made meanwhile (other clients' rows, values a rule derives) do not count as local
// editing.
class OVDirectUpdateSuppression {
public:
    OVDirectUpdateSuppression() { OVEditingContext::setSuppressDirectUpdateActivity(true); }
    ~OVDirectUpdateSuppression() { OVEditingContext::setSuppressDirectUpdateActivity(false); }
    OVDirectUpdateSuppression(const OVDirectUpdateSuppression&) = delete;
    OVDirectUpdateSuppression& operator=(const OVDirectUpdateSuppression&) = delete;
};
