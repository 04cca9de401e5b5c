/*
 * Implements creation, identity, row and snapshot state, awakening, transient values, typed reads,
 * fetches and the XML text of an entity's object. Creation picks a class and binds the entity; the
 * awake methods then attach the editing context, on which model lookups, fetches and change
 * reports depend. Typed accessors are built on valueForKey and takeValueForKey, while identity and
 * awakening also read stored or row values directly. Snapshot, transient values and derived values
 * sit in a side part that is made on demand, so code that reads them tests for it first.
 */
#include "Entavo/Objects/OVObject.h"

#include "Baserik/Collections/SRNull.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVEntityManager.h"
#include "Entavo/Identities/OVGlobalID.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierGeneration.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

// The object's identity by key, as qualifiers compare related objects in memory; nil while it has
// no primary key (a new object, a stand-in of one).
Ref<Object> storedObjectIDOf(OVObject& object) { return object.primaryKey() ? Ref<Object>(object.objectID()) : nullptr; }

} // namespace

// The key "objectID" goes through storedObjectIDOf, which tests the primary key first, so asking a
// proxy whose key is nil does not end in standInHasNoIdentity.
DEFINE_CLASS(OVObject, Object,
    c.method("takeValueForKeyWithUndoDic:", &OVObject::takeValueForKeyWithUndoDic);
    c.method("removeObjectFromRelationsipWithUndoDic:", &OVObject::removeObjectFromRelationsipWithUndoDic);
    c.method("addObjectToRelationsipWithUndoDic:", &OVObject::addObjectToRelationsipWithUndoDic);
    c.method("takeRole:", &OVObject::takeRole);
    c.method("discardRole:", &OVObject::discardRole);
    c.method("role:", &OVObject::role);
    c.method("become:", &OVObject::become);
    c.keyAccessor("entity", &OVObject::entity);
    c.keyAccessor("primaryKey", &OVObject::primaryKey);
    c.keyAccessor("objectID", &storedObjectIDOf);
    c.keyAccessor("representedObject", &OVObject::representedObject);
    c.keyAccessor("lastModification", &OVObject::lastModification);
    c.keyAccessor("wasCreatedVeryRecently", &OVObject::wasCreatedVeryRecently););

