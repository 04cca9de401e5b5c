#include "Entavo/Objects/OVObject.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Images/ImageConversion.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVKeyForm.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Entavo/Relationships/OVRemoteObjectCarrier.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <optional>
#include <string_view>
#include <vector>

namespace {

const char16_t Bullet = u'\u2022';
const char16_t NoBreakSpace = u'\u00A0';

Ref<String> textOf(Object* value)
{
    if (auto* text = as<String>(value))
        return Ref<String>(text);
    return descriptionOf(value);
}

Ref<String> withoutLeadingCharacter(Ref<String> line, char16_t character)
{
    if (line->length() > 0 && line->characterAtIndex(0) == character)
        return line->substringFromIndex(1);
    return line;
}

Ref<Array> linesOf(const String& text)
{
    return text.componentsSeparatedByString(*"\n"_s);
}

Ref<String> itemizedLaTeX(const String& text)
{
    auto lines = linesOf(text);
    if (lines->count() < 2)
        return latexRepresentation(text);
    auto result = MutableString::withUTF8("\\begin{itemize}");
    for (const auto& element : *lines) {
        auto line = withoutLeadingCharacter(textOf(element.get()), Bullet);
        line = withoutLeadingCharacter(line, NoBreakSpace);
        if (line->length() > 0)
            result->appendFormat(" \\item %@", latexRepresentation(*line));
    }
    result->appendUTF8(" \\end{itemize}");
    return result;
}

Ref<String> lineBrokenLaTeX(const String& text)
{
    auto lines = linesOf(text);
    if (lines->count() < 2)
        return latexRepresentation(text);
    auto result = MutableString::string();
    for (const auto& element : *lines)
        result->appendFormat("%@ \\\\ ", latexRepresentation(*textOf(element.get())));
    return result;
}

Ref<Object> convertedToText(OVKeyForm::TextSuffix textSuffix, Object* value)
{
    if (!value)
        return nullptr;
    switch (textSuffix) {
    case OVKeyForm::TextSuffix::Translated:
        return SRInfoCenter::infoCenter().translationForKey(textOf(value).get());
    case OVKeyForm::TextSuffix::ItemizedLaTeX:
        return itemizedLaTeX(*textOf(value));
    case OVKeyForm::TextSuffix::LineBrokenLaTeX:
        return lineBrokenLaTeX(*textOf(value));
    case OVKeyForm::TextSuffix::None:
        break;
    }
    return Ref<Object>(value);
}

// A value assumed for an object's key while a proposed change is checked (nil assumed counts).
// Few are in force at a time, so they live in one list rather than in every object.
struct Assumption {
    const OVObject* object;
    Ref<String> key;
    Ref<Object> value;
};

std::vector<Assumption>& assumptions()
{
    static auto* list = new std::vector<Assumption>;
    return *list;
}

Assumption* assumptionFor(const OVObject& object, const String& key)
{
    for (Assumption& assumed : assumptions()) {
        if (assumed.object == &object && (assumed.key.get() == &key || assumed.key->isEqual(&key)))
            return &assumed;
    }
    return nullptr;
}

std::optional<Ref<Object>> historyValueForKey(OVObject& object, const String& key)
{
    static const Selector valueAtTime("valueForKey:atTime:");
    auto* entity = object.entity();
    if (!entity || !object.respondsToSelector(valueAtTime))
        return std::nullopt;
    if (!entity->findRelationshipNamed(*key.stringByAppendingString(*"History"_s)))
        return std::nullopt;
    return object.perform(valueAtTime, {String::withCharacters(key.characters()), Date::date()});
}

// The translated names of the meta class's roles (by "txclassId") that the object has taken on.
Ref<String> rolesString(OVObject& object)
{
    auto names = MutableArray::array();
    auto* metaClass = object.txclass();
    static const Selector roleSelector("role:");
    auto roles = metaClass ? metaClass->roles() : nullptr;
    if (!roles || !object.respondsToSelector(roleSelector))
        return names->componentsJoinedByString(*", "_s);
    static const Ref<Array> byClassId = Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"txclassId"_s, true)});
    auto sortedRoles = roles ? sortedArrayUsingSortOrderings(*roles, byClassId.get()) : Array::array();
    for (const auto& role : *sortedRoles) {
        auto name = role->valueForKey("name"_key);
        if (name && object.perform(roleSelector, {name}))
            names->addObject(SRInfoCenter::infoCenter().translationForKey(textOf(name.get()).get()).get());
    }
    return names->componentsJoinedByString(*", "_s);
}

} // namespace

