/*
 * Constructs a Window that closing does not release, unlike Window's default.
 */
#include "Platform/Gui/Windows/Panel.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(Panel, Window);

Panel::Panel(Rect contentRect, unsigned styleMask) : Window(contentRect, styleMask)
{
    setReleasedWhenClosed(false);
}