namespace {

constexpr double VeryRecentSeconds = 20 * 60;

// The calendar format that cuts a date to its day.
const String& dayFormat()
{
    static const Ref<String> format = "%d.%m.%Y"_s;
    return *format;
}

// Anything that is neither a number nor a text counts as 0, so callers cannot tell a missing value
// from a zero.
int32_t intValueOf(const Object* value)
{
    if (auto* number = as<const Number>(value))
        return number->intValue();
    if (auto* text = as<const String>(value))
        return text->intValue();
    return 0;
}

double doubleValueOf(const Object* value)
{
    if (auto* number = as<const Number>(value))
        return number->doubleValue();
    if (auto* text = as<const String>(value))
        return text->doubleValue();
    return 0;
}

// The model in which an object's entity names are looked up: its context's, else its entity's.
OVModel* modelOf(const OVObject& object)
{
    if (auto* context = object.editingContext(); context && context->model())
        return context->model();
    return object.entity() ? object.entity()->model() : nullptr;
}

// The group of the last of the user's group links whose "default" is set; nil when none is.
Ref<Object> defaultGroupOfUser(Object* user)
{
    if (!user)
        return nullptr;
    auto links = as<Array>(user->valueForKey("backTo_TXGroup_users_txgroup_users"_key));
    if (!links)
        return nullptr;
    // Walks backwards, stepping before reading because end() refers to no element. Set means
    // neither nil nor Null; the value itself is not looked at.
    for (auto link = links->end(); link != links->begin();) {
        --link;
        auto isDefault = (*link)->valueForKey("default"_key);
        if (isDefault && !Null::isNull(isDefault.get()))
            return (*link)->valueForKey("txgroup"_key);
    }
    return nullptr;
}

// Holds the object's snapshot-taken flag set while awake-from-fetch runs.
class SnapshotFlagHold {
public:
    explicit SnapshotFlagHold(bool& flag) : flag_(flag), wasSet_(flag) { flag_ = true; }
    ~SnapshotFlagHold()
    {
        // Clears the flag only if it was clear before, so a nested hold does not end the outer one
        // early.
        if (!wasSet_)
            flag_ = false;
    }
    SnapshotFlagHold(const SnapshotFlagHold&) = delete;
    SnapshotFlagHold& operator=(const SnapshotFlagHold&) = delete;

private:
    bool& flag_;
    bool wasSet_;
};

// Declared ahead because xmlOf and appendXML call each other.
void appendXML(OVObject& object, std::set<const OVObject*>& written, MutableString& xml);

Ref<String> xmlOf(Object* value, std::set<const OVObject*>& written)
{
    auto* object = as<OVObject>(value);
    if (!object)
        return descriptionOf(value);
    auto xml = MutableString::string();
    appendXML(*object, written, *xml);
    return xml;
}

void appendXML(OVObject& object, std::set<const OVObject*>& written, MutableString& xml)
{
    auto* entity = object.entity();
    auto entityName = entity ? entity->name() : "OVObject"_s;
    xml.appendFormat("<%@ id=\"%@\">", entityName, object.primaryKey());
    // An object met before is closed at once with nothing but its id. This ends the recursion on
    // cycles: if A leads to B and B back to A, the A inside B is an empty element. The same
    // happens to an object reached twice by different ways.
    if (!written.insert(&object).second || !entity) {
        xml.appendFormat("</%@>", entityName);
        return;
    }
    xml.appendUTF8("\n");
    auto primaryKeyName = entity->primaryKeyAttributeName();
    for (const auto& attribute : entity->allAttributes()) {
        // The primary key already stands in the id of the opening element.
        if (isEqual(attribute->name(), primaryKeyName))
            continue;
        xml.appendFormat("<%@>%@</%@>\n", attribute->name(), object.valueForKey(*attribute->name()), attribute->name());
    }
    for (const auto& relationship : entity->allRelationships()) {
        auto name = relationship->name();
        auto value = object.valueForKey(*name);
        xml.appendFormat("<%@>", name);
        if (auto* members = as<Array>(value.get())) {
            // One member per line, as they are written, rather than the quoted list description.
            for (const auto& member : *members)
                xml.appendFormat("\n%@", xmlOf(member.get(), written));
            if (!members->isEmpty())
                xml.appendUTF8("\n");
        } else if (value) {
            xml.appendString(*xmlOf(value.get(), written));
        }
        xml.appendFormat("</%@>\n", name);
    }
    xml.appendFormat("</%@>", entityName);
}

} // namespace

bool isDerivedFrom(const Class& cls, const Class& ancestor)
{
    // Starts with the class itself, so a class counts as derived from itself. Classes are compared
    // by address.
    for (const Class* current = &cls; current; current = current->superclass()) {
        if (current == &ancestor)
            return true;
    }
    return false;
}

OVObject::OVObject() = default;

OVObject::~OVObject() { forgetAssumptions(); }

OVObject::SideParts& OVObject::sideParts()
{
    // Making the part is left to writers; readers test side_ instead, so that a mere question
    // allocates nothing.
    if (!side_)
        side_ = std::make_unique<SideParts>();
    return *side_;
}

// Creation.

namespace {

struct ObjectClassAliases {
    std::mutex lock;
    // The transparent comparison lets a string_view be looked up without building a string for it.
    std::map<std::string, const Class*, std::less<>> classes;
};

// Libraries register their aliases while they load, before any object is made of them.
ObjectClassAliases& objectClassAliases()
{
    // Constructed on the first call, so a registration during library loading works whatever the
    // order in which static objects are initialized.
    static ObjectClassAliases aliases;
    return aliases;
}

const Class* objectClassNamed(std::string_view name)
{
    // An alias wins over a class that really has this name. The lock is released before classNamed
    // runs.
    ObjectClassAliases& aliases = objectClassAliases();
    {
        std::lock_guard guard(aliases.lock);
        if (auto found = aliases.classes.find(name); found != aliases.classes.end())
            return found->second;
    }
    return classNamed(name);
}

} // namespace

