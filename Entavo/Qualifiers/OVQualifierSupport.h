#pragma once

// Helpers shared by the qualifier classes' implementations.

#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/String.h"

namespace qualifier_detail {

const Selector& isEqualToSelector();
const Selector& isNotEqualToSelector();
const Selector& containedInSelector();
const Selector& isLikeSelector();

// The object's value for a key or dotted key path; nil for no object.
Ref<Object> valueOf(Object* object, const String& key);
// Sends an operator selector to the value and answers its boolean result.
bool sendOperator(Object& value, const Selector& selector, Object* argument);
bool isKeyPath(const String& key);
// The operator as the text syntax writes it ("IN" for containedIn:, else the selector's name).
Ref<String> operatorText(const Selector& selector);
// A value as the text syntax writes it: texts in single quotes, other values by description.
Ref<String> valueText(const Object* value);
// A meta-object attribute name, or a key path that contains "class.".
bool isTXObjectKey(const String& key);

} // namespace qualifier_detail
