#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <initializer_list>

class GSMarkupCarrier;
class Object;
class View;

// Loads a preferences page's markup document with the page as owner, which sets its outlets, and
// answers the client view of the document's box "box" (the page's view); nil, logged, when the
// document does not load or has no such box. The carrier keeps the document's objects.
View* loadPreferencesPageView(const char* document, Object& page, Ref<GSMarkupCarrier>& carrier);

// The standard user defaults' values of the keys outlive the process: they are written to its
// settings file.
void keepPreferences(std::initializer_list<const char*> keys);
