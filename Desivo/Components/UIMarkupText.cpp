#include "Desivo/Components/UIMarkupText.h"

#include "Baserik/Markup/XMLExtension.h"

Ref<String> escapedForMarkup(const String* text) { return text ? quotedXMLString(*text) : String::string(); }
