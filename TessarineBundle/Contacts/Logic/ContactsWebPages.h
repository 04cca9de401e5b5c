#pragma once

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Runtime/WeakRef.h"

class OVDisplayGroup;
class OVObject;
class WOPage;

// What the module's web pages share.
// The display group the page's form connects to the outlet, nil without.
OVDisplayGroup* displayGroupOfOutlet(const WOPage& page, const char* outlet);
// The database user of the page's session, nil for a website user (a shop customer) or without
// session.
OVObject* databaseUserOfPage(const WOPage& page);
// The employee of the page's session's database user, nil for a website user or a user who is
// no employee.
Ref<OVObject> employeeOfPage(const WOPage& page);
// Deletes the new object a page made that is still unsaved (a visitor who left it without Save),
// so that no later post of a page stores it; forgets it either way.
void forgetUnsavedNewObject(WeakRef<OVObject>& made, OVDisplayGroup* group);
