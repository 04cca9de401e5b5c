/*
 * Adds one outlet to the inherited container: the entry display group, passed on as the
 * container's owner group.
 */
#include "TessarineBundle/ContactsForms/Contacts_EventLinksController.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(Contacts_EventLinksController, Contacts_ContainerController,
    c.keySetter("setEventDisplayGroup:", &Contacts_EventLinksController::setEventDisplayGroup););
