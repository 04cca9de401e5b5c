/*
 * Changes a property of an object by key and decides beforehand whether the change may happen. A
 * set compares the new value with the held one, asks for permission unless it is forced or a
 * direct update, and then writes to an attribute, a relation carrier, a custom logic value, a
 * class setter or a transient slot. Attribute and relationship writes register an undo record and
 * run between willChangeProperty, which may take a snapshot and so must come first, and
 * didChangeProperty, which runs custom logic and tells observers. Refusal texts travel through
 * SRErrorManager, and undo records come back through the takeValueForKeyWithUndoDic method.
 */
#include "Entavo/Objects/OVObject.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Undo/SRUndoManager.h"
#include "Entavo/EditingContexts/OVDirectUpdateSuppression.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVPropertyID.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/MetaModel/TXPropertyDescription.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVChangePropertyRule.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/Objects/SRDuplicationManager.h"
#include "Entavo/Objects/OVKeyForm.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

DEFINE_NOTIFICATION_NAME(OVObjectDidChangeNotification);

namespace {

// Keys with this prefix are handed to the entity's custom instance with the prefix cut off, see
// the end of takeValueForKey.
constexpr std::string_view customLogicValuePrefix = "customLogicValue_";

bool keyIsOneOf(const String& key, std::initializer_list<std::string_view> names)
{
    return std::any_of(names.begin(), names.end(), [&key](std::string_view name) { return key.isEqualToASCII(name); });
}

// The changes of other clients, of deletions and of form proxies are not checked again.
bool changesGoUnchecked(const OVEditingContext* context, const String& key)
{
    // Both permission methods ask this first, so in these three context states neither rights,
    // rules nor custom logic are consulted.
    if (context && (context->isDeleting() || context->populatingChangesToRealObject() || context->isUDPing()))
        return true;
    return keyIsOneOf(key, {"objectModifications"});
}

Ref<String> upperCaseUserName(OVEditingContext* context)
{
    // Nil without a context or a user name. The helpers below answer false on nil, so a true
    // answer from them also proves that the context is not null; the override branches rely on
    // this when they log the user name.
    Ref<String> name = context ? context->currentUserName() : nullptr;
    return name ? name->uppercaseString() : nullptr;
}

bool isSuperUser(OVEditingContext* context)
{
    Ref<String> name = upperCaseUserName(context);
    return name && context->isSuperUser(*name);
}

bool isPowerUser(OVEditingContext* context)
{
    Ref<String> name = upperCaseUserName(context);
    return name && context->isPowerUser(*name);
}

// The user name that may override change rules besides the super users.
bool isBackDoorUser(OVEditingContext* context)
{
    Ref<String> name = upperCaseUserName(context);
    if (!name)
        return false;
    Ref<String> backDoor = UserDefaults::standardUserDefaults().stringForKey("OVBackDoorUserName"_key);
    // The user name is upper-cased before this comparison, so a name set in the defaults has to be
    // written in capitals to match.
    return name->isEqualToString(backDoor ? backDoor.get() : "SYSADMIN"_s.get());
}

const Ref<String>& backDoorMessage()
{
    static const Ref<String> message = "We change the value anyway (back door)!!"_s;
    return message;
}

// A message the custom logic or a rule left is taken and reported again, so it reaches the user.
void reenterPendingMessage()
{
    if (!SRErrorManager::hasMessage())
        return;
    if (Ref<String> message = SRErrorManager::message())
        SRErrorManager::inputMessage(*message);
}

// YES when some change rule decides for the change without a refusal text.
bool someChangeRuleAllows(OVObject& object, const String& key)
{
    // Having no rules gives no permission here, whereas changeRulesAllow takes the same case as
    // consent. The search also goes on past a refusing rule: with the rules [refuses, allows] this
    // answers true, while changeRulesAllow stops at the first one and refuses an ordinary user.
    Ref<Array> rules = object.changePropertyRules();
    if (!rules)
        return false;
    for (const auto& element : *rules) {
        auto* rule = as<OVChangePropertyRule>(element.get());
        Ref<String> message;
        if (rule && rule->leaveForPropertyName(key, object, &message) && !message)
            return true;
    }
    return false;
}

// Without the update right only rules that allow the change let it through.
bool changeAllowedWithoutUpdateRight(OVObject& object, const String& key)
{
    OVEditingContext* context = object.editingContext();
    // Without a context there is no user or right to test, so the change passes.
    if (!context)
        return true;
    Ref<OVObject> user = context->currentUser();
    // Both answers are fetched before the test so that the log below can show which of the two was
    // missing.
    const bool accessGranted = context->updateAccessGranted(object, user.get());
    const bool updateEnabled = context->isUpdateEnabled();
    if (accessGranted && updateEnabled)
        return true;
    // This key passes even without the right. In the normal sequence shouldChangeProperty has by
    // then compared the current owner with the user.
    if (keyIsOneOf(key, {"ownerId"}))
        return true;
    if (someChangeRuleAllows(object, key))
        return true;
    SRLog("updateEnabled %d", updateEnabled);
    SRLog("updateAccessGranted %d", accessGranted);
    return false;
}

// The first deciding change rule answers; a refusal text is shown, and super users and the back
// door user change anyway.
bool changeRulesAllow(OVObject& object, const String& key)
{
    Ref<Array> rules = object.changePropertyRules();
    if (!rules)
        return true;
    OVEditingContext* context = object.editingContext();
    for (const auto& element : *rules) {
        auto* rule = as<OVChangePropertyRule>(element.get());
        Ref<String> message;
        // A false answer means that the rule has no opinion on this key, so the next one is asked.
        // A true answer decides, and the message tells which way: nil allows, a text refuses.
        if (!rule || !rule->leaveForPropertyName(key, object, &message))
            continue;
        if (!message)
            return true;
        // The refusal text is reported before the user is looked at, so an overriding user sees
        // both the reason and the note that the change happens anyway.
        SRErrorManager::inputMessage(*message);
        if (!isSuperUser(context) && !isBackDoorUser(context))
            return false;
        SRErrorManager::inputMessage(*backDoorMessage());
        SRLog("%@ changes %@ of %@ against the rule: %@", context->currentUserName(), &key, &object, message);
        return true;
    }
    return true;
}

// The meta class has its own code checking proposed values. The meta rows answer it by key; rows
// that do not know the key have no such code.
bool hasShouldChangeToValueCode(TXClassDescription* metaClass)
{
    if (!metaClass)
        return false;
    Ref<Object> code;
    try {
        code = metaClass->row().valueForKey("shouldChangePropertyToValueCode"_key);
    } catch (const UndefinedKeyException&) {
        return false;
    }
    auto* text = as<String>(code.get());
    return text && text->length() > 0;
}

// The name of the dependent property: the meta property row with the record's property id when
// the model has meta property rows, else the name the record carries.
Ref<String> dependentPropertyName(OVEditingContext& context, const Dictionary& record)
{
    auto* propertyID = as<OVPropertyID>(record.objectForKey("propertyId"));
    if (propertyID && context.entityNamed(*"TXProperty"_s, false)) {
        Ref<OVObject> row = context.objectWithPrimaryKey(Number::numberWithInt(propertyID->propertyId()).get(), *"TXProperty"_s);
        // A missing row or a name that is not text falls through to the name in the record.
        if (auto name = row ? as<String>(row->valueForKey("name"_key)) : nullptr)
            return name;
    }
    return Ref<String>(as<String>(record.objectForKey("propertyName")));
}

// Every dependent derived value, computed with the proposed value assumed, must be acceptable to
// its own object.
bool dependentValuesAccept(OVObject& object, const String& key)
{
    // Only dependents whose class has checking code are computed. Say a total depends on a price:
    // for a proposed price the custom logic computes the total as it would become, and the total's
    // object is asked about that value. Its shouldChangePropertyToValue in turn checks its own
    // dependents, so the question runs down the chain, and one refusal anywhere stops the first
    // change.
    OVEditingContext* context = object.editingContext();
    TXClassDescription* metaClass = object.txclass();
    TXPropertyDescription* property = metaClass ? metaClass->propertyNamed(key) : nullptr;
    if (!context || !property || property->suppressShouldChangePopulation())
        return true;
    // The object and property stay marked as under the check for the scope; cycles stop there.
    if (!context->registerInvalidationDepOperationForProperty(key, object))
        return true;
    // The mark must also go when a check below refuses or throws, else later checks of this
    // property would be taken for a cycle and pass unasked.
    ScopeGuard checked([&] { context->deregisterInvalidationDepOperationForProperty(key, object); });
    Ref<Array> records = context->invalidationDependenciesForObject(object, key);
    if (!records)
        return true;
    for (const auto& element : *records) {
        auto* record = as<Dictionary>(element.get());
        auto* dependent = record ? as<OVObject>(record->objectForKey("object")) : nullptr;
        if (!dependent || !hasShouldChangeToValueCode(dependent->txclass()))
            continue;
        auto* instance = dependent->entity() ? as<OVCustomClassProtocol>(dependent->entity()->customInstance().get()) : nullptr;
        Ref<String> name = dependentPropertyName(*context, *record);
        if (!instance || !name)
            continue;
        Ref<Object> dependentValue = instance->valueForKey(*name, *dependent);
        if (!dependent->shouldChangePropertyToValue(*name, dependentValue.get())) {
            reenterPendingMessage();
            return false;
        }
    }
    return true;
}

// An interned key as a dictionary key.
Ref<Object> keyObject(const Key& key) { return Ref<Object>(const_cast<Key*>(&key)); }

// Records the way back to the old value; an undo hands it to takeValueForKeyWithUndoDic. Without a
// context or an undo manager the change goes ahead unrecorded.
void registerValueUndo(OVObject& object, const String& key, Object* oldValue)
{
    OVEditingContext* context = object.editingContext();
    if (!context || !context->undoManager())
        return;
    static const Selector undoSelector("takeValueForKeyWithUndoDic:");
    // The undo dictionary {"key": key, "value": old value} is made only if the change is undone.
    context->undoManager()->registerUndoWithTarget(&object, undoSelector,
        {{{keyObject("key"_key), Ref<Object>(const_cast<String*>(&key))}, {keyObject("value"_key), Ref<Object>(oldValue)}}});
}

void invalidateInverseCarriersOfOldValue(OVObject& object, const String& key, Object* oldValue)
{
    // A to-many value is an array, not an object, so the cast yields null and nothing is
    // invalidated for it.
    auto* oldObject = as<OVObject>(oldValue);
    Ref<OVRelationship> relationship = object.entity() ? object.entity()->findRelationshipNamed(key) : nullptr;
    if (!oldObject || !relationship)
        return;
    for (const auto& inverse : relationship->rootRelationship()->inverseRelationships()) {
        const Ref<String> inverseName = inverse->name();
        OVRelationCarrier* carrier = oldObject->relationCarrierForKey(*inverseName, false);
        if (!carrier)
            continue;
        SRLog("ATTENTION: Invalidating relationCarrier %@::%@", oldObject->entity()->name(), inverseName);
        carrier->invalidate();
    }
}

// The steps of the change sequence, in the order of OVObject::takeValueForKey; they mirror the
// read side (OVObjectValues.cpp).

// "head.rest": the head's value takes the rest of the path.
bool takeValueAtKeyPath(OVObject& object, Object* value, const String& keyPath, bool checked, bool force)
{
    // The object at the start of the path is asked with the whole path as key. The object that
    // finally takes the value runs its own checks under the remaining key, and the undo record and
    // change notices belong to that object.
    if (checked && !object.shouldChangeProperty(keyPath))
        return false;
    OVKeyForm madeForText;
    const OVKeyForm& form = OVKeyForm::of(keyPath, madeForText);
    Ref<Object> head = object.valueForKey(*form.base);
    if (auto* headObject = as<OVObject>(head.get()))
        return headObject->takeValueForKeyForce(value, form.rest, force);
    // With nothing at the head there is no receiver, so the value is dropped and the caller gets
    // false.
    if (!head)
        return false;
    // Heads that are not OVObjects take the value through plain key access, which has no force
    // flag.
    head->takeValueForKey(value, *form.rest);
    return true;
}

// YES when the object holds the value already (a derived attribute counts as holding nil). A value
// from the store that is already held still tells the inverse carriers of the old value to reload.
bool isCurrentValue(OVObject& object, const OVAttribute* attribute, const String& key, Object* newValue)
{
    // Setting nil on a derived attribute therefore ends here as already done, without computing
    // the attribute; any other value goes on to the checks.
    Ref<Object> oldValue = attribute && !attribute->isConcrete() ? nullptr : object.valueForKey(key);
    if (!::isEqual(oldValue.get(), newValue))
        return false;
    if (OVEditingContext::suppressDirectUpdateActivity())
        invalidateInverseCarriersOfOldValue(object, key, oldValue.get());
    return true;
}

// The rights, the rules and the custom logic decide; an XML import is not asked about values.
// Asked only when the change is neither forced nor a direct update.
bool changeIsAllowed(OVObject& object, const String& key, Object* newValue)
{
    // The key is asked before the value, so a property the user may not touch is refused without
    // computing dependent values. The zeros in the log text are fixed because the caller comes
    // here only when both flags are off.
    if (!object.shouldChangeProperty(key)) {
        SRLog("force 0 suppressDirectUpdateActivity 0 shouldChangeProperty 0");
        return false;
    }
    OVEditingContext* context = object.editingContext();
    const bool importing = context && context->importingXML();
    // An import still has to pass the key check above; it is spared only the check of the value.
    return importing || object.shouldChangePropertyToValue(key, newValue);
}

bool takeAttributeValue(OVObject& object, const String& key, Object* newValue)
{
    // This compares with the stored value, while the caller compared with what valueForKey answers
    // or with nil for a derived attribute. A stored value that is already equal thus causes no
    // undo record and no change notice.
    Ref<Object> current(nilForNull(object.storedValueForKey(key)));
    if (::isEqual(current.get(), newValue))
        return true;
    registerValueUndo(object, key, current.get());
    // This has to come before the store, because the snapshot taken in it must still hold the old
    // value.
    object.willChangeProperty(&key);
    object.takeStoredValueForKey(newValue, key);
    object.didChangeProperty(&key);
    return true;
}

// A fetched inverse list on either side must learn of the change, or it keeps a stale member.
// YES when that already gave this side the new value.
bool forwardToInverseList(OVObject& object, OVRelationship& relationship, OVRelationCarrier& carrier, Object* newValue,
    OVObject* oldObject, bool force)
{
    Ref<OVRelationship> inverse = relationship.inverseRelationship();
    // Without an inverse, or with a to-one inverse, nothing is forwarded and the caller sets this
    // side itself.
    if (!inverse || !inverse->isToMany())
        return false;
    auto* newObject = as<OVObject>(newValue);
    OVEditingContext* context = object.editingContext();
    const bool importing = context && context->importingXML();
    const Ref<String> inverseName = inverse->name();
    // A list that was never fetched holds no members that could be stale, so it normally needs no
    // update. An XML import or a relationship that validates its inverse list updates it
    // regardless.
    const auto listFetched = [&](OVObject* owner) { return owner && owner->isRelationshipFired(*inverseName); };
    if (!relationship.validateToManyBackRelationship() && !importing && !listFetched(newObject) && !listFetched(oldObject))
        return false;
    // The old owner comes first. The removal works on both sides, so run after the addition it
    // could clear the value just set. Moving from X to Y removes this object from X's list and
    // adds it to Y's; if the carrier then answers Y, the caller has nothing left to do.
    if (oldObject)
        oldObject->removeObjectFromBothSidesOfRelationshipWithKey(&object, *inverseName, true, false, force);
    if (newObject)
        newObject->addObjectToBothSidesOfRelationshipWithKey(&object, *inverseName, false, force);
    // An old owner whose list lacked this object leaves this side to be set by the caller.
    return ::isEqual(carrier.value().get(), newValue);
}

// A to-one relationship also sets its foreign key, unless that is the primary key.
void takeForeignKeyOfRelationship(OVObject& object, OVRelationship& relationship, OVObject* newObject, bool force)
{
    Ref<OVAttribute> source = relationship.sourceAttribute();
    Ref<String> primaryKeyName = object.entity()->primaryKeyAttributeName();
    // To-many relationships keep no foreign key on this side, and overwriting the primary key
    // would change the identity of the object.
    if (!source || relationship.isToMany() || (primaryKeyName && source->name()->isEqualToString(primaryKeyName.get())))
        return;
    Ref<OVAttribute> destinationAttribute = relationship.destinationAttribute();
    // If the new object's destination attribute holds 7, the source attribute here becomes 7.
    // Clearing the relationship sets it to nil.
    Ref<Object> foreignKey = newObject && destinationAttribute ? newObject->valueForKey(*destinationAttribute->name()) : nullptr;
    // The foreign key goes through the full change sequence as an attribute of its own, with its
    // own comparison, undo record and notices. The force flag is passed on so that a forced
    // relationship change is not stopped halfway.
    object.takeValueForKeyForce(foreignKey.get(), source->name().get(), force);
}

// The key must name a relationship of the entity. The carried value is read before the inverse
// lists are touched, so the undo record below holds the original value even if forwarding has
// already altered this side.
bool takeRelationshipValue(OVObject& object, OVRelationCarrier& carrier, const String& key, Object* newValue,
    bool suppressForwardToInverseRelationship, bool force)
{
    Ref<Object> carried = carrier.value();
    if (::isEqual(carried.get(), newValue))
        return true;
    Ref<OVRelationship> relationship = object.entity()->findRelationshipNamed(key);
    auto* newObject = as<OVObject>(newValue);
    if (!suppressForwardToInverseRelationship
        && forwardToInverseList(object, *relationship, carrier, newValue, as<OVObject>(carried.get()), force))
        return true;

    // The undo record keeps the members as they are now, not the list that changes below.
    registerValueUndo(object, key, carrier.isToMany() && carried ? carried->copy().get() : carried.get());
    object.willChangeProperty(&key);
    if (carrier.isToMany()) {
        auto* list = as<Array>(newValue);
        // Nil, or anything else that is not an array, leaves an empty list rather than no list.
        carrier.setFetchResult(list ? *list : *Array::array(), nullptr, nullptr);
    } else {
        carrier.setValue(newValue);
    }
    OVEditingContext* context = object.editingContext();
    // An object that belongs to no context yet joins the context of the object it is linked to.
    if (newObject && context && !newObject->editingContext())
        context->insertObject(*newObject);
    takeForeignKeyOfRelationship(object, *relationship, newObject, force);
    object.didChangeProperty(&key);
    return true;
}

// A transient value, recorded in the history where the object keeps one.
void takeTransientValue(OVObject& object, const String& key, Object* newValue)
{
    // The value is stored first, and the history hook is optional: classes without the selector
    // are done here. A nil value is recorded by leaving "value" out of the dictionary.
    object.setIVarObject(newValue, key);
    static const Selector setHistory("setHistoryAttributeFromDic:");
    if (!object.respondsToSelector(setHistory))
        return;
    auto historyDic = MutableDictionary::dictionary();
    if (newValue)
        historyDic->setObjectForKey(newValue, "value");
    historyDic->setObjectForKey(const_cast<String*>(&key), "key");
    historyDic->setObjectForKey(Date::date().get(), "date");
    object.perform(setHistory, {Ref<Object>(historyDic)});
}

} // namespace

