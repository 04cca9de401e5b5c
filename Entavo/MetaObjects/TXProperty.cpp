/*
 * Derives from a property's stored row what its users need: column and key names, tests on its
 * kind, an order and qualifiers for fetching properties. Many answers rest on two lookups, the
 * category's kind and the owning class. Column and caching are read from the same-named property
 * furthest up the class chain, so an override shares them with what it overrides. The change hooks
 * first judge an edit, and afterwards carry its effect to the owning class. No result is kept in
 * the object, so the answers follow the current values.
 */
#include "Entavo/MetaObjects/TXProperty.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <limits>

// These keys make the computed answers readable by name like stored values.
// "duplicationRuleString" is not among them; ownValueForKey answers that one.
DEFINE_CLASS(TXProperty, TXBase,
    c.keyAccessor("columnName", &TXProperty::columnName);
    c.keyAccessor("attributeName", &TXProperty::attributeName);
    c.keyAccessor("backToAttributeName", &TXProperty::backToAttributeName);
    c.keyAccessor("relationshipName", &TXProperty::relationshipName);
    c.keyAccessor("backToRelationshipName", &TXProperty::backToRelationshipName);
    c.keyAccessor("shortDescription", &TXProperty::shortDescription);
    c.keyAccessor("isOneToManyRelationship", &TXProperty::isOneToManyRelationship);
    c.keyAccessor("isDerived", &TXProperty::isDerived);
    c.keyAccessor("isCached", &TXProperty::isCached);
    c.keyAccessor("isConcrete", &TXProperty::isConcrete);
    c.keyAccessor("shouldBeDuplicated", &TXProperty::shouldBeDuplicated););

namespace {

bool kindIsOneOf(int kind, std::initializer_list<int> kinds)
{
    for (int candidate : kinds) {
        if (kind == candidate)
            return true;
    }
    return false;
}

// Modules without a "txmoduleId" are skipped, so the list of the qualifier can be shorter than the
// array given, or empty.
Ref<OVQualifier> inModules(const Array& modules)
{
    auto ids = MutableArray::array();
    for (const auto& module : modules) {
        if (auto id = module->valueForKey("txmoduleId"_key))
            ids->addObject(id.get());
    }
    return OVInQualifier::qualifierWithKey(*"backToTXModulepropertiesId"_s, ids);
}

// Both variants share one list of kinds, so the derived and the non-derived qualifier cannot drift
// apart. isDerived names the same two kinds for a single row and has to change with this list.
Ref<OVQualifier> derivedKinds(bool derived)
{
    auto kinds = Array::withObjects({Number::numberWithInt(TXCategory::DerivedProperty), Number::numberWithInt(TXCategory::DerivedArray)});
    if (derived)
        return OVInQualifier::qualifierWithKey(*"category.kind"_s, kinds);
    return OVNotInQualifier::qualifierWithKey(*"category.kind"_s, kinds);
}

// The first qualifier must exist, while a missing second one means no further restriction and
// gives the first back unwrapped.
Ref<OVQualifier> bothOf(Ref<OVQualifier> first, Ref<OVQualifier> second)
{
    if (!second)
        return first;
    return OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({std::move(first), std::move(second)}));
}

} // namespace

Ref<String> TXProperty::name() const { return text("name"_key); }

// The -1 lets callers compare plain integers without testing for a missing category first.
int TXProperty::kind() const
{
    auto number = as<Number>(value("category.kind"_key));
    return number ? number->intValue() : -1;
}

TXClass* TXProperty::owningClass() const { return as<TXClass>(value("backTo_TXClass_properties"_key).get()); }

// The key comes from the root, so overrides map to the same column: if the root has primary key 42
// and an override in a subclass has 97, both answer "A42".
Ref<String> TXProperty::columnName() const { return String::format("A%@", rootProperty().value("txpropertyId"_key).get()); }

// Only the branch without "_" changes the case: "Address" gives "addressId", but "Main_Address"
// gives "MainAddressId". Code that builds such keys elsewhere must keep this difference.
Ref<String> TXProperty::attributeName() const
{
    if (isOneToManyRelationship())
        return nullptr;
    auto propertyName = name();
    if (!propertyName)
        return nullptr;
    if (propertyName->rangeOfString(*"_"_s).length > 0)
        return String::format("%@Id", propertyName->stringByReplacingOccurrencesOfString(*"_"_s, *""_s).get());
    return String::format("%@Id", propertyName->lowercaseString().get());
}

