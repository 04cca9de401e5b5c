/*
 * Answers questions about a stored class description by walking its parent, sub-class, property
 * and module relationships through the lookups of TXBase. Upward walks follow parentClass() to the
 * table class, whose id names the table its whole hierarchy shares, and they need a parent chain
 * without cycles. Joins, properties by name and operand prefixes are cached in the row. Changes
 * arrive in didChangeMetaProperty, which announces changed property rows, keeps the type and
 * module in step, and stamps the class and its descendants as modified.
 */
#include "Entavo/MetaObjects/TXClass.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/MetaObjects/TXType.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

// The accessors make these computed values reachable by key, so key paths and sort orderings can
// use them like stored attributes.
DEFINE_CLASS(TXClass, TXBase,
    c.keyAccessor("externalName", &TXClass::externalName);
    c.keyAccessor("entityNameWithModulePrefix", &TXClass::entityNameWithModulePrefix);
    c.keyAccessor("isTableClass", &TXClass::isTableClass);
    c.keyAccessor("isProtocolClass", &TXClass::isProtocolClass);
    c.keyAccessor("level", &TXClass::level);
    c.keyAccessor("stringRepresentation", &TXClass::stringRepresentation);
    c.keyAccessor("protocolRelationshipName", &TXClass::protocolRelationshipName);
    c.keyAccessor("roleAttributeName", &TXClass::roleAttributeName););

namespace {

bool nameIs(const Object* row, const String& name)
{
    return row && ::isEqual(const_cast<Object*>(row)->valueForKey("name"_key).get(), &name);
}

// Every element must be a TXClass, as the cast is unchecked. Classes without an id are skipped, so
// the result can be shorter than the input and positions need not correspond.
Ref<Array> classIdsOf(const Array& classes)
{
    auto ids = MutableArray::array();
    for (const auto& element : classes) {
        if (auto id = static_cast<TXClass*>(element.get())->value("txclassId"_key))
            ids->addObject(id.get());
    }
    return ids;
}

} // namespace

// Hierarchy.

TXClass* TXClass::parentClass() const { return as<TXClass>(value("backTo_TXClass_subClasses"_key).get()); }

TXModule* TXClass::module() const { return as<TXModule>(value("backTo_TXModule_classes"_key).get()); }

// Either sign of a parent is enough: a foreign key whose parent object is not reachable, or a
// linked parent while the key is still unset.
bool TXClass::isTableClass() const { return !value("backToTXClasssubClassesId"_key) && !parentClass(); }

// Climbs until a class has no parent, so a class without one answers itself.
TXClass& TXClass::tableClass() const
{
    const TXClass* top = this;
    while (auto* parent = top->parentClass())
        top = parent;
    return const_cast<TXClass&>(*top);
}

// Counts the ancestors: a table class has level 0, its sub-class 1, and a sub-class of that 2.
int TXClass::level() const
{
    int ancestors = 0;
    for (auto* parent = parentClass(); parent; parent = parent->parentClass())
        ++ancestors;
    return ancestors;
}

bool TXClass::inheritsFrom(const TXClass& other) const
{
    for (auto* parent = parentClass(); parent; parent = parent->parentClass()) {
        // Compares row identity, not names or ids, so both classes must come from the same editing
        // context. The walk starts at the parent: a class does not inherit from itself.
        if (parent == &other)
            return true;
    }
    return false;
}

// The order runs from the nearest class up to the table class. allProperties relies on it when it
// walks the list backwards.
Ref<Array> TXClass::superclassesIncludingSelf(bool includingSelf) const
{
    auto classes = MutableArray::array();
    for (const TXClass* txclass = includingSelf ? this : parentClass(); txclass; txclass = txclass->parentClass())
        classes->addObject(const_cast<TXClass*>(txclass));
    return classes;
}

Ref<Array> TXClass::parentclassIdsIncludingSelf(bool includingSelf) const
{
    return classIdsOf(*superclassesIncludingSelf(includingSelf));
}

