/*
 * Defines the session context class, whose factory ignores host and port.
 */
#include "Entavo/EditingContexts/OVSessionContext.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OVSessionContext, OVEditingContext);

Ref<OVSessionContext> OVSessionContext::initWithHost(const String&, int) { return nullptr; }
