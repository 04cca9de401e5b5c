/*
 * Makes a reference-counted holder for one rectangle, starting with the one given.
 */
#include "Docuvane/Formulas/Decorations/SDMRectObject.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SDMRectObject, Object);

Ref<SDMRectObject> SDMRectObject::initWithRect(Rect rect) { return make<SDMRectObject>(rect); }
