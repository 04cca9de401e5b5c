#include "Entavo/Objects/OVObject.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Undo/SRUndoManager.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVPropertyID.h"
#include "Entavo/MetaModel/TXClass.h"
#include "Entavo/MetaModel/TXProperty.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVChangePropertyRule.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/Relationships/OVRelationCarrier.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

const char* const OVObjectDidChangeNotification = "OVObjectDidChangeNotification";

namespace {

constexpr std::string_view customLogicValuePrefix = "customLogicValue_";
constexpr int32_t allPrivileges = 511;

bool keyIsOneOf(const String& key, std::initializer_list<std::string_view> names)
{
    return std::any_of(names.begin(), names.end(), [&key](std::string_view name) { return key.isEqualToASCII(name); });
}

// The changes of other clients, of deletions and of form proxies are not checked again.
bool changesGoUnchecked(const OVEditingContext* context, const String& key)
{
    if (context && (context->isDeleting() || context->populatingChangesToRealObject() || context->isUDPing()))
        return true;
    return keyIsOneOf(key, {"objectModifications"});
}

Ref<String> upperCaseUserName(OVEditingContext* context)
{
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
    Ref<String> backDoor = UserDefaults::standardUserDefaults().stringForKey(*"OVBackDoorUserName"_s);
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
    if (!context)
        return true;
    Ref<OVObject> user = context->currentUser();
    const bool accessGranted = context->updateAccessGranted(object, user.get());
    const bool updateEnabled = context->isUpdateEnabled();
    if (accessGranted && updateEnabled)
        return true;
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
        if (!rule || !rule->leaveForPropertyName(key, object, &message))
            continue;
        if (!message)
            return true;
        SRErrorManager::inputMessage(*message);
        if (!isSuperUser(context) && !isBackDoorUser(context))
            return false;
        SRErrorManager::inputMessage(*backDoorMessage());
        SRLog("%@ changes %@ of %@ against the rule: %@", context->currentUserName(), &key, &object, message);
        return true;
    }
    return true;
}

// Holds an assumed value for the scope, so that dependent values computed meanwhile see it.
class Assumption {
public:
    Assumption(OVObject& object, Object* value, const String& key) : object_(object), key_(key)
    {
        object_.assumeValue(value, &key_);
    }
    ~Assumption() { object_.discardAssumptionForProperty(key_); }
    Assumption(const Assumption&) = delete;
    Assumption& operator=(const Assumption&) = delete;

private:
    OVObject& object_;
    const String& key_;
};

// Marks the object and property as under the dependency check for the scope; cycles stop there.
class DependencyCheck {
public:
    DependencyCheck(OVEditingContext& context, OVObject& object, const String& key)
        : context_(context), object_(object), key_(key), registered_(context.registerInvalidationDepOperationForProperty(key, object))
    {
    }
    ~DependencyCheck()
    {
        if (registered_)
            context_.deregisterInvalidationDepOperationForProperty(key_, object_);
    }
    DependencyCheck(const DependencyCheck&) = delete;
    DependencyCheck& operator=(const DependencyCheck&) = delete;
    bool registered() const noexcept { return registered_; }

private:
    OVEditingContext& context_;
    OVObject& object_;
    const String& key_;
    bool registered_;
};

// Raises the process-wide direct-update suppression for the scope, also when an exception passes.
class DirectUpdateSuppression {
public:
    DirectUpdateSuppression() { OVEditingContext::setSuppressDirectUpdateActivity(true); }
    ~DirectUpdateSuppression() { OVEditingContext::setSuppressDirectUpdateActivity(false); }
    DirectUpdateSuppression(const DirectUpdateSuppression&) = delete;
    DirectUpdateSuppression& operator=(const DirectUpdateSuppression&) = delete;
};

// The meta class has its own code checking proposed values. The meta rows answer it by key; rows
// that do not know the key have no such code.
bool hasShouldChangeToValueCode(TXClass* metaClass)
{
    if (!metaClass)
        return false;
    Ref<Object> code;
    try {
        code = metaClass->valueForKey(*"shouldChangePropertyToValueCode"_s);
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
        if (auto name = row ? as<String>(row->valueForKey(*"name"_s)) : nullptr)
            return name;
    }
    return Ref<String>(as<String>(record.objectForKey("propertyName")));
}