// Asks in a fixed order: unchecked contexts, ownership keys, the update right, custom logic,
// change rules. An early yes skips the later questions, so moving a step changes who may override
// what.
bool OVObject::shouldChangeProperty(const String& key)
{
    OVEditingContext* context = editingContext_.get();
    if (changesGoUnchecked(context, key))
        return true;

    if (keyIsOneOf(key, {"owner", "ownerId", "group", "privileges", "filePrivileges", "folderPrivileges"})) {
        // For these keys a super user passes without any further question. Others are refused if
        // the object has an owner who is not the current user; an object without an owner goes on
        // to the remaining checks.
        if (isSuperUser(context))
            return true;
        Ref<Object> owner = valueForKey("owner"_key);
        Ref<OVObject> user = context ? context->currentUser() : nullptr;
        if (owner && !::isEqual(owner.get(), user.get()))
            return false;
    }

    if (!changeAllowedWithoutUpdateRight(*this, key))
        return false;

    OVCustomClassProtocol* instance = customInstance();
    if (instance && !instance->shouldChangeProperty(key, *this)) {
        reenterPendingMessage();
        // Custom logic yields to power users, whereas change rules yield to super users and the
        // back door user. An override here also skips the change rules.
        if (!isPowerUser(context))
            return false;
        SRErrorManager::inputMessage(*String::format("%@ shouldChangeProperty %@ returned NO", this, &key));
        SRErrorManager::inputMessage(*backDoorMessage());
        SRLog("%@ changes %@ of %@ against its custom logic", context->currentUserName(), &key, this);
        return true;
    }

    TXClassDescription* metaClass = txclass();
    TXPropertyDescription* property = metaClass ? metaClass->propertyNamed(key) : nullptr;
    // Change rules are not asked for derived properties.
    if (property && property->isDerived())
        return true;

    return changeRulesAllow(*this, key);
}