void OVObject::registerObjectClassAlias(std::string_view name, const Class& objectClass)
{
    // Both tests are needed for creation to succeed later: the class must be able to make
    // instances, and they must be objects of this kind. A rejected class leaves an earlier alias
    // for the name in place.
    if (!objectClass.hasFactory() || !isDerivedFrom(objectClass, OVObject::staticClass())) {
        SRLog("%@ is no object class and does not stand for %@", String::withUTF8(objectClass.name()).get(), String::withUTF8(name).get());
        return;
    }
    ObjectClassAliases& aliases = objectClassAliases();
    std::lock_guard guard(aliases.lock);
    // A later registration for the same name replaces the earlier one. The address of the class is
    // stored, so the class has to outlive its alias.
    aliases.classes.insert_or_assign(std::string(name), &objectClass);
}

Ref<OVObject> OVObject::createObjectForEntity(OVEntity* entity)
{
    return entity ? createObjectOfClass(objectClassForEntity(*entity), entity) : nullptr;
}

const Class& OVObject::objectClassForEntity(const OVEntity& entity)
{
    // A missing or empty class name, an unknown class, one without a factory and one outside this
    // hierarchy all fall back to OVObject, so an entity with an unusable class name still gets
    // objects.
    if (auto className = entity.className(); className && className->length() > 0) {
        const Class* named = objectClassNamed(className->utf8());
        if (named && named->hasFactory() && isDerivedFrom(*named, OVObject::staticClass()))
            return *named;
    }
    return OVObject::staticClass();
}

Ref<OVObject> OVObject::createObjectOfClass(const Class& objectClass, OVEntity* entity)
{
    if (!entity)
        return nullptr;
    auto object = as<OVObject>(objectClass.createInstance());
    // If initialization fails, the new instance is dropped and the caller gets nil rather than an
    // object without entity.
    if (!object || !object->initWithEntity(entity))
        return nullptr;
    return object;
}

bool OVObject::initWithEntity(OVEntity* entity)
{
    if (!entity)
        return false;
    entity_ = entity;
    return true;
}

Ref<String> OVObject::stringForObjectValue(Object* value, const String& format)
{
    return FBFormatter::stringForObjectValue(value, format);
}

// Identity.

OVObjectID* OVObject::objectID()
{
    // Cached once made. While the key is missing nothing is remembered, so an object that receives
    // its key later gets its ID on the next call. A key that is not a number yields no ID either.
    if (objectID_)
        return objectID_.get();
    auto key = as<Number>(primaryKey());
    if (!key || !entity_) {
        if (isObjectProxy_)
            standInHasNoIdentity();
        return nullptr;
    }
    objectID_ = OVObjectID::objectIDWithEntity(entity_.get(), key->unsignedIntValue());
    return objectID_.get();
}

// Gives the object an ID without needing its entity or row; an ID it already has is kept.
void OVObject::identifyByPrimaryKey(const Number& primaryKey, int32_t entityIdentifier)
{
    if (!objectID_)
        objectID_ = OVObjectID::objectIDWithIdentifier(entityIdentifier, primaryKey.unsignedIntValue());
}

Ref<Object> OVObject::primaryKey()
{
    // An invalid object with an ID answers the key from that ID, so the stored values are not
    // consulted for it.
    if (!isValid_ && objectID_)
        return Number::numberWithUnsignedInt(objectID_->primaryKey());
    auto name = entity_ ? entity_->primaryKeyAttributeName() : nullptr;
    if (!name)
        return nullptr;
    return Ref<Object>(storedValueForKey(*name));
}

// The same for callers that already know the attribute, sparing the entity lookup. The name must
// be that of the primary key: an invalid object with an ID answers its key whatever name is
// passed.
Ref<Object> OVObject::primaryKeyNamed(const Key& name)
{
    if (!isValid_ && objectID_)
        return Number::numberWithUnsignedInt(objectID_->primaryKey());
    return Ref<Object>(storedValueForKey(name));
}

