#include "Entavo/Objects/OVObject.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Images/ImageConversion.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Entavo/Relationships/OVRemoteObjectCarrier.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <optional>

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

// "head.rest": the rest of the path asked of the head's value; nil for a nil or null head.
Ref<Object> valueAtKeyPath(OVObject& object, const String& keyPath)
{
    const size_t dot = keyPath.characters().find(u'.');
    auto head = object.valueForKey(*keyPath.substringToIndex(dot));
    if (!head || Null::isNull(head.get()))
        return nullptr;
    return head->valueForKey(*keyPath.substringFromIndex(dot + 1));
}

// The value of the key without the suffix, turned into text by one of the text suffixes; nullopt
// when the key carries none of them.
std::optional<Ref<Object>> valueWithTextSuffix(OVObject& object, const String& key)
{
    using Conversion = Ref<Object> (*)(Object* value);
    static const std::pair<Ref<String>, Conversion> suffixes[] = {
        {"@translated"_s, [](Object* value) -> Ref<Object> {
             return value ? SRInfoCenter::infoCenter().translationForKey(textOf(value).get()) : nullptr;
         }},
        {"@itimizedLaTeX"_s, [](Object* value) -> Ref<Object> { return value ? itemizedLaTeX(*textOf(value)) : nullptr; }},
        {"@linebrokenLaTeX"_s, [](Object* value) -> Ref<Object> { return value ? lineBrokenLaTeX(*textOf(value)) : nullptr; }},
    };
    for (const auto& [suffix, convert] : suffixes) {
        if (!key.hasSuffix(*suffix))
            continue;
        auto value = object.valueForKey(*key.substringToIndex(key.length() - suffix->length()));
        return convert(value.get());
    }
    return std::nullopt;
}

Ref<Object> attributeValue(OVObject& object, OVAttribute& attribute, const String& key)
{
    Ref<Object> value;
    if (attribute.isConcrete()) {
        value = Ref<Object>(object.valueDic().objectForKey(key));
    } else if (attribute.hasOperands()) {
        if (object.validateUncachedDerivedAttributeNamed(key)) {
            object.willChangeProperty(&key);
            if (auto* context = object.editingContext())
                context->registerUpdateOfNonCachedDerivedProperty(key, object);
            object.didChangeProperty(&key);
        }
        value = Ref<Object>(object.rawValueDic().objectForKey(key));
    } else {
        value = object.calculatedValueForKey(key);
    }
    value = nilForNull(value);

    if (auto* context = object.editingContext()) {
        auto imported = context->importValue(value.get(), attribute, object);
        if (imported.get() != value.get()) {
            if (imported)
                object.rawValueDic().setObjectForKey(imported.get(), key);
            else
                object.rawValueDic().removeObjectForKey(key);
            return nilForNull(imported);
        }
    }
    if (attribute.isRemoteBlobType()) {
        if (auto* ident = as<String>(value.get())) {
            object.setBlobIdent(ident, key);
            return nullptr;
        }
    }
    return value;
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
    static const Selector rolesSelector("roles");
    static const Selector roleSelector("role:");
    if (!metaClass || !metaClass->row().respondsToSelector(rolesSelector) || !object.respondsToSelector(roleSelector))
        return names->componentsJoinedByString(*", "_s);
    static const Ref<Array> byClassId = Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"txclassId"_s, true)});
    auto roles = as<Array>(metaClass->row().perform(rolesSelector));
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
    if (requestedKey.isEqualToASCII("rolesString"))
        return rolesString(*this);
    const Key::Kind kind = Key::kindOf(requestedKey);
    if (kind == Key::Kind::Path)
        return valueAtKeyPath(*this, requestedKey);

    const String* key = &requestedKey;
    Ref<String> keyWithoutFormat;
    FBFormatter* formatter = nullptr;
    if (kind == Key::Kind::Special) {
        if (auto converted = valueWithTextSuffix(*this, requestedKey))
            return *converted;
        formatter = FBFormatter::formatterForKey(requestedKey, &keyWithoutFormat);
        if (formatter)
            key = keyWithoutFormat.get();
    }
    auto formatted = [formatter](Ref<Object> value) -> Ref<Object> {
        return formatter ? formatter->stringForObjectValue(value.get()) : value;
    };

    if (assumeDic_) {
        if (auto* assumed = assumeDic_->objectForKey(*key))
            return formatted(nilForNull(Ref<Object>(assumed)));
    }
    if (!key || key->length() == 0)
        return nullptr;

    if (auto attribute = entity_ ? entity_->findAttributeNamed(*key) : nullptr)
        return formatted(attributeValue(*this, *attribute, *key));

    if (auto* carrier = relationCarrierForKey(*key, !isInsertedObject_))
        return carrier->value();

    if (const Method* accessor = objectClass().keyAccessor(*key))
        return formatted(accessor->invoke(*this, {}));

    static const Ref<String> customLogicPrefix = "customLogicValue_"_s;
    if (key->hasPrefix(*customLogicPrefix)) {
        auto* custom = customInstance();
        if (!custom || !custom->implementsCustomLogicValues())
            return formatted(nullptr);
        return formatted(custom->customLogicValueForKey(*key->substringFromIndex(customLogicPrefix->length()), *this));
    }

    if (auto* carrier = remoteObjectCarrierForKey(*key))
        return carrier->remoteObject();

    if (auto history = historyValueForKey(*this, *key))
        return formatted(*history);

    return formatted(iVarObjectForKey(*key));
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
    return snapshotDic_ ? Ref<Object>(snapshotDic_->objectForKey(key)) : nullptr;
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
    if (remoteObjectCarrierDic_) {
        if (auto* carrier = as<OVRemoteObjectCarrier>(remoteObjectCarrierDic_->objectForKey(key)))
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
    if (!remoteObjectCarrierDic_)
        remoteObjectCarrierDic_ = MutableDictionary::dictionary();
    remoteObjectCarrierDic_->setObjectForKey(carrier.get(), key);
    return carrier.get();
}

void OVObject::assumeValue(Object* value, const String* property)
{
    if (!property)
        return;
    if (!assumeDic_)
        assumeDic_ = MutableDictionary::dictionary();
    assumeDic_->setObjectForKey(value ? value : Null::null(), *property);
}

void OVObject::discardAssumptionForProperty(const String& property)
{
    if (assumeDic_)
        assumeDic_->removeObjectForKey(property);
}

void OVObject::setBlobIdent(const String* ident, const String& key)
{
    auto identKey = key.stringByAppendingString(*"_blobIdent"_s);
    if (ident)
        valueDic_->setObjectForKey(const_cast<String*>(ident), *identKey);
    else
        valueDic_->removeObjectForKey(*identKey);
}

Ref<String> OVObject::blobIdentForKey(const String& key)
{
    if (auto* ident = as<String>(valueDic_->objectForKey(*key.stringByAppendingString(*"_blobIdent"_s))))
        return Ref<String>(ident);
    return Ref<String>(as<String>(valueDic_->objectForKey(key)));
}