// Checks the proposed value, not just the key. It is also called directly for dependent objects,
// without shouldChangeProperty before it, and therefore tests the update right again.
bool OVObject::shouldChangePropertyToValue(const String& key, Object* value)
{
    OVEditingContext* context = editingContext_.get();
    if (changesGoUnchecked(context, key))
        return true;
    if (!changeAllowedWithoutUpdateRight(*this, key))
        return false;

    Ref<OVRelationship> relationship = entity_ ? entity_->findRelationshipNamed(key) : nullptr;
    OVEntity* destination = relationship ? relationship->destinationEntity() : nullptr;
    // Nil fits any relationship, and destinations whose entity name starts with TXObject take any
    // value. A value of the wrong entity elsewhere is a programming error and throws instead of
    // returning false.
    if (value && relationship && !relationship->isToMany() && destination && destination->name()
        && !destination->name()->hasPrefix(*"TXObject"_s)) {
        auto* member = as<OVObject>(value);
        if (!member || !member->isKindOfEntity(destination)) {
            Ref<String> text = String::format("%@ relationhip %@ does not like %@!", this, &key, descriptionOf(value));
            SRLog("%@", text);
            throw InternalInconsistencyException(text);
        }
    }

    OVCustomClassProtocol* instance = customInstance();
    // Unlike the refusal in shouldChangeProperty, this one cannot be overridden by any user.
    if (instance && !instance->shouldChangePropertyToValue(key, value, *this)) {
        reenterPendingMessage();
        return false;
    }

    // Dependent values computed meanwhile see the proposed value.
    assumeValue(value, &key);
    // The assumption must end on every way out, also on an exception, or later reads would see a
    // value that was never set.
    ScopeGuard assumed([&] { discardAssumptionForProperty(key); });
    return dependentValuesAccept(*this, key);
}

