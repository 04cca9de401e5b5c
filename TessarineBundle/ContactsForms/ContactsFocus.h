#pragma once

#include "Platform/Core/RunLoop/Timer.h"

class TextField;

// Makes the field its window's first responder at the next turn of the run loop, once the fields
// have taken their values and the window is shown; an earlier request still pending is dropped.
void focusFieldAtNextTurn(TextField* field, Ref<Timer>& pending);