// The name goes in as it is, neither lower-cased nor stripped of "_": "Address" of class "Person"
// gives "backToPersonAddressId".
Ref<String> TXProperty::backToAttributeName() const
{
    if (!isOneToManyRelationship())
        return nullptr;
    auto* owner = owningClass();
    return String::format("backTo%@%@Id", owner ? owner->name().get() : nullptr, name().get());
}

bool TXProperty::isOneToManyRelationship() const
{
    using enum TXCategory::Kind;
    return kindIsOneOf(kind(), {AttributesWithBack, ReferencesWithBack, AttachmentsWithBack, PossessionsWithBack});
}

bool TXProperty::isDerived() const { return kindIsOneOf(kind(), {TXCategory::DerivedProperty, TXCategory::DerivedArray}); }

// The flag is read from the root, so a "cached" value on an override has no effect.
bool TXProperty::isCached() const { return rootProperty().integer("cached"_key) != 0; }

bool TXProperty::shouldBeDuplicated() const
{
    return kindIsOneOf(kind(), {TXCategory::Attribute, TXCategory::AttributesWithBack, TXCategory::PossessionsWithBack});
}

// A derived property counts as stored once its root is cached; one that is not derived counts
// whatever its flag says.
bool TXProperty::isConcrete() const { return isCached() || !isDerived(); }

Ref<String> TXProperty::relationshipName() const
{
    if (kind() == TXCategory::History)
        return String::format("%@History", name().get());
    return name();
}

Ref<String> TXProperty::backToRelationshipName() const
{
    auto* owner = owningClass();
    return String::format("backTo_%@_%@", owner ? owner->name().get() : nullptr, name().get());
}

Ref<String> TXProperty::shortDescription() const
{
    auto* owner = owningClass();
    return String::format("%@::%@", owner ? owner->name().get() : nullptr, name().get());
}

// The stored number is turned into a word; a missing rule and a number outside 0 to 2, such as 3,
// both end as nil.
Ref<String> TXProperty::duplicationRuleString() const
{
    auto rule = as<Number>(value("duplicationRule"_key));
    if (!rule)
        return nullptr;
    switch (rule->intValue()) {
    case 0:
        return "Duplicate"_s;
    case 1:
        return "Reference"_s;
    case 2:
        return "Nullify"_s;
    default:
        return nullptr;
    }
}

// Climbs the whole parent chain and does not stop at the first match, since a class in between may
// lack the property. With C below B below A, and the name present in C and A only, the property of
// C still finds that of A. Without an owner or a name there is nothing to search by, and the
// property is its own root.
TXProperty& TXProperty::rootProperty() const
{
    // The result is a mutable reference even though the method is const, hence the cast.
    auto* self = const_cast<TXProperty*>(this);
    auto* owner = owningClass();
    auto propertyName = name();
    if (!owner || !propertyName)
        return *self;
    TXProperty* root = self;
    for (TXClass* ancestor = owner->parentClass(); ancestor; ancestor = ancestor->parentClass()) {
        TXProperty* own = nullptr;
        // The array is held in a variable of the loop, so it stays alive while its elements are
        // visited. Should a class list the name twice, the later row wins.
        for (const Ref<Array> list = ancestor->rows("properties"_key); const auto& element : *list) {
            auto* candidate = as<TXProperty>(element.get());
            if (candidate && ::isEqual(candidate->name().get(), propertyName.get()))
                own = candidate;
        }
        if (own)
            root = own;
    }
    // Each further match replaced the one before, so this is the most distant one.
    return *root;
}

// Yields at most one property for each class visited; classes without the name add nothing.
Ref<Array> TXProperty::equallyNamedProperties() const
{
    auto found = MutableArray::array();
    auto* owner = owningClass();
    auto propertyName = name();
    if (!owner || !propertyName)
        return Array::withObjects({Ref<Object>(const_cast<TXProperty*>(this))});
    auto classes = MutableArray::array();
    // The owning class comes in with its subclasses (true) and is left out of the superclasses
    // (false), so it is not visited twice.
    classes->addObjectsFromArray(*owner->subclassesIncludingSelf(true));
    classes->addObjectsFromArray(*owner->superclassesIncludingSelf(false));
    for (const auto& element : *classes) {
        Ref<Object> own;
        // The cast is unchecked and relies on both class lists holding TXClass rows only.
        for (const Ref<Array> properties = static_cast<TXClass*>(element.get())->rows("properties"_key); const auto& candidate : *properties) {
            if (::isEqual(candidate->valueForKey("name"_key).get(), propertyName.get()))
                own = candidate;
        }
        if (own)
            found->addObject(own.get());
    }
    return found;
}