// Collects depth first, each class before its own sub-classes. The module filter applies to
// sub-classes and not to the starting class.
Ref<Array> TXClass::subclassesIncludingSelf(bool includingSelf, const Array* modules) const
{
    auto classes = MutableArray::array();
    if (includingSelf)
        classes->addObject(const_cast<TXClass*>(this));
    for (const Ref<Array> list = rows("subClasses"_key); const auto& element : *list) {
        auto* sub = as<TXClass>(element.get());
        // A sub-class outside the given modules cuts off its whole branch, even if classes further
        // down belong to one of them.
        if (!sub || (modules && !modules->containsObject(sub->module())))
            continue;
        classes->addObjectsFromArray(*sub->subclassesIncludingSelf(true, modules));
    }
    return classes;
}

Ref<Array> TXClass::subclassIdsIncludingSelf(bool includingSelf) const
{
    return classIdsOf(*subclassesIncludingSelf(includingSelf));
}

Ref<Array> TXClass::fetchRowsClassIdsAll(bool all) const
{
    // A table class answers nil instead of a list unless all ids are demanded: its table holds the
    // rows of the entire hierarchy, so there is no narrower set of classes to select.
    if (!all && isTableClass())
        return nullptr;
    auto ids = MutableArray::array();
    if (auto id = value("txclassId"_key))
        ids->addObject(id.get());
    for (const Ref<Array> list = rows("subClasses"_key); const auto& element : *list) {
        // Passes true so that each level contributes its ids. A class 7 with sub-class 9, which
        // has sub-class 12, gives 7, 9, 12.
        if (auto* sub = as<TXClass>(element.get()))
            ids->addObjectsFromArray(*sub->fetchRowsClassIdsAll(true));
    }
    return ids;
}

Ref<Array> TXClass::sortedSubclassesForModule(TXModule& module) const
{
    auto qualifier = module.classesQualifier();
    auto visible = MutableArray::array();
    for (const Ref<Array> list = rows("subClasses"_key); const auto& element : *list) {
        // Tests direct sub-classes only, with the module's own qualifier deciding which of them it
        // sees.
        if (qualifier->evaluateWithObject(element.get()))
            visible->addObject(element.get());
    }
    static const Ref<Array> byName = Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"name"_s, true)});
    return sortedArrayUsingSortOrderings(*visible, byName.get());
}

// Looks at direct sub-classes only; when several carry the name, the last one in the relationship
// wins.
TXClass* TXClass::subclassNamed(const String& name) const
{
    TXClass* found = nullptr;
    for (const Ref<Array> list = rows("subClasses"_key); const auto& element : *list) {
        if (nameIs(element.get(), name))
            found = as<TXClass>(element.get());
    }
    return found;
}

// Names.

Ref<String> TXClass::name() const { return text("name"_key); }

// Uses the id of the topmost class, so all classes of a hierarchy name the same table: with a
// table class of id 12, each of them answers "C12".
Ref<String> TXClass::externalName() const { return String::format("C%@", tableClass().value("txclassId"_key).get()); }

// Class "Order" in module "Base" gives "Base_Order"; without a module, or with an unnamed one, it
// gives "Order".
Ref<String> TXClass::entityNameWithModulePrefix() const
{
    auto* owner = module();
    auto moduleName = owner ? owner->text("name"_key) : nullptr;
    if (!moduleName)
        return name();
    return String::format("%@_%@", moduleName.get(), name().get());
}

Ref<String> TXClass::entityNameForApplication(const Object* application) const
{
    auto* applicationRow = as<OVObject>(const_cast<Object*>(application));
    // A join renames the entity within the application: application "Shop" with a join named
    // "Orders" gives "Shop_Orders", whatever the class and its module are called.
    if (auto join = applicationRow ? joinForApplication(*applicationRow) : nullptr) {
        return String::format("%@_%@", join->valueForKeyPath(*"txjoin.backTo_TXApplication_joins.name"_s).get(),
            join->valueForKeyPath(*"txjoin.name"_s).get());
    }
    return entityNameWithModulePrefix();
}