OVObject& OVObject::setPrimaryKey(Object* primaryKey)
{
    auto name = entity_ ? entity_->primaryKeyAttributeName() : nullptr;
    if (!name)
        throw InternalInconsistencyException(fmt::format("{} has no primary-key attribute to set", description()->utf8()));
    setRowValueForKey(primaryKey, *name);
    return *this;
}

// setPrimaryKey leaves the cached ID alone. Without the reset, an object moved from key 5 to key 9
// would go on answering the ID of 5.
void OVObject::replacePrimaryKey(Object* primaryKey)
{
    setPrimaryKey(primaryKey);
    objectID_ = nullptr;
}

Ref<OVGlobalID> OVObject::globalID()
{
    SRLog("%@ asked for globalID", this);
    return OVGlobalID::globalIDForObject(*this);
}

Ref<String> OVObject::description() const
{
    // Read without reloading the row: a description must not touch the store.
    Ref<Object> key;
    if (objectID_)
        key = Number::numberWithUnsignedInt(objectID_->primaryKey());
    else if (auto name = entity_ ? entity_->primaryKeyAttributeName() : nullptr)
        key = Ref<Object>(rowValueForKey(*name));
    return String::format("%@ %@ (%@)", Object::description(), entity_ ? entity_->name() : nullptr, key);
}

bool OVObject::isMemberOfEntity(const OVEntity* entity) const
{
    return entity_ && entity_->isMemberOfEntity(entity);
}

bool OVObject::isKindOfEntity(const OVEntity* entity) const
{
    if (!entity)
        SRLog("%@ is being sent isKindOfEntity: %@", this, entity);
    return entity_ && entity_->isKindOfEntity(entity);
}

bool OVObject::isKindOfEntityNamed(const String& name) const
{
    auto* model = modelOf(*this);
    auto entity = model ? model->entityNamed(name) : nullptr;
    return entity && isKindOfEntity(entity.get());
}

bool OVObject::isMemberOfEntityNamed(const String& name) const
{
    auto* model = modelOf(*this);
    auto entity = model ? model->entityNamed(name) : nullptr;
    return entity && isMemberOfEntity(entity.get());
}

// List entries have the form "Entity::key", and the search climbs the parent entities, so an entry
// for a parent covers its sub-entities. For the key "name" of an Invoice whose parent is Document,
// it tries "Invoice::name" and then "Document::name".
bool OVObject::keyInList(const String& key, const Array* list) const
{
    if (!list)
        return false;
    for (const OVEntity* entity = entity_.get(); entity; entity = entity->parentEntity()) {
        if (list->containsObject(String::format("%@::%@", entity->name(), &key).get()))
            return true;
    }
    return false;
}

TXClassDescription* OVObject::txclass() const
{
    return entity_ ? entity_->txclass() : nullptr;
}

// Editing context.

OVEditingContext* OVObject::editingContext() const noexcept { return editingContext_.get(); }

void OVObject::setEditingContext(OVEditingContext* context)
{
    editingContext_ = context;
}

void OVObject::releaseEditingContext()
{
    // The calls below may drop references to this object, so it holds itself until the method
    // ends. The context is likewise held strongly during its call, and is told before the link to
    // it is cut.
    Ref<OVObject> keepAlive(this);
    OVEntityManager::manager().invalidatePropertyIDsForObject(this);
    if (auto context = editingContext_.strong())
        context->objectWillBeDiscarded(*this);
    editingContext_ = nullptr;
    carriers_.clear();
    if (side_)
        side_->remoteObjectCarriers = nullptr;
}

// Row state.

bool OVObject::isUpdatedObject()
{
    return editingContext_ && editingContext_->isUpdatedObject(*this);
}

// Becoming valid also ends a validation under way; setIsValidating by contrast leaves isValid_ as
// it is.
void OVObject::setValid()
{
    isValid_ = true;
    isValidating_ = false;
}

