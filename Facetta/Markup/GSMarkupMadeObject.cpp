#include "Facetta/Markup/GSMarkupMadeObject.h"

#include "Platform/Core/Runtime/Object.h"

GSMarkupMadeObject* markupMadeObject(Object* object) { return dynamic_cast<GSMarkupMadeObject*>(object); }
