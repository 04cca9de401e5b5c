/*
 * Draws a plain box by fitting its content view to the bounds and drawing that view directly;
 * without content nothing is drawn.
 */
#include "Quarivo/Panels/SRAccessoryBox.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SRAccessoryBox, GSBox, );

SRAccessoryBox::SRAccessoryBox()
{
    setTitlePosition(NoTitle);
    setBorderType(0);
}

void SRAccessoryBox::drawRect(const Rect& dirtyRect)
{
    View* content = contentView();
    if (!content)
        return;
    content->setFrame(Rect {makePoint(0, 0), bounds().size});
    content->drawRect(dirtyRect);
}