void OVObject::ownTakeValueForKey(Object* value, const String& key)
{
    takeValueForKey(value, &key, false, false);
}

Ref<Object> OVObject::correctedValueForAttribute(const OVAttribute& attribute, Object* value) const
{
    return attribute.correctedValue(value);
}

bool OVObject::takeValueForKey(Object* value, const String* key)
{
    return takeValueForKey(value, key, false, false);
}

bool OVObject::takeValueForKey(Object* value, const String* key, bool suppressForwardToInverseRelationship)
{
    return takeValueForKey(value, key, suppressForwardToInverseRelationship, false);
}

bool OVObject::takeValueForKeyForce(Object* value, const String* key, bool force)
{
    return takeValueForKey(value, key, false, force);
}

// The other setters end up here. True means that the object holds or has taken the value, false
// that the key was nil, the head of a path was empty or the change was refused.
bool OVObject::takeValueForKey(Object* value, const String* key, bool suppressForwardToInverseRelationship, bool force)
{
    if (!key)
        return false;
    // Custom logic and observers run during the change and may drop the last other reference to
    // this object.
    const Ref<OVObject> keepAlive(this);
    // A forced or direct change skips only the permission questions; undo records and change
    // notices are still made.
    const bool checked = !force && !OVEditingContext::suppressDirectUpdateActivity();
    if (Key::kindOf(*key) == Key::Kind::Path)
        return takeValueAtKeyPath(*this, value, *key, checked, force);
    Ref<Object> standInValue;
    if (isObjectProxy_) {
        if (auto* object = as<OVObject>(value)) {
            standInValue = standInValueFor(*object);
            value = standInValue.get();
        }
    }

    const Ref<OVAttribute> attribute(resolutionForKey(*key).attribute);
    // Correction comes before the comparison, so a value that differs only until it is corrected
    // does not count as a change.
    const Ref<Object> newValue = attribute ? correctedValueForAttribute(*attribute, value) : Ref<Object>(value);
    // Tested before the permissions, so setting the held value again succeeds even for a user
    // without rights.
    if (isCurrentValue(*this, attribute.get(), *key, newValue.get()))
        return true;
    if (checked && !changeIsAllowed(*this, *key, newValue.get()))
        return false;

    if (attribute) {
        const bool taken = takeAttributeValue(*this, *key, newValue.get());
        if (isObjectProxy_ && attribute->isPrimaryKey())
            standInDidTakePrimaryKey(newValue.get());
        return taken;
    }
    // Holding a reference keeps the carrier alive while the change updates the other side and runs
    // callbacks.
    if (const Ref<OVRelationCarrier> carrier {relationCarrierForKey(*key)})
        return takeRelationshipValue(*this, *carrier, *key, newValue.get(), suppressForwardToInverseRelationship, force);
    static const Ref<String> customLogicPrefix = String::withUTF8(customLogicValuePrefix);
    if (key->hasPrefix(*customLogicPrefix)) {
        OVCustomClassProtocol* instance = entityCustomInstance();
        if (instance && instance->implementsCustomLogicValues()) {
            willChangeProperty(key);
            instance->takeCustomLogicValue(newValue.get(), *key->substringFromIndex(customLogicValuePrefix.size()), *this);
            // For "customLogicValue_total" the prefix has 17 characters and the custom logic
            // receives "total", while the change notices carry the full key. If the instance has
            // no such values, the full key goes on to the class setter or the transient store.
            didChangeProperty(key);
            return true;
        }
    }
    if (objectClass().keySetter(*key)) {
        defaultTakeValueForKey(newValue.get(), *key);
        return true;
    }
    takeTransientValue(*this, *key, newValue.get());
    return true;
}