void OVObject::setIsValidating()
{
    isValidating_ = true;
}

// Relationship carriers stay in their slots and are invalidated one by one; a slot may be empty.
// Cached derived values are discarded because they may rest on the old row. The ID survives, which
// is what lets primaryKey still answer.
void OVObject::invalidate()
{
    for (uint32_t slot = 0; slot < carriers_.size(); ++slot) {
        if (OVRelationCarrier* carrier = carrierInSlot(slot))
            carrier->invalidate();
    }
    if (side_ && side_->validDerivedAttributes)
        side_->validDerivedAttributes->removeAllObjects();
    isValid_ = false;
}

void OVObject::markForValidateForSave()
{
    // The nil key reports a change without naming a property.
    if (editingContext_)
        editingContext_->objectDidChange(*this, nullptr);
}

void OVObject::markObjectAsUpdated()
{
    if (editingContext_)
        editingContext_->markObjectAsUpdated(*this);
}

bool OVObject::propertyHasBeenModifiedSinceLastSave(const String& key)
{
    return editingContext_ && editingContext_->propertyHasBeenModifiedSinceLastSave(key, *this);
}

// Snapshot.

void OVObject::clearSnapshotDic()
{
    if (side_)
        side_->snapshot.clear();
    hasSnapshot_ = false;
    isInsertedObject_ = false;
}

// Besides what clearSnapshotDic resets, this clears alreadySnapshotInFirstWillChange_, so that
// flag does not carry over from the finished transaction.
void OVObject::transactionDidCommitOrFail()
{
    alreadySnapshotInFirstWillChange_ = false;
    isInsertedObject_ = false;
    if (side_)
        side_->snapshot.clear();
    hasSnapshot_ = false;
}

void OVObject::revertChangesUsingSnapshot()
{
    // side_ is used below without a test, which relies on hasSnapshot_ being true only while the
    // side part exists. Code that sets the flag must keep to that.
    if (!hasSnapshot_ || !entity_)
        return;
    // Reverting changes the object (and may take a new snapshot): the old one is read from a copy.
    const OVValueRow snapshot = side_->snapshot;
    // Slot numbers tie the two together: the key at position n belongs to the snapshot value in
    // slot n.
    const std::vector<const Key*> keys = entity_->valueSlotKeys();
    for (uint32_t slot = 0; slot < keys.size(); ++slot) {
        const Key& name = *keys[slot];
        if (!resolutionForKey(name).has(OVKeyResolution::SnapshotType))
            continue;
        // The snapshot may hold Null for an empty value; it is turned back into nil before it is
        // set. The context hears of each reverted key after the value is in place.
        setValueForKey(nilForNull(snapshot.at(slot)), name);
        if (editingContext_)
            editingContext_->objectRevertChange(*this, name);
    }
}

// Lifecycle.

void OVObject::awakeFromInsertionInEditingContext(OVEditingContext& context)
{
    // The context comes first because isKindOfEntityNamed looks the name up in its model before
    // trying the entity's own.
    setEditingContext(&context);
    setValid();
    isInsertedObject_ = true;
    if (isKindOfEntityNamed("TXObject"_key)) {
        takeValueForKey(Date::date().get(), &"creation"_key);
        auto user = context.currentUser();
        takeValueForKey(user.get(), &"owner"_key);
        takeValueForKey(defaultGroupOfUser(user.get()).get(), &"group"_key);
    }
    // Runs last, so the custom class finds creation date, owner and group already filled in and
    // can replace them.
    if (auto* custom = customInstance())
        custom->awakeFromInsertionInEditingContext(context, *this);
}

void OVObject::awakeFromFetchInEditingContextCall(OVEditingContext& context)
{
    SnapshotFlagHold hold(alreadySnapshotInFirstWillChange_);
    awakeFromFetchInEditingContext(context);
}

