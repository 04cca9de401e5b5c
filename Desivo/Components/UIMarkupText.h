#pragma once

#include "Platform/Core/Values/String.h"

// A text for an attribute value of the markup the form description writes: the five characters
// that markup readers decode ("&", "<", ">", '"', "'") as entities, so that a stored text cannot
// end its attribute or add tags. Plain texts stay as they are; nil gives the empty text.
Ref<String> escapedForMarkup(const String* text);