void OVObject::setValueForKey(Object* value, const String& key)
{
    // Lasts to the end of the method, so the set skips the permission questions, the snapshot and
    // the custom logic in didChangeProperty, and the invalidation below also runs under it.
    OVDirectUpdateSuppression suppression;
    takeValueForKey(value, &key);
    if (!keyIsOneOf(key, {"status"}) || !editingContext_)
        return;
    TXClassDescription* metaClass = txclass();
    if (metaClass && metaClass->propertyNamed(key))
        editingContext_->invalidateDependenciesOfObject(*this, key, true);
}

void OVObject::willChangeProperty(const String* key)
{
    if (!key)
        return;
    if (editingContext_)
        editingContext_->objectWillChange(*this, key);
    // Direct updates leave the flag unset, so the first real change after them still takes its
    // snapshot, with the directly set values in it. The context is told of every change, before
    // this test.
    if (OVEditingContext::suppressDirectUpdateActivity() || alreadySnapshotInFirstWillChange_)
        return;
    // Inserted objects and objects without a context or entity get no snapshot, yet the flag is
    // set for them too, so this is decided once.
    if (editingContext_ && !isInsertedObject_ && entity_)
        takeSnapshot();
    alreadySnapshotInFirstWillChange_ = true;
}

void OVObject::didChangeProperty(const String* key)
{
    // Changes of this key stay silent: no notice to the context, no custom logic, no notification.
    if (!key || keyIsOneOf(*key, {"objectModifications"}))
        return;
    const Ref<OVObject> keepAlive(this);
    OVEditingContext* context = editingContext_.get();
    // The context learns of the change before custom logic and observers run.
    if (context)
        context->objectDidChange(*this, key);

    // Keeps txclassId in step with classId for objects outside the meta model that have a meta
    // class.
    if (keyIsOneOf(*key, {"classId"}) && entity_ && !entity_->isMetaEntity() && txclass())
        forceValue(valueForKey("classId"_key).get(), &"txclassId"_key);

    followRightsModelAfterChangeOf(*key);

    // Custom logic reacts only to genuine changes. Direct updates, explicit suppression, changes
    // copied from a form proxy to its real object and duplication all leave it out, but the
    // notification below is still posted.
    const bool customLogicRuns = !OVEditingContext::suppressDirectUpdateActivity() && !OVEditingContext::suppressCustomLogic()
        && !(context && context->populatingChangesToRealObject()) && !SRDuplicationManager::sharedManager().isDuplicating();
    if (customLogicRuns) {
        if (OVCustomClassProtocol* instance = customInstance())
            instance->didChangeProperty(*key, *this);
    }

    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Spares building the dictionary when nobody listens to this object.
    if (!center.hasObserverFor(OVObjectDidChangeNotification, this))
        return;
    auto userInfo = Dictionary::withEntries({{keyObject("propertyName"_key), Ref<Object>(const_cast<String*>(key))}});
    center.postNotificationName(OVObjectDidChangeNotification, this, userInfo.get());
}