// Finds the join row that links this class to the application, fetching at most once per
// application while the cache stands. Without a context or an object id there is nothing to fetch
// with or to file the answer under.
Ref<OVObject> TXClass::joinForApplication(OVObject& application) const
{
    auto* context = editingContext();
    auto* applicationID = application.objectID();
    if (!context || !applicationID)
        return nullptr;
    if (!joinCache_)
        joinCache_ = MutableDictionary::dictionary();
    Ref<Object> cached = joinCache_->objectForKey(*applicationID);
    if (!cached) {
        auto joins = fetchRows(*context, "TXJoin_classes",
            OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({
                OVKeyValueQualifier::qualifierWithKey(*"txclassId"_s, Selector("isEqualTo:"), value("txclassId"_key)),
                OVKeyValueQualifier::qualifierWithKey(*"txjoin.backToTXApplicationjoinsId"_s, Selector("isEqualTo:"),
                    application.valueForKey("txapplicationId"_key))})));
        // The null value records that there is no join, which keeps it apart from an application
        // not asked about yet. The cast at the end turns it back into nil.
        cached = joins->count() ? Ref<Object>(joins->lastObject()) : Ref<Object>(Null::null());
        joinCache_->setObjectForKey(cached.get(), *applicationID);
    }
    return Ref<OVObject>(as<OVObject>(cached.get()));
}

Ref<String> TXClass::entityNameForEntityNamedProtocols(const String& entityName, const Array* protocols)
{
    if (!protocols || protocols->count() == 0)
        return Ref<String>(const_cast<String*>(&entityName));
    // Sorts a copy, leaving the caller's array alone. Sorting makes the name independent of the
    // order of the protocols: "Order" with "Payable" and "Audited" gives "Order_Audited_Payable"
    // either way round.
    auto names = MutableArray::array();
    names->addObjectsFromArray(*protocols);
    names->sortUsingComparator([](Object* left, Object* right) {
        auto* leftName = as<String>(left);
        auto* rightName = as<String>(right);
        return leftName && rightName ? leftName->compare(*rightName) : ComparisonResult::Same;
    });
    return String::format("%@_%@", &entityName, names->componentsJoinedByString(*"_"_s).get());
}

Ref<String> TXClass::stringRepresentation() const { return String::format("[TXClass] %@", name().get()); }

Ref<String> TXClass::description() const
{
    return String::format("<TXClass %@ %@>", value("txclassId"_key).get(), name().get());
}

// Protocols and the common columns.

bool TXClass::isProtocolClass() const { return integer("protocol"_key) != 0; }

bool TXClass::conformsToProtocolNamed(const String& protocolName) const
{
    Ref<String> wanted(const_cast<String*>(&protocolName));
    // Drops everything up to the first "_", so that an entity name with module prefix also works:
    // "Base_Payable" looks for "Payable". The module itself is not compared.
    if (auto underscore = protocolName.rangeOfString(*"_"_s); underscore.length > 0)
        wanted = protocolName.substringFromIndex(underscore.location + 1);
    // Protocols of ancestors count too, as a class takes over what its parents conform to.
    for (const TXClass* txclass = this; txclass; txclass = txclass->parentClass()) {
        for (const Ref<Array> list = txclass->rows("protocols"_key); const auto& protocol : *list) {
            if (nameIs(protocol.get(), *wanted))
                return true;
        }
    }
    return false;
}

