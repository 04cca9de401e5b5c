/*
 * Holds an entity's attributes, relationships, actions and values in tables by name and links
 * entities into a tree of parent and sub entities. Lookups come in two kinds: those that read the
 * entity's own tables and those that climb to the parents. Changes to attributes, relationships,
 * the parent or the locking black list renew resolutionChangeStamp_, which resolutionStamp()
 * combines along the parents so that cached resolutions can be recognised as stale. The table
 * entity and the lists of the whole lineage come from slots_, created on first use. Use
 * addSubEntity() and the add methods to build the tree, since they set the back references too.
 */
#include "Entavo/Model/OVEntity.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVAction.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVModelErrors.h"
#include "Entavo/Model/OVModelGeneration.h"
#include "Entavo/Model/OVEntitySlots.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Entavo/Model/OVValue.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"

#include <algorithm>
#include <string>

DEFINE_CLASS(OVEntity, Object,
    c.keyAccessor("name", &OVEntity::name);
    c.keyAccessor("className", &OVEntity::className);
    c.keyAccessor("externalName", &OVEntity::externalName);
    c.keyAccessor("isMetaEntity", &OVEntity::isMetaEntity);
    c.keyAccessor("isHelpEntity", &OVEntity::isHelpEntity);
    c.keyAccessor("isRoleEntity", &OVEntity::isRoleEntity);
    c.keyAccessor("isViewEntity", &OVEntity::isViewEntity);
    c.keyAccessor("primaryKeyAttributeName", &OVEntity::primaryKeyAttributeName);
    c.keyAccessor("userInfo", &OVEntity::userInfo););

namespace {

// The cast is unchecked, so a table must hold nothing but Element objects. The order is that of
// the dictionary; callers that need a fixed one use the sorted lists.
template <class Element>
std::vector<Ref<Element>> valuesOf(const Dictionary* table)
{
    std::vector<Ref<Element>> values;
    if (!table)
        return values;
    values.reserve(table->count());
    for (const auto& entry : *table)
        values.emplace_back(static_cast<Element*>(entry.second.get()));
    return values;
}

// Action and value tables do not exist until the first entry is added, hence the null test.
template <class Element>
Ref<Element> tableEntry(const Dictionary* table, const String& name)
{
    return table ? Ref<Element>(static_cast<Element*>(table->objectForKey(name))) : nullptr;
}

// Sorted by the class-wide ordering: key "name" ascending, texts compared ignoring case.
template <class Element>
std::vector<Ref<Element>> sortedByName(const std::vector<Ref<Element>>& elements)
{
    // Built once and shared by later calls for the same element type.
    static const Ref<Array> byName = Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"name"_s, true)});
    Array::Elements objects(elements.begin(), elements.end());
    auto sorted = sortedArrayUsingSortOrderings(*Array::withElements(std::move(objects)), byName.get());
    std::vector<Ref<Element>> result;
    result.reserve(sorted->count());
    for (const auto& object : *sorted)
        result.emplace_back(static_cast<Element*>(object.get()));
    return result;
}

// Enters a named action or value into the entity's table of them; a name taken already is a
// model error.
template <class Element>
void addNamedEntry(OVEntity& entity, Ref<MutableDictionary>& table, Element* element, const char* refusal)
{
    // Checked before the table is created, so a refused element leaves the entity as it was.
    if (!element || !element->name())
        throw InvalidArgumentException(refusal);
    if (!table)
        table = MutableDictionary::dictionary();
    if (table->objectForKey(*element->name()))
        raiseEntavoError(8, {element->name(), entity.name()});
    table->setObjectForKey(element, *element->name());
    element->setEntity(&entity);
}

// The parent's list (with its ancestors') followed by the own elements.
template <class Element>
std::vector<Ref<Element>> inheritedThenOwn(std::vector<Ref<Element>> inherited, const std::vector<Ref<Element>>& own)
{
    // The inherited list is the caller's temporary and is extended in place. A name declared on
    // two levels appears twice, the ancestor's element first.
    inherited.insert(inherited.end(), own.begin(), own.end());
    return inherited;
}

// Optional lists stay null until something is added, so code that reads them must test for null as
// well as for empty.
Ref<MutableArray> createdList(Ref<MutableArray>& list)
{
    if (!list)
        list = MutableArray::array();
    return list;
}

} // namespace

