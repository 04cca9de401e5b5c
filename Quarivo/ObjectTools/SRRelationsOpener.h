#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Object.h"
#include "Platform/Core/Runtime/Ref.h"

class EnterpriseObjectRelationsController;
class Notification;
class OVEditingContext;
class OVObjectID;

// Answers every relations request (ObjectBrowserViewOpenRelationsNotification) aimed at an editing
// context, the desktop's and each form's: the object of the request's "objectID" in that context
// is shown in the one relations window of the process, for advanced users only. The window is
// turned to the context of each request, so a form that closed leaves it no dead context to use.
//
// Ownership: made on first use and kept for the life of the process. Main thread only.
class SRRelationsOpener : public Object {
    OBJECT_CLASS(SRRelationsOpener)
public:
    // Observes the requests from its first use on: callers that post one ask for it first.
    static SRRelationsOpener& shared();

    void openRelations(Notification* notification);
    void openRelationsForObjectID(OVEditingContext& context, const OVObjectID& objectID);
    EnterpriseObjectRelationsController* relationsEditor() const { return relationsEditor_.get(); }

private:
    SRRelationsOpener();

    Ref<EnterpriseObjectRelationsController> relationsEditor_;
};