void OVObject::takeValueForKeyWithUndoDic(Dictionary& undoDic)
{
    SRLog("takeValueForKeyWithUndoDic: %@", &undoDic);
    auto* key = as<String>(undoDic.objectForKey("key"));
    // A null marker becomes nil again, so undoing a change from nil sets nil. The undo runs as an
    // ordinary unforced change, with permission questions and an undo record of its own. A missing
    // key needs no test because takeValueForKey answers false for it.
    takeValueForKey(nilForNull(undoDic.objectForKey("value")), key);
}

void OVObject::removeObjectFromRelationsipWithUndoDic(Dictionary& undoDic)
{
    SRLog("removeObjectFromRelationsipWithUndoDic: %@", &undoDic);
    auto* key = as<String>(undoDic.objectForKey("key"));
    // The key is dereferenced here, so a record without one is ignored.
    if (key)
        removeObjectFromBothSidesOfRelationshipWithKey(as<OVObject>(undoDic.objectForKey("object")), *key, false, false, false);
}

void OVObject::addObjectToRelationsipWithUndoDic(Dictionary& undoDic)
{
    SRLog("addObjectToRelationsipWithUndoDic: %@", &undoDic);
    auto* key = as<String>(undoDic.objectForKey("key"));
    if (key)
        addObjectToBothSidesOfRelationshipWithKey(as<OVObject>(undoDic.objectForKey("object")), *key, false, false);
}