namespace {

// Compares instead of subtracting, because a missing key is passed as the smallest long long, and
// a difference with it could overflow.
ComparisonResult compareNumbers(long long left, long long right)
{
    if (left == right)
        return ComparisonResult::Same;
    return left < right ? ComparisonResult::Ascending : ComparisonResult::Descending;
}

// Logs the class name and primary key, which help to find a row that has no name to show.
void logUnnamedProperty(const TXProperty& property)
{
    auto* owner = property.owningClass();
    SRLog("Warning: property without name in %@ txpropertyId %@", owner ? owner->name().get() : nullptr, property.value("txpropertyId"_key).get());
}

} // namespace

// Every step compares a value each property has (a missing one orders first), so the order is a
// strict weak one whatever is missing: a sort may rely on it.
ComparisonResult TXProperty::compare(const TXProperty& other) const
{
    auto ownName = name();
    auto otherName = other.name();
    if (!ownName)
        logUnnamedProperty(*this);
    if (!otherName)
        logUnnamedProperty(other);
    // With one name missing, that side orders first. With both missing, neither branch returns and
    // the level and key decide, just as for two equal names.
    if (!ownName || !otherName) {
        if (ownName || otherName)
            return ownName ? ComparisonResult::Descending : ComparisonResult::Ascending;
    } else if (auto byName = ownName->compare(*otherName); byName != ComparisonResult::Same) {
        return byName;
    }
    // An inherited property comes before its overrides: a subclass is one level further down.
    auto levelOf = [](const TXProperty& property) { return property.owningClass() ? property.owningClass()->level() : -1; };
    // For equal names on levels 1 and 2, the property of the class on level 1 comes first; a
    // property without a class counts as level -1.
    if (auto byLevel = compareNumbers(levelOf(*this), levelOf(other)); byLevel != ComparisonResult::Same)
        return byLevel;
    // The smallest possible number stands for a missing key, so such a row orders before rows with
    // larger keys.
    auto idOf = [](const TXProperty& property) {
        auto id = as<Number>(property.value("txpropertyId"_key));
        return id ? id->longLongValue() : std::numeric_limits<long long>::min();
    };
    return compareNumbers(idOf(*this), idOf(other));
}

// The test on derived properties comes first, so even a user who may update the module cannot
// change their duplication rule. A property without a module is not restricted by the second test.
bool TXProperty::shouldChangeMetaProperty(const String& key)
{
    if (key.isEqualToString(&"duplicationRule"_key) && isDerived())
        return false;
    auto* module = as<TXModule>(this->module().get());
    return !module || module->isUpdateableByCurrentUser();
}

// Only a move from one module to another is judged: the first assignment, the clearing of the
// module and changes of other keys pass.
bool TXProperty::shouldChangeMetaPropertyToValue(const String& key, Object* newValue)
{
    auto* newModule = as<TXModule>(newValue);
    if (!key.isEqualToString(&"backTo_TXModule_properties"_key) || !newModule || !module())
        return true;
    auto* owner = owningClass();
    auto* classModule = owner ? owner->module() : nullptr;
    auto newId = newModule->value("txmoduleId"_key);
    // A class without a module, or a new module without an ID, refuses the move, as there is
    // nothing to check it against.
    return classModule && newId && classModule->submoduleIdsIncludingSelf(true)->containsObject(newId.get());
}

// A new name or class alters which properties match each other, so the notice about property rows
// goes out before the early return and is sent during an import too.
void TXProperty::didChangeMetaProperty(const String& key)
{
    if (key.isEqualToString(&"name"_key) || key.isEqualToString(&"backTo_TXClass_properties"_key))
        postPropertyRowsDidChange();
    auto* context = editingContext();
    // An import must not replace the dates it brings with the current time, and a change of the
    // property's own "modified" does not count as a change of the class.
    if (key.isEqualToString(&"modified"_key) || (context && context->importingXML()))
        return;
    if (auto* owner = owningClass())
        owner->takeValueForKey(Date::date().get(), &"modified"_key);
}