// Three things rule the common columns out: being a protocol class, a name in the list, or the
// row's own suppress flag. The list holds bare class names, so it applies in whichever module such
// a class lives.
bool TXClass::shouldBeSubclassOfTXObject() const
{
    static const Ref<Array> ownTables = Array::withObjects({"TrackRecord"_s, "TrackRecordOld"_s,
        "FreightDistanceTablePosition"_s, "TourSplitter"_s, "ZipRegionPosition"_s, "VehicleOccupationRecord"_s});
    if (isProtocolClass())
        return false;
    if (auto className = name(); className && ownTables->containsObject(className.get()))
        return false;
    return integer("suppressTXObjectInheritance"_key) == 0;
}

// Properties.

template <class Predicate>
TXProperty* TXClass::lastPropertyMatching(Predicate matches) const
{
    // The nearest class with a match wins, so a property of a sub-class hides one of its
    // ancestors. Within one class the last match in the relationship wins, which is why the inner
    // loop runs to its end.
    for (const TXClass* txclass = this; txclass; txclass = txclass->parentClass()) {
        TXProperty* found = nullptr;
        for (const Ref<Array> list = txclass->rows("properties"_key); const auto& element : *list) {
            auto* property = as<TXProperty>(element.get());
            if (property && matches(*property))
                found = property;
        }
        if (found)
            return found;
    }
    return nullptr;
}

TXProperty* TXClass::propertyWithQualifier(OVQualifier& qualifier) const
{
    return lastPropertyMatching([&](TXProperty& property) { return qualifier.evaluateWithObject(&property); });
}

TXPropertyDescription* TXClass::propertyNamed(const String& propertyName) const { return propertyWithName(propertyName); }

// The rows are walked once per name while the class is in a context, whose changes of property
// rows drop what was found; a name no class of the chain has is kept as the null value.
TXProperty* TXClass::propertyWithName(const String& propertyName) const
{
    auto walk = [&] { return lastPropertyMatching([&](TXProperty& property) { return nameIs(&property, propertyName); }); };
    if (!propertiesByName_) {
        OVEditingContext* context = editingContext();
        // Outside a context no notification could drop a stale entry, so the answer is worked out
        // anew each time.
        if (!context)
            return walk();
        propertiesByName_ = MutableDictionary::dictionary();
        // A change anywhere in the context drops the dictionary, since the change may concern an
        // ancestor of this class. The next lookup builds a new dictionary and observes again. The
        // handler captures this, so the observation must not outlive the row.
        propertyRowsChanged_ = NotificationCenter::defaultCenter().observe(&TXPropertyRowsDidChangeNotification, context,
            [this](Notification&) { propertiesByName_ = nullptr; });
    }
    // A cached null value is no TXProperty, so the cast answers nullptr and a known miss costs no
    // further walk.
    if (Object* cached = propertiesByName_->objectForKey(propertyName))
        return as<TXProperty>(cached);
    TXProperty* found = walk();
    propertiesByName_->setObjectForKey(found ? static_cast<Object*>(found) : Null::null(), propertyName);
    return found;
}

TXProperty* TXClass::propertyWithPropertyId(const Object* propertyId) const
{
    return lastPropertyMatching([&](TXProperty& property) { return ::isEqual(property.value("txpropertyId"_key).get(), propertyId); });
}

Ref<Array> TXClass::allProperties() const
{
    auto byName = MutableDictionary::dictionary();
    auto chain = superclassesIncludingSelf(true);
    // Walks from the table class down to this class, so a later entry replaces an ancestor's
    // property of the same name. With three classes the index takes the values 2, 1, 0; testing
    // before decrementing keeps the unsigned index from wrapping around. Properties without a name
    // are left out.
    for (size_t index = chain->count(); index-- > 0;) {
        for (const Ref<Array> list = static_cast<TXClass*>((*chain)[index])->rows("properties"_key); const auto& element : *list) {
            if (auto propertyName = as<String>(nilForNull(element->valueForKey("name"_key))))
                byName->setObjectForKey(element.get(), *propertyName);
        }
    }
    return byName->allValues();
}

Ref<Array> TXClass::roles() const { return rows("roles"_key); }

