/*
 * Gives the rows behind forms, pages, boxes and access links their derived keys, starting values
 * and follow-up changes. Reads go through ownValueForKey, which answers a few computed keys and
 * hands the rest to the base class. Writes come back through didChangeMetaProperty, which
 * TXMetaLogic calls after a change, and there one value fills or stamps another. Values that a
 * person may have set are filled while they are still empty, so the hooks do not overwrite a
 * chosen menu name or menu group.
 */
#include "Entavo/MetaObjects/TXForms.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

DEFINE_NOTIFICATION_NAME(OVBoxForEntityChangedNotificationName);

DEFINE_CLASS(TXPresentation, TXBase);
DEFINE_CLASS(TXForm, TXPresentation);
DEFINE_CLASS(TXPage, TXPresentation);
DEFINE_CLASS(TXBox, TXBase);
DEFINE_CLASS(TXAccessLink, OVObject);
DEFINE_CLASS(TXForm_users, TXAccessLink);
DEFINE_CLASS(TXGroup_forms, TXForm_users);
DEFINE_CLASS(TXPage_users, TXAccessLink);
DEFINE_CLASS(TXGroup_pages, TXPage_users);
DEFINE_CLASS(TXAccessRule, OVObject,
    c.keyAccessor("groupOrUserString", &TXAccessRule::groupOrUserString);
    c.keyAccessor("accessLevelString", &TXAccessRule::accessLevelString););

namespace {

// Nil, the null object, a value that is no String and a String of length 0 all count as empty. A
// text of one blank has length 1 and counts as filled.
bool isEmptyText(const Object* value)
{
    auto* text = as<String>(const_cast<Object*>(nilForNull(const_cast<Object*>(value))));
    return !text || text->length() == 0;
}

// Turns an empty text into nil, so that a caller can choose a fallback with a plain nil test.
Ref<Object> textOrNil(Ref<Object> value) { return isEmptyText(value.get()) ? nullptr : value; }

} // namespace

void TXPresentation::awakeFromInsertionInEditingContext(OVEditingContext& context)
{
    TXBase::awakeFromInsertionInEditingContext(context);
    takeValueForKey(ProcessInfo::processInfo().globallyUniqueString().get(), &"identifier"_key);
}

Ref<Object> TXPresentation::ownValueForKey(const String& key)
{
    // Asks the base class for the stored handle under its other key.
    if (key.isEqualToString(&"presIdentifier"_key))
        return TXBase::ownValueForKey("identifier"_key);
    return TXBase::ownValueForKey(key);
}

void TXForm::didChangeMetaProperty(const String& key)
{
    // The name is copied while the menu name is empty, so a form first named "Orders" gets the
    // menu name "Orders" and keeps it when it is later renamed "Sales orders".
    if (key.isEqualToString(&"name"_key) && isEmptyText(value("menuName"_key).get()))
        takeValueForKey(value("name"_key).get(), &"menuName"_key);
    else if (key.isEqualToString(&"menuGroup"_key))
        takeValueForKey(value("menuGroup.name"_key).get(), &"defaultMenuGroup"_key);
}

// Fills in values and refuses nothing: the result is nil even when no menu group row is found, and
// the menu group then stays empty.
std::shared_ptr<Exception> TXForm::validateMetaForSave()
{
    // The default must be filled before the lookup below, which searches by this name. A form with
    // neither value thus looks for the group "Miscellaneous".
    if (isEmptyText(value("defaultMenuGroup"_key).get()))
        takeValueForKey(String::withUTF8("Miscellaneous").get(), &"defaultMenuGroup"_key);
    auto defaultGroup = text("defaultMenuGroup"_key);
    // A menu group that is already set wins over the default name. The lookup also needs an
    // editing context.
    if (!value("menuGroup"_key) && defaultGroup && defaultGroup->length() > 0 && editingContext()) {
        if (auto group = editingContext()->objectForEntityName(*"TXMenuGroup"_s, "name"_key, defaultGroup.get()))
            takeValueForKey(group.get(), &"menuGroup"_key);
    }
    return nullptr;
}

Ref<Object> TXBox::ownValueForKey(const String& key)
{
    // A box "Address" in the module "Sales" answers "Address (Sales)".
    if (key.isEqualToString(&"moduledName"_key))
        return String::format("%@ (%@)", value("name"_key).get(), value("backTo_TXModule_boxes.name"_key).get());
    if (key.isEqualToString(&"identifier"_key))
        return TXBase::ownValueForKey("identification"_key);
    return TXBase::ownValueForKey(key);
}

