#pragma once

#include "Platform/Core/Runtime/Selector.h"

class Object;

// Delayed messages on the main run loop: a request performs a selector on its target, with its
// argument when the selector takes one, once the delay has passed, in a run of the default mode
// (a modal run or a tracking loop holds it back until it returns). A delay of 0 means the next pass.
// Requests are performed in the order they fall due.
//
// These are calls by name: the target's class registers the selector. A request holds its argument
// but not its target: a target that dies first is never called, and a class whose objects schedule
// requests cancels them in its destructor. Main thread only.

// Raises UnrecognizedSelectorException when the target does not answer the selector and
// InvalidArgumentException for a selector of more than one argument.
void performSelector(Object& target, Selector selector, Object* argument, double delay);

// Cancels every pending request for the target.
void cancelPreviousPerformRequestsWithTarget(Object& target);
// Cancels the target's pending requests of the selector whose argument is equal to the given one
// (nil matches nil).
void cancelPreviousPerformRequestsWithTarget(Object& target, Selector selector, Object* argument);
