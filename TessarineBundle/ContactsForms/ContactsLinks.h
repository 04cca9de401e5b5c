#pragma once

#include "Platform/Core/Runtime/Object.h"

class FBMarkupController;
class OVDisplayGroup;
class OVObject;

// The links (TXRelation rows) from an owner to other objects, as the lists and containers of a
// form show and take them.

// The object the link leads to; nil when it leads nowhere.
Ref<OVObject> contactsLinkDestination(OVObject& link);

// Links the owner to the object through the list of the owner's links: a link stands for the
// object it leads to, and an object the owner links already is not linked again. The object the
// owner links; nil when nothing could be linked.
Ref<OVObject> contactsLinkObject(OVDisplayGroup& links, OVObject& owner, OVObject& object);

// Opens what the link leads to: a stored file through the blob manager, anything else in its
// viewer from the form; a beep without it.
void contactsOpenLinked(OVObject* link, FBMarkupController* form);