void TXBox::didChangeMetaProperty(const String& key)
{
    auto* context = editingContext();
    if (!key.isEqualToString(&"backTo_TXClass_boxes"_key) || !context)
        return;
    // The class is read from the foreign key and turned into an entity name by the context. A box
    // taken out of its class has no number there, so nothing is posted.
    auto classId = as<Number>(value("backToTXClassboxesId"_key));
    auto entityName = classId ? context->entityNameForClassId(*classId) : nullptr;
    if (!entityName)
        return;
    auto userInfo = Dictionary::withEntries({{"entityName"_s, entityName}});
    NotificationCenter::defaultCenter().postNotificationName(OVBoxForEntityChangedNotificationName, this, userInfo.get());
}

void TXAccessLink::awakeFromInsertionInEditingContext(OVEditingContext& context)
{
    OVObject::awakeFromInsertionInEditingContext(context);
    // Level 2 is "Read Write" in accessLevelString below.
    takeValueForKey(Number::numberWithInt(2).get(), &"accesslevel"_key);
}

// Levels above 2 share one text, so 3 and 7 both give "Delete". A negative level has no text and
// gives nil.
Ref<String> TXAccessLink::accessLevelString(int level)
{
    switch (level) {
    case 0:
        return "No Access"_s;
    case 1:
        return "Read only"_s;
    case 2:
        return "Read Write"_s;
    default:
        return level > 2 ? "Delete"_s : nullptr;
    }
}

Ref<Object> TXForm_users::ownValueForKey(const String& key)
{
    if (!key.isEqualToString(&"windowTitle"_key))
        return TXAccessLink::ownValueForKey(key);
    // Each half falls back by itself: with no menu group, the module "Sales" and the menu name
    // "Orders" give "Sales Orders". An empty translation counts as missing, which is why both go
    // through textOrNil.
    auto group = textOrNil(valueForKeyPath(*"menuGroup.name@translated"_s));
    auto menuName = textOrNil(valueForKeyPath(*"menuName@translated"_s));
    return String::format("%@ %@", (group ? group : valueForKeyPath(*"txform.backTo_TXModule_forms.name"_s)).get(),
        (menuName ? menuName : valueForKeyPath(*"txform.name"_s)).get());
}

void TXForm_users::didChangeMetaProperty(const String& key)
{
    // Only an empty menu name is filled, so a link with its own name keeps it when it is pointed
    // at another form.
    if (key.isEqualToString(&"txform"_key) && isEmptyText(valueForKey("menuName"_key).get()))
        takeValueForKey(nilForNull(valueForKeyPath(*"txform.name"_s)).get(), &"menuName"_key);
    else if (key.isEqualToString(&"accesslevel"_key))
        takeValueForKey(Date::date().get(), &"lastModified"_key);
}

void TXGroup_forms::didChangeMetaProperty(const String& key)
{
    // The inherited step runs for every key, also for those that the test below leaves out, so the
    // menu name and the "lastModified" stamp work for group links too.
    TXForm_users::didChangeMetaProperty(key);
    auto* context = editingContext();
    if (!key.isEqualToString(&"txform"_key) || !context || nilForNull(valueForKey("menuGroup"_key)))
        return;
    // Without a default name or a row of that name, the menu group stays empty.
    auto groupName = as<String>(nilForNull(valueForKeyPath(*"txform.defaultMenuGroup"_s)));
    auto group = groupName ? context->objectForEntityName(*"TXMenuGroup"_s, "name"_key, groupName.get()) : nullptr;
    if (group)
        takeValueForKey(group.get(), &"menuGroup"_key);
}

void TXPage_users::awakeFromFetchInEditingContext(OVEditingContext&)
{
    // A stored level 0 is a Number object and not nil, so "No Access" is kept. Only a missing
    // level is replaced.
    if (!nilForNull(valueForKey("accesslevel"_key)))
        setValueForKey(Number::numberWithInt(2).get(), "accesslevel"_key);
}

Ref<String> TXAccessRule::groupOrUserString()
{
    // A set user decides alone: when it has no user name the result is nil, and the group's name
    // is not tried.
    if (auto user = as<OVObject>(nilForNull(valueForKey("user"_key))))
        return as<String>(nilForNull(user->valueForKey("username"_key)));
    return as<String>(nilForNull(valueForKeyPath(*"backTo_TXGroup_accessRules.name"_s)));
}

Ref<String> TXAccessRule::accessLevelString()
{
    auto level = as<Number>(nilForNull(valueForKey("accesslevel"_key)));
    // A rule without a level counts as 0 and reads "No Access", unlike a page link, which gets
    // level 2 on fetch.
    return TXAccessLink::accessLevelString(level ? level->intValue() : 0);
}