// These two tables exist from the start, which lets the methods below use them without a null
// test; the action and value tables are created on demand.
OVEntity::OVEntity()
    : attributeDic_(MutableDictionary::dictionary())
    , relationshipDic_(MutableDictionary::dictionary())
{
}

OVEntity::~OVEntity() = default;

Ref<String> OVEntity::description() const { return String::format("%@ %@", Object::description(), name_); }

void OVEntity::setName(const String* name) { name_ = copiedString(name); }

// An entity "Person" without a class name of its own answers "Person".
Ref<String> OVEntity::className() const { return className_ ? className_ : name_; }

void OVEntity::setClassName(const String* className) { className_ = copiedString(className); }

void OVEntity::setExternalName(const String* externalName) { externalName_ = copiedString(externalName); }

// True for a name such as "app.person", false for "person" and for an entity without external
// name.
bool OVEntity::externalNameHasSchema() const
{
    return externalName_ && externalName_->rangeOfString(*"."_s).found();
}

bool OVEntity::isTXObjectEntity() const { return name_ && name_->isEqualToString("TXObject"_s.get()); }

// An entity without class description counts as a table entity.
bool OVEntity::isTableEntity() const
{
    auto* metaClass = txclass();
    return !metaClass || metaClass->isTableClass();
}

OVModel* OVEntity::model() const noexcept { return model_.get(); }

// The description is held as a plain pointer. The reference to its row, set together with it,
// decides whether the pointer may still be answered: once the row is gone the result is nil. The
// description must therefore live as long as its row.
TXClassDescription* OVEntity::txclass() const noexcept { return txclassRow_.get() ? txclass_ : nullptr; }

void OVEntity::setTXClass(TXClassDescription* txclass)
{
    txclass_ = txclass;
    txclassRow_ = txclass ? &txclass->row() : nullptr;
}

void OVEntity::setModel(OVModel* model) { model_ = model; }

// Nil without a class description, so callers need a fallback, such as the root entity in
// objectIDEntityName().
OVEntity* OVEntity::tableEntity() const
{
    if (!txclass())
        return nullptr;
    if (!slots_)
        slots_ = std::make_unique<OVEntitySlots>();
    return slots_->tableEntity(*this);
}

// An entity stored in another entity's table leaves the schema to that one. Entities whose names
// begin with "TXObject_" are excluded even when they have no other table.
bool OVEntity::isResponsibleForSchemaModifications() const
{
    OVEntity* table = tableEntity();
    return (!table || table == this) && !(name_ && name_->hasPrefix("TXObject_"_key));
}

// Objects that share a table share one entity name in their identifiers. Without a table entity
// the top of the tree is used: if Dog is below Animal, both answer "Animal".
Ref<String> OVEntity::objectIDEntityName() const
{
    if (OVEntity* table = tableEntity())
        return table->name();
    return rootEntity()->name();
}

void OVEntity::setCareRelationshipName(const String* name) { careRelationshipName_ = copiedString(name); }

void OVEntity::setInverseCareRelationshipName(const String* name)
{
    inverseCareRelationshipName_ = copiedString(name);
}

// The nearest dictionary on the way up is answered whole; an entity's own one replaces its
// parent's and is not merged with it.
Ref<Dictionary> OVEntity::labelingDic() const
{
    if (labelingDic_ || !parentEntity_)
        return labelingDic_;
    return parentEntity_->labelingDic();
}

void OVEntity::addFaultingKey(const String* key)
{
    if (key)
        createdList(faultingKeys_)->addObject(const_cast<String*>(key));
}

void OVEntity::addUDPBlackListAttribute(const String& name)
{
    createdList(udpBlackList_)->addObject(const_cast<String*>(&name));
}

void OVEntity::addOptimisticLockingBlackListAttribute(const String& name)
{
    createdList(optimisticLockingBlackList_)->addObject(const_cast<String*>(&name));
    // Stamped because the list takes part in OVAttribute::isSnapshotType().
    noteResolutionChange();
}

// Replaces the entity's own names; those of its ancestors stay in force. The list is emptied
// before the new names are read, so the argument must not be that same list.
void OVEntity::setOptimisticLockingBlackList(const Array& names)
{
    auto list = createdList(optimisticLockingBlackList_);
    list->removeAllObjects();
    list->addObjectsFromArray(names);
    noteResolutionChange();
}

