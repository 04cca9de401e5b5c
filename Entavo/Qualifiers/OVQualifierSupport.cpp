/*
 * Gives the qualifier classes their common operator selectors, reads and compares values, and
 * writes operators and values back as syntax text. Each selector is a function-local static, built
 * on first use and shared afterwards. A null object is turned into nil on reading, so that
 * comparisons meet one form of "no value".
 */
#include "Entavo/Qualifiers/OVQualifierSupport.h"

#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

namespace qualifier_detail {

const Selector& isEqualToSelector()
{
    static const Selector selector("isEqualTo:");
    return selector;
}

const Selector& isNotEqualToSelector()
{
    static const Selector selector("isNotEqualTo:");
    return selector;
}

const Selector& containedInSelector()
{
    static const Selector selector("containedIn:");
    return selector;
}

const Selector& isLikeSelector()
{
    static const Selector selector("isLike:");
    return selector;
}

Ref<Object> valueOf(Object* object, const String& key)
{
    if (!object)
        return nullptr;
    // A stored null arrives as the null object; it is nil here, as NULL is in SQL.
    return nilForNull(object->valueForKeyPath(key));
}

// The operator is sent as a message, so the value's own class decides the comparison. An answer
// that is no Number, nil included, counts as NO.
bool sendOperator(Object& value, const Selector& selector, Object* argument)
{
    Ref<Object> answer = value.perform(selector, {Ref<Object>(argument)});
    auto* result = dynamic_cast<Number*>(answer.get());
    return result && result->boolValue();
}

bool isKeyPath(const String& key)
{
    return key.characters().find(u'.') != std::u16string::npos;
}

Ref<String> operatorText(const Selector& selector)
{
    // Has to be asked first, because stringForOperatorSelector knows no text for containedIn: and
    // the raw selector name would be written.
    if (selector == containedInSelector())
        return "IN"_s;
    if (Ref<String> text = OVQualifier::stringForOperatorSelector(selector))
        return text;
    return String::withUTF8(selector.name());
}

Ref<String> valueText(const Object* value)
{
    if (auto* text = dynamic_cast<const String*>(value)) {
        // An apostrophe switches to double quotes, so it's is written as "it's" and the inner mark
        // cannot be taken for the closing quote.
        bool hasApostrophe = text->characters().find(u'\'') != std::u16string::npos;
        return String::format(hasApostrophe ? "\"%@\"" : "'%@'", text);
    }
    return descriptionOf(value);
}

} // namespace qualifier_detail
