#pragma once

// What the form windows and the desktop share to open an object: its viewer form along the class
// chain and the care owners, the viewer window's title, and its entity's editor application.

#include "Platform/Core/Runtime/Ref.h"

class EnterpriseObjectServiceProtocol;
class OVEditingContext;
class OVObject;
class String;

// The viewer row (a box of the class) and the object it shows: the object's own class or its
// nearest superclass with a viewer (of the identification when one is given), else the same for
// the object that cares for it, and so on. Both nil when there is none.
struct FoundViewer {
    Ref<OVObject> viewerRow;
    Ref<OVObject> shown;
};
FoundViewer viewerRowFor(OVObject& object, const String* viewerIdent);

// The object's text when its class names a property for it, else the translation of the class's
// name; nil without class.
Ref<String> viewerWindowTitle(OVObject& object);

// Hands the object to its entity's editor application: a running one gets it at once (NO); one the
// provider could start gets it when its port is registered (YES: the caller observes
// EditorApplicationDidRegisterPortNotification and then calls handWaitingObject...).
bool handObjectToEditorApplication(EnterpriseObjectServiceProtocol& provider, OVObject& object, OVEditingContext* context);
// The running editor of the object named by the identity text gets it.
void handWaitingObjectToEditorApplication(EnterpriseObjectServiceProtocol& provider, const String* objectIDString, OVEditingContext* context);
