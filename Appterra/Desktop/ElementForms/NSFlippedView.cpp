/*
 * Registers the flipped view with the runtime as a View subclass without further methods.
 */
#include "Appterra/Desktop/ElementForms/NSFlippedView.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(NSFlippedView, View, );
