#pragma once

#include "Entavo/EditingContexts/OVEditingContext.h"

// A context of a session with a remote store. No such store exists: it makes no context.
class OVSessionContext : public OVEditingContext {
    OBJECT_CLASS(OVSessionContext)
public:
    // Creates nothing: nil.
    static Ref<OVSessionContext> initWithHost(const String& host, int port);
};