Ref<Array> TXClass::allDerivedProperties() const
{
    auto derived = MutableArray::array();
    for (const Ref<Array> list = allProperties(); const auto& element : *list) {
        // Takes the kind DerivedProperty alone; rows of kind DerivedArray are not included. As the
        // list comes from allProperties, a property hidden by a sub-class does not appear either.
        if (auto* property = as<TXProperty>(element.get()); property && property->kind() == TXCategory::DerivedProperty)
            derived->addObject(property);
    }
    return derived;
}

// A flag set in this class takes precedence over one set in an ancestor.
TXProperty* TXClass::stringRepresentationProperty() const
{
    return lastPropertyMatching([](TXProperty& property) { return property.integer("isStringRepresentationProperty"_key) == 1; });
}

Ref<Array> TXClass::propertiesToBeInvalidatedForOperandPrefix(const String& prefix, Object* object) const
{
    if (!operandPrefixCache_)
        operandPrefixCache_ = MutableDictionary::dictionary();
    if (auto cached = as<Array>(Ref<Object>(operandPrefixCache_->objectForKey(prefix))))
        return cached;
    auto* entity = as<OVObject>(object) ? as<OVObject>(object)->entity() : nullptr;
    auto relationship = entity ? entity->relationshipNamed(prefix) : nullptr;
    auto list = MutableArray::array();
    operandPrefixCache_->setObjectForKey(list.get(), prefix);
    if (!relationship)
        return list;
    const OVRelationshipList relevant = entity->relevantRelationshipsForRelationship(*relationship, false);
    for (const Ref<Array> derived = allDerivedProperties(); const auto& element : *derived) {
        auto* property = static_cast<TXProperty*>(element.get());
        for (const Ref<Array> operands = property->rows("txproperty_operands"_key); const auto& operand : *operands) {
            // Operands are matched by the text of their key: with a relevant relationship
            // "customer", the operand "customer.name" makes its property one to invalidate.
            auto key = as<String>(nilForNull(operand->valueForKey("humanReadableKey"_key)));
            for (const auto& candidate : relevant) {
                auto relevantName = candidate->name();
                if (key && relevantName && key->hasPrefix(*relevantName)) {
                    list->addObject(property);
                    // One matching relationship settles this operand. A property with two matching
                    // operands is added for each of them.
                    break;
                }
            }
        }
    }
    return list;
}

// Viewer boxes.

Ref<OVObject> TXClass::viewerWithIdentification(const String* identification) const
{
    Ref<OVObject> lowest;
    for (const Ref<Array> list = rows("boxes"_key); const auto& element : *list) {
        auto* box = as<TXBase>(element.get());
        // With an identification the box must carry exactly that one, whether or not it is flagged
        // as viewer; without one, the flag alone decides.
        bool matches = identification ? ::isEqual(box ? box->value("identification"_key).get() : nullptr, identification)
                                      : box && box->integer("viewer"_key) == 1;
        if (!matches)
            continue;
        auto id = as<Number>(box->value("txboxId"_key));
        auto lowestId = lowest ? as<Number>(static_cast<TXBase*>(lowest.get())->value("txboxId"_key)) : nullptr;
        // Picks the lowest id so that the answer does not depend on the order of the relationship:
        // ids 9, 4, 7 give box 4. Boxes are compared only when both have an id, so a box without
        // one is taken only as the first match and then stays.
        if (!lowest || (id && lowestId && id->compare(*lowestId) == ComparisonResult::Ascending))
            lowest = box;
    }
    return lowest;
}

// Unlike viewerWithIdentification, which settles on one box, this answers every flagged box,
// ordered by the id of the module that holds it.
Ref<Array> TXClass::designatedViewers() const
{
    auto viewers = MutableArray::array();
    for (const Ref<Array> list = rows("boxes"_key); const auto& element : *list) {
        if (auto* box = as<TXBase>(element.get()); box && box->integer("viewer"_key) == 1)
            viewers->addObject(box);
    }
    static const Ref<Array> byModule = Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"backToTXModuleboxesId"_s, true)});
    return sortedArrayUsingSortOrderings(*viewers, byModule.get());
}