// Every dependent derived value, computed with the proposed value assumed, must be acceptable to
// its own object.
bool dependentValuesAccept(OVObject& object, const String& key)
{
    OVEditingContext* context = object.editingContext();
    TXClass* metaClass = object.txclass();
    Ref<TXProperty> property = metaClass ? metaClass->propertyNamed(key) : nullptr;
    if (!context || !property || property->suppressShouldChangePopulation())
        return true;
    DependencyCheck check(*context, object, key);
    if (!check.registered())
        return true;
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

void registerValueUndo(OVObject& object, const String& key, Object* oldValue)
{
    OVEditingContext* context = object.editingContext();
    if (!context || !context->undoManager())
        return;
    auto undoDic = MutableDictionary::dictionary();
    undoDic->setObjectForKey(const_cast<String*>(&key), "key");
    if (oldValue)
        undoDic->setObjectForKey(oldValue, "value");
    context->undoManager()->registerUndoWithTarget(&object, Selector("takeValueForKeyWithUndoDic:"), undoDic.get());
}

// "name" -> the registered key setter "setName:", else nullptr. Only registered setters are
// reachable from a key.
bool hasKeySetter(const Object& object, const String& key)
{
    std::string name = key.utf8();
    if (name.empty())
        return false;
    if (name[0] >= 'a' && name[0] <= 'z')
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    auto selector = Selector::existing("set" + name + ":");
    const Method* method = selector ? object.objectClass().method(*selector) : nullptr;
    return method && method->kind == MethodKind::KeySetter && method->argumentTypes.size() == 1;
}

void invalidateInverseCarriersOfOldValue(OVObject& object, const String& key, Object* oldValue)
{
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

} // namespace

bool OVObject::shouldChangeProperty(const String& key)
{
    OVEditingContext* context = editingContext_.get();
    if (changesGoUnchecked(context, key))
        return true;

    if (keyIsOneOf(key, {"owner", "ownerId", "group", "privileges", "filePrivileges", "folderPrivileges"})) {
        if (isSuperUser(context))
            return true;
        Ref<Object> owner = valueForKey(*"owner"_s);
        Ref<OVObject> user = context ? context->currentUser() : nullptr;
        if (owner && !::isEqual(owner.get(), user.get()))
            return false;
    }

    if (!changeAllowedWithoutUpdateRight(*this, key))
        return false;

    OVCustomClassProtocol* instance = customInstance();
    if (instance && !instance->shouldChangeProperty(key, *this)) {
        reenterPendingMessage();
        if (!isPowerUser(context))
            return false;
        SRErrorManager::inputMessage(*String::format("%@ shouldChangeProperty %@ returned NO", this, &key));
        SRErrorManager::inputMessage(*backDoorMessage());
        SRLog("%@ changes %@ of %@ against its custom logic", context->currentUserName(), &key, this);
        return true;
    }

    TXClass* metaClass = txclass();
    Ref<TXProperty> property = metaClass ? metaClass->propertyNamed(key) : nullptr;
    if (property && property->isDerived())
        return true;

    return changeRulesAllow(*this, key);
}

bool OVObject::shouldChangePropertyToValue(const String& key, Object* value)
{
    OVEditingContext* context = editingContext_.get();
    if (changesGoUnchecked(context, key))
        return true;
    if (!changeAllowedWithoutUpdateRight(*this, key))
        return false;

    Ref<OVRelationship> relationship = entity_ ? entity_->findRelationshipNamed(key) : nullptr;
    OVEntity* destination = relationship ? relationship->destinationEntity() : nullptr;
    if (value && relationship && !relationship->isToMany() && destination && destination->name()
        && !destination->name()->hasPrefix(*"TXObject"_s)) {
        auto* member = as<OVObject>(value);
        if (!member || !member->isKindOfEntity(destination)) {
            Ref<String> text = String::format("%@ relationhip %@ does not like %@!", this, &key, descriptionOf(value));
            SRLog("%@", text);
            throw InternalInconsistencyException(text->utf8());
        }
    }

    OVCustomClassProtocol* instance = customInstance();
    if (instance && !instance->shouldChangePropertyToValue(key, value, *this)) {
        reenterPendingMessage();
        return false;
    }

    Assumption assumption(*this, value, key);
    return dependentValuesAccept(*this, key);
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

bool OVObject::takeValueForKey(Object* value, const String* key, bool suppressForwardToInverseRelationship, bool force)
{
    if (!key)
        return false;
    const Ref<OVObject> keepAlive(this);
    const bool suppressed = OVEditingContext::suppressDirectUpdateActivity();

    static const Ref<String> pathSeparator = "."_s;
    const Range dot = key->rangeOfString(*pathSeparator);
    if (dot.found()) {
        if (!force && !suppressed && !shouldChangeProperty(*key))
            return false;
        Ref<Object> head = valueForKey(*key->substringToIndex(dot.location));
        const Ref<String> rest = key->substringFromIndex(dot.end());
        if (auto* headObject = as<OVObject>(head.get()))
            return headObject->takeValueForKeyForce(value, rest.get(), force);
        if (!head)
            return false;
        head->takeValueForKey(value, *rest);
        return true;
    }

    Ref<OVAttribute> attribute = entity_ ? entity_->findAttributeNamed(*key) : nullptr;
    Ref<Object> newValue(value);
    if (attribute)
        newValue = attribute->correctedValue(value);
    Ref<Object> oldValue = attribute && !attribute->isConcrete() ? nullptr : valueForKey(*key);

    if (::isEqual(oldValue, newValue)) {
        if (suppressed)
            invalidateInverseCarriersOfOldValue(*this, *key, oldValue.get());
        return true;
    }

    if (!force && !suppressed) {
        if (!shouldChangeProperty(*key)) {
            SRLog("force %d suppressDirectUpdateActivity %d shouldChangeProperty %d", force, suppressed, false);
            return false;
        }
        const bool importing = editingContext_ && editingContext_->importingXML();
        if (!importing && !shouldChangePropertyToValue(*key, newValue.get()))
            return false;
    }

    if (attribute) {
        Ref<Object> current(nilForNull(valueDic().objectForKey(*key)));
        if (::isEqual(current, newValue))
            return true;
        registerValueUndo(*this, *key, current.get());
        willChangeProperty(key);
        if (newValue)
            valueDic().setObjectForKey(newValue.get(), *key);
        else
            valueDic().removeObjectForKey(*key);
        didChangeProperty(key);
        return true;
    }

    if (const Ref<OVRelationCarrier> carrier {relationCarrierForKey(*key)}) {
        Ref<Object> carried = carrier->value();
        if (::isEqual(carried, newValue))
            return true;
        Ref<OVRelationship> relationship = entity_->findRelationshipNamed(*key);
        Ref<OVRelationship> inverse = relationship->inverseRelationship();
        auto* newObject = as<OVObject>(newValue.get());
        auto* oldObject = as<OVObject>(carried.get());
        const bool importing = editingContext_ && editingContext_->importingXML();
        // A fetched inverse list on either side must learn of the change, or it keeps a stale member.
        const auto listFetched = [&](OVObject* owner) { return owner && owner->isRelationshipFired(*inverse->name()); };
        if (!suppressForwardToInverseRelationship && inverse && inverse->isToMany()
            && (relationship->validateToManyBackRelationship() || importing || listFetched(newObject) || listFetched(oldObject))) {
            const Ref<String> inverseName = inverse->name();
            if (oldObject)
                oldObject->removeObjectFromBothSidesOfRelationshipWithKey(this, *inverseName, true, false, force);
            if (newObject)
                newObject->addObjectToBothSidesOfRelationshipWithKey(this, *inverseName, false, force);
            // An old owner whose list lacked this object leaves this side to be set below.
            if (::isEqual(carrier->value(), newValue))
                return true;
        }

        // The undo record keeps the members as they are now, not the list that changes below.
        registerValueUndo(*this, *key, carrier->isToMany() && carried ? carried->copy().get() : carried.get());
        willChangeProperty(key);
        if (carrier->isToMany()) {
            auto* list = as<Array>(newValue.get());
            carrier->setFetchResult(list ? *list : *Array::array(), nullptr, nullptr);
        } else {
            carrier->setValue(newValue.get());
        }
        if (newObject && editingContext_ && !newObject->editingContext())
            editingContext_->insertObject(*newObject);
        Ref<OVAttribute> source = relationship->sourceAttribute();
        Ref<String> primaryKeyName = entity_->primaryKeyAttributeName();
        if (source && !relationship->isToMany() && !(primaryKeyName && source->name()->isEqualToString(primaryKeyName.get()))) {
            Ref<OVAttribute> destinationAttribute = relationship->destinationAttribute();
            Ref<Object> foreignKey = newObject && destinationAttribute ? newObject->valueForKey(*destinationAttribute->name()) : nullptr;
            takeValueForKeyForce(foreignKey.get(), source->name().get(), force);
        }
        didChangeProperty(key);
        return true;
    }

    static const Ref<String> customLogicPrefix = String::withUTF8(customLogicValuePrefix);
    if (key->hasPrefix(*customLogicPrefix)) {
        OVCustomClassProtocol* instance = entityCustomInstance();
        if (instance && instance->implementsCustomLogicValues()) {
            willChangeProperty(key);
            instance->takeCustomLogicValue(newValue.get(), *key->substringFromIndex(customLogicValuePrefix.size()), *this);
            didChangeProperty(key);
            return true;
        }
    }

    if (hasKeySetter(*this, *key)) {
        defaultTakeValueForKey(newValue.get(), *key);
        return true;
    }

    setIVarObject(newValue.get(), *key);
    static const Selector setHistory("setHistoryAttributeFromDic:");
    if (respondsToSelector(setHistory)) {
        auto historyDic = MutableDictionary::dictionary();
        if (newValue)
            historyDic->setObjectForKey(newValue.get(), "value");
        historyDic->setObjectForKey(const_cast<String*>(key), "key");
        historyDic->setObjectForKey(Date::date().get(), "date");
        perform(setHistory, {Ref<Object>(historyDic)});
    }
    return true;
}

void OVObject::setValueForKey(Object* value, const String& key)
{
    DirectUpdateSuppression suppression;
    takeValueForKey(value, &key);
    if (!keyIsOneOf(key, {"status"}) || !editingContext_)
        return;
    TXClass* metaClass = txclass();
    if (metaClass && metaClass->propertyNamed(key))
        editingContext_->invalidateDependenciesOfObject(*this, key, true);
}

void OVObject::willChangeProperty(const String* key)
{
    if (!key)
        return;
    if (editingContext_)
        editingContext_->objectWillChange(*this, key);
    if (OVEditingContext::suppressDirectUpdateActivity() || alreadySnapshotInFirstWillChange_)
        return;
    if (editingContext_ && !isInsertedObject_ && entity_) {
        if (!snapshotDic_)
            snapshotDic_ = make<MutableDictionary>();
        snapshotDic_->removeAllObjects();
        for (const auto& attribute : entity_->allAttributes()) {
            if (!attribute->isSnapshotType())
                continue;
            Ref<Object> value = valueForKey(*attribute->name());
            snapshotDic_->setObjectForKey(value ? value.get() : Null::null(), *attribute->name());
        }
    }
    alreadySnapshotInFirstWillChange_ = true;
}

void OVObject::didChangeProperty(const String* key)
{
    if (!key || keyIsOneOf(*key, {"objectModifications"}))
        return;
    const Ref<OVObject> keepAlive(this);
    OVEditingContext* context = editingContext_.get();
    if (context)
        context->objectDidChange(*this, key);

    if (keyIsOneOf(*key, {"classId"}) && entity_ && !entity_->isMetaEntity() && txclass())
        forceValue(valueForKey(*"classId"_s).get(), "txclassId"_s.get());

    if (keyIsOneOf(*key, {"privileges"}) && valueForKey(*"privileges"_s) && !valueForKey(*"groupId"_s)) {
        auto groups = MutableArray::array();
        auto owner = as<OVObject>(valueForKey(*"owner"_s));
        auto memberships = owner ? as<Array>(owner->valueForKey(*"backTo_TXGroup_users_txgroup_users"_s)) : nullptr;
        if (!memberships)
            memberships = Array::array();
        for (const auto& membership : *memberships) {
            Ref<Object> group = membership->valueForKey(*"txgroup"_s);
            if (nilForNull(group.get()) && !groups->containsObject(group.get()))
                groups->addObject(group.get());
        }
        if (groups->count() == 1) {
            SRLog("Setting group %@", groups->firstObject());
            takeValueForKey(groups->firstObject(), "group"_s.get());
        }
    }

    if (keyIsOneOf(*key, {"objectPrivileges"}) && !valueForKey(*"privileges"_s)) {
        auto members = as<Array>(valueForKey(*"objectPrivileges"_s));
        if (members && members->count() > 0)
            takeValueForKey(Number::numberWithInt(allPrivileges).get(), "privileges"_s.get());
    }

    const bool customLogicRuns = !OVEditingContext::suppressDirectUpdateActivity()
        && !OVEditingContext::suppressCustomLogic() && !(context && context->populatingChangesToRealObject());
    if (customLogicRuns) {
        if (OVCustomClassProtocol* instance = customInstance())
            instance->didChangeProperty(*key, *this);
    }

    static const Ref<String> notificationName = String::withUTF8(OVObjectDidChangeNotification);
    auto userInfo = MutableDictionary::dictionary();
    userInfo->setObjectForKey(const_cast<String*>(key), "propertyName");
    NotificationCenter::defaultCenter().postNotificationName(*notificationName, this, userInfo.get());
}

void OVObject::takeValueForKeyWithUndoDic(Dictionary& undoDic)
{
    SRLog("takeValueForKeyWithUndoDic: %@", &undoDic);
    auto* key = as<String>(undoDic.objectForKey("key"));
    takeValueForKey(nilForNull(undoDic.objectForKey("value")), key);
}

void OVObject::removeObjectFromRelationsipWithUndoDic(Dictionary& undoDic)
{
    SRLog("removeObjectFromRelationsipWithUndoDic: %@", &undoDic);
    auto* key = as<String>(undoDic.objectForKey("key"));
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