// A name listed by an ancestor holds for the entities below it, and a sub entity cannot lift it.
bool OVEntity::isOptimisticLockingBlackListProperty(const String& name) const
{
    for (const OVEntity* entity = this; entity; entity = entity->parentEntity()) {
        if (entity->optimisticLockingBlackList_ && entity->optimisticLockingBlackList_->containsObject(&name))
            return true;
    }
    return false;
}

// Each entry is itself an array of attribute names, so one call adds one constraint, which may
// span several attributes.
void OVEntity::addUniqueConstraintAttributes(Array* names) { createdList(uniqueConstraints_)->addObject(names); }

bool OVEntity::hasUniqueConstraints() const { return uniqueConstraints_ && uniqueConstraints_->count() > 0; }

void OVEntity::addExplicitIndexAttributes(Array* names) { createdList(explicitIndexes_)->addObject(names); }

bool OVEntity::hasExplicitIndexes() const { return explicitIndexes_ && explicitIndexes_->count() > 0; }

// Looks at the entity's own tables alone. A sub entity may therefore declare a name again that its
// parent has, which OVAttribute::rootAttribute() resolves.
bool OVEntity::hasPropertyNamed(const String& name) const
{
    return attributeDic_->objectForKey(name) || relationshipDic_->objectForKey(name);
}

void OVEntity::addAttribute(OVAttribute* attribute)
{
    if (!attribute || !attribute->name())
        throw InvalidArgumentException("OVEntity addAttribute: an attribute with a name is required");
    const auto& name = attribute->name();
    // Attributes and relationships share one set of names, so an attribute is refused for a
    // relationship's name too, and the other way round.
    if (hasPropertyNamed(*name))
        raiseEntavoError(32, {name, name_});
    attributeDic_->setObjectForKey(attribute, *name);
    // Moves the attribute's back reference here; one added to several entities points to the last.
    attribute->setEntity(this);
    noteResolutionChange();
}

void OVEntity::addRelationship(OVRelationship* relationship)
{
    auto name = relationship ? relationship->name() : nullptr;
    if (!name)
        throw InvalidArgumentException("OVEntity addRelationship: a relationship with a name is required");
    if (hasPropertyNamed(*name)) {
        SRLog("_attributeDic %@", attributeDic_);
        SRLog("_relationshipDic %@", relationshipDic_);
        // The destination may not be resolved, in which case the error carries nil in its place.
        OVEntity* destination = relationship->destinationEntity();
        raiseEntavoError(20, {destination ? destination->name() : nullptr, name, name_});
    }
    relationshipDic_->setObjectForKey(relationship, *name);
    relationship->setEntity(this);
    noteResolutionChange();
}

void OVEntity::removeAttribute(const String& name)
{
    attributeDic_->removeObjectForKey(name);
    noteResolutionChange();
}

void OVEntity::removeRelationship(const String& name)
{
    relationshipDic_->removeObjectForKey(name);
    noteResolutionChange();
}

// Sets the upward link alone. The parent's list of sub entities is kept by addSubEntity() and
// removeSubEntity(), which call this.
void OVEntity::setParentEntity(OVEntity* entity)
{
    parentEntity_ = entity;
    noteResolutionChange();
}

void OVEntity::noteResolutionChange() noexcept { resolutionChangeStamp_ = OVModelGeneration::advance(); }

// Takes the highest stamp from here to the root: with 5 here and 9 in the parent the answer is 9.
// Moving the entity below a parent stamped 3 does not lower it, because setParentEntity() has just
// given the entity a newer stamp. This needs advance() to hand out rising numbers.
uint64_t OVEntity::resolutionStamp() const noexcept
{
    uint64_t stamp = 0;
    for (const OVEntity* entity = this; entity; entity = entity->parentEntity())
        stamp = std::max(stamp, entity->resolutionChangeStamp_);
    return stamp;
}

Ref<OVAttribute> OVEntity::attributeNamed(const String& name) const { return tableEntry<OVAttribute>(attributeDic_.get(), name); }

Ref<OVRelationship> OVEntity::relationshipNamed(const String& name) const
{
    return tableEntry<OVRelationship>(relationshipDic_.get(), name);
}

OVAttributeList OVEntity::attributes() const { return valuesOf<OVAttribute>(attributeDic_.get()); }

Ref<Array> OVEntity::attributeNames() const { return attributeDic_->allKeys(); }

OVAttributeList OVEntity::sortedAttributes() const { return sortedByName(attributes()); }

OVRelationshipList OVEntity::relationships() const { return valuesOf<OVRelationship>(relationshipDic_.get()); }