Ref<Object> OVObject::ownValueForKey(const String& requestedKey)
{
    if (Object* stored = storedValueOfLastResolvedKey(requestedKey))
        return Null::isNull(stored) ? nullptr : Ref<Object>(stored);
    if (Key::kindOf(requestedKey) == Key::Kind::Plain) {
        // The length first: the comparison is a call into another library, made on every read.
        constexpr std::string_view rolesStringKey = "rolesString";
        if (requestedKey.length() == rolesStringKey.size() && requestedKey.isEqualToASCII(rolesStringKey))
            return rolesString(*this);
        return valueForPlainKey(requestedKey, nullptr);
    }
    OVKeyForm madeForText;
    const OVKeyForm& form = OVKeyForm::of(requestedKey, madeForText);
    switch (form.kind) {
    case OVKeyForm::Kind::Path: {
        // "head.rest": the rest of the path asked of the head's value; nil for a nil or null head.
        Ref<Object> head;
        if (Object* cached = nullptr; cachedRelationshipValue(*form.base, cached))
            head = Ref<Object>(cached);
        else
            head = valueForKey(*form.base);
        if (!head || Null::isNull(head.get()))
            return nullptr;
        return head->valueForKey(*form.rest);
    }
    case OVKeyForm::Kind::TextSuffix:
        return convertedToText(form.textSuffix, valueForKey(*form.base).get());
    case OVKeyForm::Kind::Formatted:
        return valueForPlainKey(*form.base, form.formatter.get());
    case OVKeyForm::Kind::Plain:
        break;
    }
    return valueForPlainKey(requestedKey, nullptr);
}

// The read of one key over many objects: when the key is the one the entity resolved last and
// names a stored attribute that nothing earlier in the resolution order answers for (a plain key,
// no assumption in force, no large value to import, no remote blob), the row's value; nullptr
// sends the read the whole way.
Object* OVObject::storedValueOfLastResolvedKey(const String& key)
{
    const OVKeyResolution* resolution = entity_ ? entity_->lastResolutionOf(key) : nullptr;
    constexpr uint8_t checkedTraits = OVKeyResolution::Concrete | OVKeyResolution::LargeValue | OVKeyResolution::RemoteBlob;
    if (!resolution || !resolution->attribute || (resolution->traits & checkedTraits) != OVKeyResolution::Concrete)
        return nullptr;
    // The entity remembers interned keys only, so the key's form needs no look at its text.
    if (static_cast<const Key&>(key).kind() != Key::Kind::Plain || &key == &"rolesString"_key || !assumptions().empty())
        return nullptr;
    // Loading resolves other keys: the slot is taken first.
    const uint32_t slot = resolution->valueSlot;
    loadRowIfInvalid(false);
    return rowValue(slot);
}

// What valueForKey answers for a relationship whose carrier is filled and cached, read from the
// carrier without the whole resolution order: a plain object, no assumption in force, a plain key
// that names no attribute. false where only valueForKey knows.
bool OVObject::cachedRelationshipValue(const String& key, Object*& value)
{
    if (&objectClass() != &staticClass() || objectClass().keyValueCodingReplaced() || isObjectProxy_ || !entity_
        || Key::kindOf(key) != Key::Kind::Plain || &key == &"rolesString"_key || !assumptions().empty())
        return false;
    const OVKeyResolution& resolution = resolutionForKey(key);
    if (resolution.attribute || !resolution.relationship)
        return false;
    const OVRelationCarrier* carrier = carrierInSlot(resolution.carrierSlot);
    if (!carrier || !carrier->isValid() || carrier->shouldNotBeCached())
        return false;
    value = carrier->value().get();
    return true;
}