// Cleans up instead of refusing: the result is nil in either case, so this step does not stop a
// save.
std::shared_ptr<Exception> TXProperty::validateMetaForSave()
{
    if (isDerived())
        return nullptr;
    // The loop walks a copy, because removing a link changes the relationship the rows came from.
    auto operands = MutableArray::array();
    operands->addObjectsFromArray(*rows("txproperty_operands"_key));
    for (const auto& operand : *operands)
        removeObjectFromBothSidesOfRelationshipWithKey(as<OVObject>(operand.get()), "txproperty_operands"_key, false, false, false);
    return nullptr;
}

// Finds the types whose "classId" is the class of the present type. Fewer than two leave no
// ambiguity, and the property keeps its type; otherwise it gets the one the class itself names
// under "type".
void TXProperty::fixType()
{
    auto* context = editingContext();
    auto type = as<OVObject>(value("type"_key));
    auto typeClass = type ? as<OVObject>(nilForNull(type->valueForKey("class"_key))) : nullptr;
    if (!context || !typeClass)
        return;
    auto entityName = "TXType"_s;
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(entityName.get(),
        OVKeyValueQualifier::qualifierWithKey(*"classId"_s, Selector("isEqualTo:"), typeClass->primaryKey()), nullptr);
    auto types = context->objectsInContextWithFetchSpecification(*specification);
    if (!types || types->count() < 2)
        return;
    // The types found share one class, so the last of them serves as well as another to reach it.
    auto lastClass = as<OVObject>(nilForNull(types->lastObject()->valueForKey("class"_key)));
    auto goodType = lastClass ? as<OVObject>(nilForNull(lastClass->valueForKey("type"_key))) : nullptr;
    if (!goodType) {
        SRLog("Attention: Found no theGoodType for %@", type->valueForKey("name"_key).get());
        return;
    }
    takeValueForKey(goodType.get(), &"type"_key);
}

Ref<OVObject> TXProperty::propertyForPropertyIdentification(const String& identification, OVEditingContext& context)
{
    return context.objectForEntityName(*"TXProperty"_s, *"identification"_s, const_cast<String*>(&identification), true);
}

Ref<OVObject> TXProperty::propertyForPropertyId(Object* primaryKey, OVEditingContext& context)
{
    return context.objectWithPrimaryKey(primaryKey, *"TXProperty"_s);
}

Ref<OVQualifier> TXProperty::stringRepresentationQualifierForModule(OVObject* module)
{
    auto flagged = OVKeyValueQualifier::qualifierWithKey(*"isStringRepresentationProperty"_s, Selector("isEqualTo:"),
        Number::numberWithInt(1));
    return bothOf(flagged, module ? inModules(*Array::withObjects({Ref<Object>(module)})) : nullptr);
}

Ref<OVQualifier> TXProperty::derivedQualifierForModule(OVObject* module)
{
    // The temporary array lives until the end of the whole return expression, so the raw pointer
    // stays valid during the call.
    return derivedQualifierForModules(module ? Array::withObjects({Ref<Object>(module)}).get() : nullptr);
}

// A nil array and an empty one differ: nil leaves out the module condition, while an empty array
// still adds one, with no IDs in it.
Ref<OVQualifier> TXProperty::derivedQualifierForModules(const Array* modules)
{
    return bothOf(derivedKinds(true), modules ? inModules(*modules) : nullptr);
}

Ref<OVQualifier> TXProperty::nonDerivedQualifierForModule(OVObject* module)
{
    return bothOf(derivedKinds(false), module ? inModules(*Array::withObjects({Ref<Object>(module)})) : nullptr);
}

// The two code attributes are normalized before TXBase makes its own correction, so that one
// already sees nil for a blank text.
Ref<Object> TXProperty::correctedValueForAttribute(const OVAttribute& attribute, Object* value) const
{
    auto name = attribute.name();
    if (name && (name->isEqualToString(&"shouldChangeCode"_key) || name->isEqualToString(&"shouldChangeToValueCode"_key)))
        return TXBase::correctedValueForAttribute(attribute, codeTextToStore(value).get());
    return TXBase::correctedValueForAttribute(attribute, value);
}

Ref<Object> TXProperty::ownValueForKey(const String& key)
{
    if (key.isEqualToString(&"duplicationRuleString"_key))
        return duplicationRuleString();
    return TXBase::ownValueForKey(key);
}