OVRelationshipList OVEntity::sortedRelationships() const { return sortedByName(relationships()); }

// The table entity's key comes first, even over a key set here, because the rows live in that
// table. Otherwise the entity's own key applies, then the parent's. Comparing with this keeps an
// entity that is its own table from calling itself without end.
Ref<OVAttribute> OVEntity::primaryKeyAttribute() const
{
    OVEntity* table = tableEntity();
    if (table && table != this)
        return table->primaryKeyAttribute();
    if (primaryKeyAttribute_ || !parentEntity_)
        return primaryKeyAttribute_;
    return parentEntity_->primaryKeyAttribute();
}

Ref<String> OVEntity::primaryKeyAttributeName() const
{
    auto primaryKey = primaryKeyAttribute();
    return primaryKey ? primaryKey->name() : nullptr;
}

// Lists just the key set on this entity: a sub entity that inherits its key answers an empty list
// here, although primaryKeyAttribute() finds one.
OVAttributeList OVEntity::primaryKeyAttributes() const
{
    if (!primaryKeyAttribute_)
        return {};
    return {primaryKeyAttribute_};
}

void OVEntity::addAction(OVAction* action)
{
    addNamedEntry(*this, actionDic_, action, "OVEntity addAction: an action with a name is required");
}

void OVEntity::removeAction(const String& name)
{
    if (actionDic_)
        actionDic_->removeObjectForKey(name);
}

Ref<OVAction> OVEntity::actionNamed(const String& name) const { return tableEntry<OVAction>(actionDic_.get(), name); }

std::vector<Ref<OVAction>> OVEntity::actions() const { return valuesOf<OVAction>(actionDic_.get()); }

// Runs from the root down to this entity, so an action redefined here follows the inherited one of
// the same name. findActionNamed() is the way to get the one that applies.
std::vector<Ref<OVAction>> OVEntity::allActions() const
{
    return inheritedThenOwn(parentEntity_ ? parentEntity_->allActions() : std::vector<Ref<OVAction>> {}, actions());
}

// The nearest declaration wins: the entity's own action hides one of the same name further up.
Ref<OVAction> OVEntity::findActionNamed(const String& name) const
{
    if (auto action = actionNamed(name))
        return action;
    return parentEntity_ ? parentEntity_->findActionNamed(name) : nullptr;
}

void OVEntity::addValue(OVValue* value)
{
    addNamedEntry(*this, valueDic_, value, "OVEntity addValue: a value with a name is required");
}

void OVEntity::removeValue(const String& name)
{
    if (valueDic_)
        valueDic_->removeObjectForKey(name);
}

Ref<OVValue> OVEntity::valueNamed(const String& name) const { return tableEntry<OVValue>(valueDic_.get(), name); }

std::vector<Ref<OVValue>> OVEntity::values() const { return valuesOf<OVValue>(valueDic_.get()); }

std::vector<Ref<OVValue>> OVEntity::allValues() const
{
    return inheritedThenOwn(parentEntity_ ? parentEntity_->allValues() : std::vector<Ref<OVValue>> {}, values());
}

Ref<OVValue> OVEntity::findValueNamed(const String& name) const
{
    if (auto value = valueNamed(name))
        return value;
    // A miss is logged on each level as the calls return: a name unknown to an entity with two
    // ancestors gives three lines, the root's first.
    auto inherited = parentEntity_ ? parentEntity_->findValueNamed(name) : nullptr;
    if (!inherited)
        SRLog("Nothing registered for %@ %@", &name, valueDic_);
    return inherited;
}

OVAttributeList OVEntity::allAttributes() const
{
    // Created inside a const method, since the slots hold nothing that changes what the entity
    // describes.
    if (!slots_)
        slots_ = std::make_unique<OVEntitySlots>();
    return slots_->lineageAttributes(*this);
}

OVRelationshipList OVEntity::allRelationships() const
{
    if (!slots_)
        slots_ = std::make_unique<OVEntitySlots>();
    return slots_->lineageRelationships(*this);
}

// Inherited names are included, with the attributes placed before the relationships.
Ref<Array> OVEntity::allPropertyNames() const
{
    auto names = MutableArray::array();
    for (const auto& attribute : allAttributes())
        names->addObject(attribute->name().get());
    for (const auto& relationship : allRelationships())
        names->addObject(relationship->name().get());
    return names;
}