bool OVObject::readStoredValue(const OVKeyResolution& resolution, const Key& key, Object*& value)
{
    constexpr uint8_t checkedTraits = OVKeyResolution::Concrete | OVKeyResolution::LargeValue | OVKeyResolution::RemoteBlob;
    // Subclasses and category replacements may answer keys themselves; a proxy's empty row asks
    // the object behind it.
    if (&objectClass() != &staticClass() || objectClass().keyValueCodingReplaced() || isObjectProxy_ || !resolution.attribute
        || (resolution.traits & checkedTraits) != OVKeyResolution::Concrete || key.kind() != Key::Kind::Plain || &key == &"rolesString"_key
        || !assumptions().empty())
        return false;
    loadRowIfInvalid(false);
    value = nilForNull(rowValue(resolution.valueSlot));
    return true;
}

// The resolution order after the key's form: assumed value, attribute, relationship, registered
// key accessor, custom-logic value, remote object, history value, transient value. A formatter
// formats what the steps answer, except relationships and remote objects.
Ref<Object> OVObject::valueForPlainKey(const String& key, FBFormatter* formatter)
{
    auto formatted = [formatter](Ref<Object> value) -> Ref<Object> {
        if (!formatter)
            return value;
        return formatter->stringForObjectValue(value.get());
    };

    if (const Assumption* assumed = assumptionFor(*this, key))
        return formatted(nilForNull(assumed->value));
    if (key.length() == 0)
        return nullptr;

    const OVKeyResolution resolution = resolutionForKey(key);
    if (resolution.attribute)
        return formatted(attributeValue(resolution, key));

    if (auto* carrier = relationCarrierForResolution(resolution, key, !isInsertedObject_))
        return carrier->value();

    if (const Method* accessor = objectClass().keyAccessor(key))
        return formatted(accessor->invoke(*this, {}));

    static const Ref<String> customLogicPrefix = "customLogicValue_"_s;
    if (key.hasPrefix(*customLogicPrefix)) {
        auto* custom = customInstance();
        if (!custom || !custom->implementsCustomLogicValues())
            return formatted(nullptr);
        return formatted(custom->customLogicValueForKey(*key.substringFromIndex(customLogicPrefix->length()), *this));
    }

    if (auto* carrier = remoteObjectCarrierForKey(key))
        return carrier->remoteObject();

    if (auto history = historyValueForKey(*this, key))
        return formatted(*history);

    return formatted(iVarObjectForKey(key));
}

// A stored value from the row (loaded first), a derived one with operands once validated, any
// other derived one from the custom logic; the context may import a large value (rows hold the
// others decoded), and a remote blob's ident moves aside. Borrowed until the one reference the
// answer takes.
Ref<Object> OVObject::attributeValue(const OVKeyResolution& resolution, const String& key)
{
    Ref<Object> calculated;
    Object* value = nullptr;
    if (resolution.has(OVKeyResolution::Concrete)) {
        loadRowIfInvalid(false);
        value = rowValue(resolution.valueSlot);
        if (!value && isObjectProxy_)
            value = valueBehindRow(key);
    } else if (resolution.has(OVKeyResolution::HasOperands)) {
        if (validateUncachedDerivedAttributeNamed(key)) {
            willChangeProperty(&key);
            if (editingContext_)
                editingContext_->registerUpdateOfNonCachedDerivedProperty(key, *this);
            didChangeProperty(&key);
        }
        value = rowValue(resolution.valueSlot);
    } else {
        calculated = calculatedValueForKey(key);
        value = calculated.get();
    }
    if (Null::isNull(value))
        value = nullptr;

    Ref<Object> answer;
    if (editingContext_ && resolution.has(OVKeyResolution::LargeValue)) {
        answer = editingContext_->importValue(value, *resolution.attribute, *this);
        if (answer.get() != value) {
            setRowValue(resolution, answer.get());
            return nilForNull(answer);
        }
    } else {
        answer = Ref<Object>(value);
    }
    if (resolution.has(OVKeyResolution::RemoteBlob)) {
        if (auto* ident = as<String>(answer.get())) {
            setBlobIdent(ident, key);
            return nullptr;
        }
    }
    return answer;
}

Ref<Array> OVObject::valuesForKeys(const Array& keys)
{
    auto values = MutableArray::array();
    for (const auto& key : keys) {
        auto value = valueForKey(*textOf(key.get()));
        if (!value)
            return nullptr;
        values->addObject(value.get());
    }
    return values;
}