void OVObject::awakeFromFetchInEditingContext(OVEditingContext& context)
{
    // In snapshot mode the object gets neither the context nor the custom hook.
    if (snapshotMode_)
        return;
    setEditingContext(&context);
    // Suppression skips just the custom hook; the class ID below is still filled in.
    if (!OVEditingContext::suppressCustomLogic()) {
        if (auto* custom = customInstance())
            custom->awakeFromFetchInEditingContext(context, *this);
    }
    if (!entity_ || entity_->isMetaEntity() || !txclass())
        return;
    auto classId = Ref<Object>(rowValueForKey("classId"_key));
    // Fills a gap only: an existing txclassId is kept, and without a classId there is nothing to
    // copy.
    if (rowValueForKey("txclassId"_key) || !classId)
        return;
    takeValueForKeyForce(classId.get(), &"txclassId"_key, true);
    SRLog("awakeFromFetchInEditingContext %@ populating classId -> txclassId ...", this);
}

// Transient values.

void OVObject::setIVarObject(Object* value, const String& key)
{
    // Setting nil means removing, and removal does not create the side part or the dictionary.
    if (!value) {
        removeIVarObjectForKey(key);
        return;
    }
    auto& transientValues = sideParts().transientValues;
    if (!transientValues)
        transientValues = MutableDictionary::dictionary();
    transientValues->setObjectForKey(value, key);
}

Ref<Object> OVObject::iVarObjectForKey(const String& key) const
{
    return side_ && side_->transientValues ? Ref<Object>(side_->transientValues->objectForKey(key)) : nullptr;
}

void OVObject::removeIVarObjectForKey(const String& key)
{
    if (side_ && side_->transientValues)
        side_->transientValues->removeObjectForKey(key);
}

void OVObject::setIVarBOOL(bool flag, const String& key)
{
    // False is stored as absence, which iVarBOOLForKey reads back as 0 and so as false.
    if (flag)
        setIVarObject(Number::numberWithInt(1).get(), key);
    else
        removeIVarObjectForKey(key);
}

bool OVObject::iVarBOOLForKey(const String& key) const
{
    // Only positive values are true: -1 is false here, although boolForKey takes it as true.
    return intValueOf(iVarObjectForKey(key).get()) > 0;
}

// Typed accessors.

bool OVObject::boolForKey(const String& key)
{
    auto value = valueForKey(key);
    if (!value)
        return false;
    // A list is true when it has members and a text when it has characters, so the text "0" is
    // true here while integerForKey makes 0 of it. Other objects are true by being there.
    if (auto* array = as<Array>(value.get()))
        return array->count() > 0;
    if (auto* number = as<Number>(value.get())) {
        float floatValue = number->floatValue();
        // Two comparisons rather than a test for inequality: a NaN fails both and is false,
        // whereas 0.5 and -1 are true.
        return floatValue > 0 || floatValue < 0;
    }
    if (auto* text = as<String>(value.get()))
        return text->length() > 0;
    return true;
}

Ref<Date> OVObject::dateForKey(const String& key)
{
    auto value = valueForKey(key);
    if (!value)
        return nullptr;
    // The time of day is lost by going through text: a date at 14:30 is written as day, month and
    // year, then read back. Other values are read from their description, which has to follow the
    // same format.
    auto* date = as<Date>(value.get());
    auto text = date ? date->descriptionWithCalendarFormat(dayFormat()) : descriptionOf(value.get());
    return Date::dateWithStringCalendarFormat(*text, dayFormat());
}

int32_t OVObject::integerForKey(const String& key)
{
    return intValueOf(valueForKey(key).get());
}

float OVObject::floatForKey(const String& key)
{
    auto value = valueForKey(key);
    if (auto* number = as<Number>(value.get()))
        return number->floatValue();
    if (auto* text = as<String>(value.get()))
        return text->floatValue();
    return 0;
}

double OVObject::doubleForKey(const String& key)
{
    return doubleValueOf(valueForKey(key).get());
}