// Identification texts.

Ref<String> TXClass::stringForPropIDRepresentation(const String& representation, OVEditingContext& context)
{
    static const Ref<String> backStep = "-"_s;
    auto names = MutableArray::array();
    // Each step between "!" is a property identification, and a leading "-" follows that property
    // backwards. "A!-B" becomes the relationship name of property A, a dot, and the back
    // relationship name of property B.
    for (const Ref<Array> steps = representation.componentsSeparatedByString(*"!"_s); const auto& element : *steps) {
        auto* step = as<String>(element.get());
        const bool isBackStep = step->hasPrefix(*backStep);
        auto identification = isBackStep ? step->substringFromIndex(1) : Ref<String>(step);
        auto* property = as<TXProperty>(TXProperty::propertyForPropertyIdentification(*identification, context).get());
        // An unresolved step still leaves a part in the path, so the number of parts stays the
        // same: "(Null)" for a step back, the identification itself for a forward one.
        if (isBackStep)
            names->addObject(property ? property->backToRelationshipName().get() : "(Null)"_s.get());
        else
            names->addObject(property ? property->relationshipName().get() : step);
    }
    return names->componentsJoinedByString(*"."_s);
}

// Changes.

Ref<Object> TXClass::correctedValueForAttribute(const OVAttribute& attribute, Object* value) const
{
    static const Ref<Array> codeKeys = Array::withObjects({"saveObjectRulesCode"_s, "deleteObjectRulesCode"_s,
        "changePropertyRulesCode"_s, "validateForSaveCode"_s, "objectWillBeDeletedCode"_s, "validateForDeleteCode"_s,
        "awakeFromFetch"_s, "awakeFromInsertion"_s, "classImplementation"_s, "classInterface"_s});
    auto name = attribute.name();
    // Only the listed code texts are reduced to nil when blank, so "no code" has a single stored
    // form for them. Other attributes go to the base with their value as given.
    if (name && codeKeys->containsObject(name.get()))
        return TXBase::correctedValueForAttribute(attribute, codeTextToStore(value).get());
    return TXBase::correctedValueForAttribute(attribute, value);
}

void TXClass::invalidate()
{
    // An absent dictionary means "not built yet": joinForApplication and propertyWithName create
    // theirs again at the next lookup.
    joinCache_ = nullptr;
    propertiesByName_ = nullptr;
    TXBase::invalidate();
}

bool TXClass::shouldChangeMetaProperty(const String&)
{
    auto* owner = module();
    // The module's rights decide for every key alike; a class that belongs to no module may be
    // changed freely.
    return !owner || owner->isUpdateableByCurrentUser();
}

void TXClass::didChangeMetaProperty(const String& key)
{
    // A new parent changes which properties are inherited, just as an edit of the class's own list
    // does. The announcement goes out before the steps below, so their lookups by name do not meet
    // old entries.
    if (key.isEqualToString(&"properties"_key) || key.isEqualToString(&"backTo_TXClass_subClasses"_key))
        postPropertyRowsDidChange();
    if (key.isEqualToString(&"name"_key)) {
        // The type row repeats the class name, so a renamed class passes its new name on.
        if (auto type = as<OVObject>(value("type"_key)))
            type->takeValueForKey(value("name"_key).get(), &"name"_key);
        // The module's sorted list of table classes may no longer be in order after a renaming.
        if (auto* owner = module())
            owner->dropSortedTableClasses();
    } else if (key.isEqualToString(&"type"_key)) {
        // Sets the other side of the link, so that the type leads back to this class.
        if (auto type = as<OVObject>(value("type"_key)))
            type->takeValueForKey(this, &"class"_key);
    } else if (key.isEqualToString(&"backTo_TXModule_classes"_key)) {
        // The change has already happened, so module() answers the new module here.
        if (auto* owner = module())
            moveIntoModule(*owner);
    }
    // makeClassDirty sets "modified" itself, and that change comes back to this method; without
    // the exception the two would call each other endlessly.
    if (!key.isEqualToString(&"modified"_key))
        makeClassDirty();
}

