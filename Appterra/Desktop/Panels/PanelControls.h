#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

class Button;
class Object;
class TextField;
class Window;

// The pieces the kit's panels and windows are built of in code, until their markup documents
// load: a caption (a text field that is neither editable nor bezeled, on no background) and a
// push button sending its action to the target.
Ref<TextField> makePanelLabel(const char* text, Rect frame);
Ref<Button> makePanelButton(const char* title, Rect frame, Object& target, const char* action);

// stopModal: and abortModal: of a panel's buttons: orders the sender's window out (the fallback
// when the sender is no view in a window) and ends the modal run with the stop or abort response.
void endModalRunOfSender(Object* sender, Window* fallback, bool stop);