Ref<Object> OVObject::tripleValueForKey(const String& key)
{
    auto value = valueForKey(key);
    if (!value)
        return nullptr;
    // Rounds to three decimals: 2.34567 becomes 2345.67, then 2346, then 2.346. Halves round away
    // from zero. Nil stays nil, unlike in doubleForKey, where it turns into 0.
    return Number::numberWithDouble(std::round(doubleValueOf(value.get()) * 1000) / 1000);
}

bool OVObject::setInteger(int32_t value, const String& key)
{
    return takeValueForKey(Number::numberWithInt(value).get(), &key);
}

bool OVObject::setFloat(float value, const String& key)
{
    return takeValueForKey(Number::numberWithFloat(value).get(), &key);
}

bool OVObject::setDouble(double value, const String& key)
{
    return takeValueForKey(Number::numberWithDouble(value).get(), &key);
}

// Services.

Ref<Array> OVObject::refetch()
{
    // Needs both the entity, for the name and the qualifier that picks out this object, and the
    // context that runs the fetch; nil if either is missing.
    if (!entity_ || !editingContext_)
        return nullptr;
    auto fetchSpecification = OVFetchSpecification::fetchSpecificationWithEntityName(
        entity_->name().get(), qualifierForObject(*entity_, this), nullptr);
    return editingContext_->objectsWithFetchSpecification(*fetchSpecification);
}

Ref<Array> OVObject::valuesForDetailKey(const String& relationshipName, OVQualifier* additionalQualifier)
{
    // Fetches the destination rows through the context instead of reading the relationship's
    // value. Nil means the question could not be asked, for want of the relationship, its
    // destination or a context; an empty list means there are no rows.
    auto relationship = entity_ ? entity_->findRelationshipNamed(relationshipName) : nullptr;
    auto* destination = relationship ? relationship->destinationEntity() : nullptr;
    if (!destination || !editingContext_)
        return nullptr;
    auto qualifier = destinationQualifierForObject(*relationship, this);
    // Without a source value no destination row can exist.
    if (!qualifier)
        return Array::array();
    // The extra qualifier can only narrow the result, since it is joined by "and" to the condition
    // of the relationship.
    if (additionalQualifier)
        qualifier = OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({qualifier, Ref<Object>(additionalQualifier)}));
    auto fetchSpecification = OVFetchSpecification::fetchSpecificationWithEntityName(destination->name().get(), qualifier, nullptr);
    return editingContext_->objectsWithFetchSpecification(*fetchSpecification);
}

Ref<Object> OVObject::lastModification()
{
    // The sort direction and the lastObject below belong together: turning the order round would
    // pick the oldest modification.
    static const Ref<Array> byModification = Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"modification"_s, true)});
    auto modifications = as<Array>(valueForKey("objectModifications"_key));
    if (!modifications || modifications->isEmpty())
        return valueForKey("creation"_key);
    auto sorted = sortedArrayUsingSortOrderings(*modifications, byModification.get());
    return sorted->lastObject()->valueForKey("modification"_key);
}

bool OVObject::shouldPopulateDataWithRemoteModification(const Date* date)
{
    auto last = as<Date>(lastModification());
    // With either date missing there is nothing to compare, and the remote data is taken.
    if (!date || !last)
        return true;
    // The remote date must be strictly later: with a last modification at 10:00:00, a remote one
    // at 10:00:00 is refused and one at 10:00:01 is taken.
    return date->timeIntervalSinceDate(*last) > 0;
}

bool OVObject::wasCreatedVeryRecently()
{
    auto creation = as<Date>(valueForKey("creation"_key));
    // An object without a creation date counts as new.
    if (!creation)
        return true;
    // The limit of 20 * 60 = 1200 seconds is included, so 1200 is still recent and 1201 is not. A
    // creation date in the future gives a negative interval and is recent too.
    return Date::date()->timeIntervalSinceDate(*creation) <= VeryRecentSeconds;
}

Ref<String> OVObject::xmlRepresentation()
{
    // The set lives for one call, so each representation starts afresh and writes its objects in
    // full once.
    std::set<const OVObject*> written;
    auto xml = MutableString::string();
    appendXML(*this, written, *xml);
    return xml;
}