// The entity must not be nil. Nothing checks whether it is listed already or has another parent,
// so remove it from its old parent first.
void OVEntity::addSubEntity(OVEntity* entity)
{
    subEntities_.emplace_back(entity);
    entity->setParentEntity(this);
}

void OVEntity::removeSubEntity(OVEntity* entity)
{
    auto found = std::find(subEntities_.begin(), subEntities_.end(), entity);
    // An entity that is not a direct child is left alone, its parent link included.
    if (found == subEntities_.end())
        return;
    // The list may hold the last reference; this one keeps the entity alive until the link is
    // cleared and the entry erased.
    Ref<OVEntity> keepAlive = *found;
    entity->setParentEntity(nullptr);
    subEntities_.erase(found);
}

OVEntity* OVEntity::rootEntity() const
{
    const OVEntity* entity = this;
    while (entity->parentEntity())
        entity = entity->parentEntity();
    return const_cast<OVEntity*>(entity);
}

// Starts with this entity and ends with the root.
std::vector<OVEntity*> OVEntity::superEntitiesIncludingSelf() const
{
    std::vector<OVEntity*> chain;
    for (const OVEntity* entity = this; entity; entity = entity->parentEntity())
        chain.push_back(const_cast<OVEntity*>(entity));
    return chain;
}

// Direct children come first, then what lies below each of them. If A has B and C, and B has D, A
// answers B, C, D.
OVEntityList OVEntity::subEntitiesVisitChildren() const
{
    OVEntityList visited = subEntities_;
    for (const auto& sub : subEntities_) {
        auto below = sub->subEntitiesVisitChildren();
        visited.insert(visited.end(), below.begin(), below.end());
    }
    return visited;
}

// Puts the entity itself last: B, C, D, A for the same tree. Callers that need a parent before its
// children want allSubEntitiesIncludingSelf().
OVEntityList OVEntity::subEntitiesVisitChildrenIncludingSelf() const
{
    auto visited = subEntitiesVisitChildren();
    visited.emplace_back(const_cast<OVEntity*>(this));
    return visited;
}

// Goes down branch by branch, each entity ahead of those below it: A, B, D, C for the tree above.
OVEntityList OVEntity::allSubEntitiesIncludingSelf() const
{
    OVEntityList visited {Ref<OVEntity>(const_cast<OVEntity*>(this))};
    for (const auto& sub : subEntities_) {
        auto below = sub->allSubEntitiesIncludingSelf();
        visited.insert(visited.end(), below.begin(), below.end());
    }
    return visited;
}

bool OVEntity::isKindOfEntity(const OVEntity* entity) const
{
    if (!entity) {
        SRLog("Warning: isKindOfEntity called with argument nil");
        return false;
    }
    for (const OVEntity* ancestor = this; ancestor; ancestor = ancestor->parentEntity()) {
        if (ancestor == entity)
            return true;
    }
    // Entities named with the "TXObject_" prefix count as a kind of ancestor to any entity,
    // without being in its parent chain.
    return entity->name_ && entity->name_->hasPrefix("TXObject_"_key);
}

// Needs a model to look the name up and raises without one; a name the model does not know answers
// false.
bool OVEntity::isKindOfEntityNamed(const String& name) const
{
    if (!model_)
        throw InternalInconsistencyException("OVEntity should have ivar _model set!");
    auto entity = model_->entityNamed(name);
    return entity && isKindOfEntity(entity.get());
}

Ref<Object> OVEntity::createCustomInstance()
{
    // A meta entity answers what it already has, which may be nil, and creates nothing.
    if (isMetaEntity_)
        return customInstance_;
    const Class* customClass = nullptr;
    if (auto* metaClass = txclass()) {
        if (auto className = metaClass->entityNameWithModulePrefix())
            customClass = classNamed(className->utf8());
    }
    // The instance is made once. Without a class of its own the entity takes over its parent's
    // instance, so both then hold the same object.
    if (!customInstance_) {
        if (customClass)
            customInstance_ = customClass->createInstance();
        else if (parentEntity_)
            customInstance_ = parentEntity_->createCustomInstance();
    }
    static const Selector setEntity("setEntity:");
    // Repeated on each call, since an instance shared with the parent was last told of the parent:
    // afterwards it refers to the entity that was asked most recently.
    if (customInstance_ && customInstance_->respondsToSelector(setEntity))
        customInstance_->perform(setEntity, {Ref<Object>(this)});
    return customInstance_;
}