void TXClass::moveIntoModule(TXModule& target)
{
    // Decides whether a property follows its class. It does if its present module is a parent of
    // the target, or if its type is usable there: a base type, a type whose class lives in the
    // target or a parent of it, or the type named "TXObject". Otherwise it stays where it is, as
    // does a property without a type unless the module test already took it.
    auto movesAlong = [&](TXProperty& property) {
        auto* propertyModule = as<TXModule>(property.module().get());
        if (propertyModule && propertyModule->isParentModuleOf(target))
            return true;
        auto type = as<TXBase>(property.value("type"_key));
        if (!type)
            return false;
        if (auto* typeRow = as<TXType>(type.get()); typeRow && typeRow->isBaseType())
            return true;
        auto* typeClass = as<TXClass>(type->value("class"_key).get());
        auto* typeModule = typeClass ? typeClass->module() : nullptr;
        if (typeModule && (typeModule == &target || typeModule->isParentModuleOf(target)))
            return true;
        return ::isEqual(type->value("name"_key).get(), "TXObject"_s.get());
    };
    // Works on a copy, so the loop does not depend on what the assignments do to the relationship.
    auto properties = MutableArray::array();
    properties->addObjectsFromArray(*rows("properties"_key));
    for (const auto& element : *properties) {
        auto* property = as<TXProperty>(element.get());
        if (property && movesAlong(*property))
            property->takeValueForKey(&target, &"backTo_TXModule_properties"_key);
    }
    // Role classes and sub-classes follow only from a parent module of the target; those without a
    // module or in an unrelated one stay.
    for (const char* key : {"roles", "subClasses"}) {
        auto related = MutableArray::array();
        related->addObjectsFromArray(*rows(Key::named(key)));
        for (const auto& element : *related) {
            auto* txclass = as<TXClass>(element.get());
            auto* classModule = txclass ? txclass->module() : nullptr;
            if (classModule && classModule->isParentModuleOf(target))
                txclass->takeValueForKey(&target, &"backTo_TXModule_classes"_key);
        }
    }
}

void TXClass::makeClassDirty()
{
    auto* context = editingContext();
    // An import brings its own data and a deletion ends the rows, so neither may stamp a new
    // modification date.
    if (context && (context->importingXML() || context->isDeleting()))
        return;
    takeValueForKey(Date::date().get(), &"modified"_key);
    // Sub-classes inherit from this class, so a change here counts as a change to each of them,
    // level by level.
    for (const Ref<Array> list = rows("subClasses"_key); const auto& element : *list) {
        auto* sub = as<TXClass>(element.get());
        // A class listed under itself would recurse without end; it is logged and passed over
        // while its other sub-classes are still stamped.
        if (sub == this) {
            SRLog("Warning: %@ is listed among its own sub-classes", this);
            continue;
        }
        if (sub)
            sub->makeClassDirty();
    }
}

// Raises no objection to the deletion on either path, but uses the occasion to delete the type
// rows made for this class.
std::shared_ptr<Exception> TXClass::validateMetaForDelete()
{
    auto* context = editingContext();
    auto classId = primaryKey();
    // Without a context or a primary key no type row can be looked up, so there is nothing to
    // clear away.
    if (!context || !classId)
        return nullptr;
    // Types are found by the stored class id, not through the "type" relationship, so each one
    // that refers to this class goes, even if the class does not link back to it.
    auto types = fetchRows(*context, "TXType", OVKeyValueQualifier::qualifierWithKey(*"classId"_s, Selector("isEqualTo:"), classId));
    for (const auto& type : *types)
        context->deleteObject(*static_cast<OVObject*>(type.get()));
    return nullptr;
}