Ref<Object> OVObject::calculatedValueForKey(const String& key)
{
    auto* custom = customInstance();
    return custom ? custom->valueForKey(key, *this) : nullptr;
}

Ref<Object> OVObject::proposedValueForKey(const String& key)
{
    if (!isUpdatedObject())
        return valueForKey(key);
    return Ref<Object>(snapshotValueForKey(key));
}

Ref<Data> OVObject::derivedDataForKey(const String& key)
{
    auto at = key.rangeOfString(*"@"_s);
    if (!entity_ || !at.found())
        return nullptr;
    auto resolution = key.substringFromIndex(at.location + 1);
    if (!isValidImageResolution(*resolution))
        return nullptr;
    auto name = key.substringToIndex(at.location);
    auto attribute = entity_->findAttributeNamed(*name);
    if (!attribute || !attribute->isDataType())
        return nullptr;
    auto data = as<Data>(valueForKey(*name));
    return data ? resizeImageToResolution(*data, *resolution) : nullptr;
}

Ref<Object> OVObject::representedObject()
{
    if (auto* metaClass = txclass(); metaClass && metaClass->hasStringRepresentationProperty())
        return Ref<Object>(this);
    if (auto name = entity_ ? entity_->careRelationshipName() : nullptr; name && name->length() > 0)
        return valueForKey(*name);
    return Ref<Object>(this);
}

OVRemoteObjectCarrier* OVObject::remoteObjectCarrierForKey(const String& key)
{
    if (side_ && side_->remoteObjectCarriers) {
        if (auto* carrier = as<OVRemoteObjectCarrier>(side_->remoteObjectCarriers->objectForKey(key)))
            return carrier;
    }
    static const Selector remoteObject("remoteObjectForDatabaseId:entityName:primaryKey:");
    if (!entity_ || !respondsToSelector(remoteObject))
        return nullptr;
    Ref<Object> values[3];
    const char* suffixes[3] = {"DatabaseId", "EntityName", "PrimaryKey"};
    for (int index = 0; index < 3; ++index) {
        auto name = key.stringByAppendingString(*String::withUTF8(suffixes[index]));
        if (!entity_->findAttributeNamed(*name))
            return nullptr;
        values[index] = valueForKey(*name);
    }
    auto carrier = make<OVRemoteObjectCarrier>();
    if (values[0] && values[1] && values[2])
        carrier->setRemoteObject(perform(remoteObject, {values[0], values[1], values[2]}));
    auto& remoteObjectCarriers = sideParts().remoteObjectCarriers;
    if (!remoteObjectCarriers)
        remoteObjectCarriers = MutableDictionary::dictionary();
    remoteObjectCarriers->setObjectForKey(carrier.get(), key);
    return carrier.get();
}

void OVObject::assumeValue(Object* value, const String* property)
{
    if (!property)
        return;
    if (Assumption* assumed = assumptionFor(*this, *property)) {
        assumed->value = value;
        return;
    }
    // A mutable key is copied, as a dictionary would copy it.
    const Ref<Object> key = property->copy();
    assumptions().push_back({this, Ref<String>(static_cast<String*>(key.get())), Ref<Object>(value)});
}

void OVObject::discardAssumptionForProperty(const String& property)
{
    auto& list = assumptions();
    std::erase_if(list, [&](const Assumption& assumed) { return assumed.object == this && assumed.key->isEqual(&property); });
}

void OVObject::forgetAssumptions()
{
    auto& list = assumptions();
    std::erase_if(list, [this](const Assumption& assumed) { return assumed.object == this; });
}

void OVObject::setBlobIdent(const String* ident, const String& key)
{
    setRowValueForKey(const_cast<String*>(ident), *key.stringByAppendingString(*"_blobIdent"_s));
}

Ref<String> OVObject::blobIdentForKey(const String& key)
{
    if (auto* ident = as<String>(rowValueForKey(*key.stringByAppendingString(*"_blobIdent"_s))))
        return Ref<String>(ident);
    return Ref<String>(as<String>(rowValueForKey(key)));
}
