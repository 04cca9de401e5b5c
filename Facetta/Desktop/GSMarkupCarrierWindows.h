#pragma once

// What the carrier does with its windows, which need the window layer.

class GSMarkupCarrier;
class Object;

// Gives every window of the carrier's window tags the delegate (nil removes it).
void setDelegateForWindows(GSMarkupCarrier& carrier, Object* delegate);
