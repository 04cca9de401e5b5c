/*
 * Turns stored code into attributed text for display and back into its stored form. Reading takes
 * the pieces from forEachCodeXMLPiece in order and attaches a new TXCodeKey to each name; writing
 * walks the attribute runs and puts the key's ID representation in place of the run's characters.
 * What is shown for a property therefore has no influence on what is stored for it.
 */
#include "Entavo/CodeGeneration/TXCodeAttributedText.h"

#include "Entavo/CodeGeneration/TXCodeText.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/MutableAttributedString.h"

DEFINE_CLASS(TXCodeKey, Object, );

Ref<String> TXCodeKey::description() const
{
    // An empty text replaces a missing representation, so callers can format the result without a
    // nil check.
    return idRepresentation_ ? idRepresentation_ : String::string();
}

Ref<MutableAttributedString> attributedCodeTextWithCodeXMLRepresentation(const String& stored, OVEditingContext* context)
{
    auto text = make<MutableAttributedString>();
    const Ref<String> keyName = String::withUTF8(SRCodeTextViewKeyAttributeName);
    forEachCodeXMLPiece(
        stored, [&](const String& piece) { text->appendAttributedString(*make<AttributedString>(Ref<String>(const_cast<String*>(&piece)), nullptr)); },
        [&](const String& representation) {
            Ref<String> copy = as<String>(representation.copy());
            Ref<String> name = context ? TXClass::stringForIDRepresentation(*copy, *context) : nullptr;
            // An empty name would add no characters, and codeXMLRepresentation would then find no
            // run from which to write the marker.
            if (!name || name->length() == 0)
                name = copy;
            auto attributes = Dictionary::withEntries({{keyName, make<TXCodeKey>(copy)}});
            text->appendAttributedString(*make<AttributedString>(name, attributes.get()));
        });
    return text;
}

Ref<String> codeXMLRepresentation(const AttributedString& text)
{
    const Ref<String> keyName = String::withUTF8(SRCodeTextViewKeyAttributeName);
    const Ref<String> characters = text.string();
    auto stored = MutableString::string();
    for (size_t index = 0; index < text.length();) {
        Range run;
        Object* key = text.attributeAtIndex(*keyName, index, &run);
        size_t end = std::min(run.end(), text.length());
        // Other attributes (colours) may split one key's run.
        while (key && end < text.length() && text.attributeAtIndex(*keyName, end, &run) == key)
            end = std::min(run.end(), text.length());
        if (!key) {
            stored->appendString(*characters->substringWithRange(Range {index, end - index}));
        } else {
            auto* codeKey = as<TXCodeKey>(key);
            Ref<String> representation = codeKey ? codeKey->description() : descriptionOf(key);
            stored->appendString(*String::format("<propkey>%@</propkey>", representation.get()));
        }
        // Moving on by at least one character keeps the loop from standing still if a run is
        // reported as empty.
        index = std::max(end, index + 1);
    }
    return stored;
}
