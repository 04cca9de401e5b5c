#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

class Button;
class Object;
class TextField;
class Window;

// The key setter of an outlet (a Ref or WeakRef member) that markup sets by name ("set<Outlet>:"):
// an object of another class leaves the outlet nil.
template <class Owner, class Kind, auto Outlet>
void setPanelOutlet(Owner& owner, Object* object)
{
    owner.*Outlet = as<Kind>(object);
}

// Whether a panel's markup construction can stand: it answered the loaded document and set every
// outlet. A construction that fell short is logged and its document dropped; the caller then
// builds the panel in code, as it does when no construction is installed (document nil).
bool keepsMarkupPanel(Ref<Object>& document, bool outletsSet, const char* panelName);

// The pieces the kit's panels and windows are built of in code, until their markup documents
// load: a caption (a text field that is neither editable nor bezeled, on no background) and a
// push button sending its action to the target.
Ref<TextField> makePanelLabel(const char* text, Rect frame);
Ref<Button> makePanelButton(const char* title, Rect frame, Object& target, const char* action);

// stopModal: and abortModal: of a panel's buttons: orders the sender's window out (the fallback
// when the sender is no view in a window) and ends the modal run with the stop or abort response.
void endModalRunOfSender(Object* sender, Window* fallback, bool stop);
