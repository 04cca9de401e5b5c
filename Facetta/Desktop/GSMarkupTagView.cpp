#include "Facetta/Desktop/GSMarkupTagView.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Views/View.h"

DEFINE_CLASS(GSMarkupTagView, GSMarkupTagObject, );

const Class* GSMarkupTagView::defaultPlatformObjectClass() const { return &View::staticClass(); }

Object* GSMarkupTagView::platformObjectWithFrame(Rect frame)
{
    return makePlatformObject([&] { platformObjectInitWithFrame(frame); });
}

void GSMarkupTagView::platformObjectInitWithFrame(Rect frame)
{
    platformObjectInit();
    if (auto* view = as<View>(existingPlatformObject()))
        view->setFrame(frame);
}
