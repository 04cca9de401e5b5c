// The user's form menu and boxes: which forms the user may open, grouped by menu group.

#include "Quarivo/Application/SRApplicationController.h"

#include "Appterra/Desktop/Interface/NSMenuExtension.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Desivo/Access/UIAuthenticator.h"
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Quarivo/Application/SRApplicationControllerSupport.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/Panels/GetObjectNameController.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// The forms of one menu group, in the order they were found.
struct FormMenuGroup {
    // Null is a valid name: all forms without any group or module name share one group.
    Ref<String> name;
    // Minus infinity puts groups without a numeric index in front. Groups with the indexes 2, none
    // and 1 end up as none, 1, 2.
    double sortIndex = -std::numeric_limits<double>::infinity();
    // In updateFormMenu these are first the rows that link a form to a group or user, and later
    // the forms themselves. addFormItems expects forms.
    std::vector<Ref<OVObject>> entries;
};

Ref<String> menuText(Object* object, const char* keyPath) { return Ref<String>(as<String>(applicationValue(object, keyPath).get())); }

Ref<Array> fetchMenuRows(OVEditingContext& context, const char* entityName, Ref<OVQualifier> qualifier, const char* detailKey = nullptr,
    const Array* sortOrderings = nullptr)
{
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8(entityName).get(), std::move(qualifier),
        sortOrderings, detailKey ? String::withUTF8(detailKey).get() : nullptr);
    return context.objectsWithFetchSpecification(*specification);
}

// A menu group's translated name, else the module name of the form.
Ref<String> menuGroupName(const String* groupName, OVObject& form)
{
    // The stored group name serves as the translation key, so groups are later compared by their
    // translated text. Two keys with the same translation fall into one group.
    if (groupName)
        return SRInfoCenter::infoCenter().translationForKey(groupName);
    return menuText(&form, "backTo_TXModule_forms.name");
}

FormMenuGroup& menuGroupNamed(std::vector<FormMenuGroup>& groups, const String* name)
{
    // The linear search keeps groups in the order of their first form. Two null names match
    // through the pointer comparison. The returned reference points into the vector and may dangle
    // after the next call adds a group, so use it before calling again.
    for (auto& group : groups)
        if (group.name == name || (group.name && name && group.name->isEqualToString(name)))
            return group;
    FormMenuGroup group;
    group.name = Ref<String>(const_cast<String*>(name));
    groups.push_back(std::move(group));
    return groups.back();
}

std::string menuKeyText(Object* object, const char* keyPath)
{
    auto value = applicationValue(object, keyPath);
    // A missing value becomes empty text, so rows without the value compare equal to each other.
    return value ? descriptionOf(value.get())->utf8() : std::string();
}

std::string menuSortText(OVObject& form) { return menuKeyText(&form, "menuName"); }

// The items of a group's forms, sorted by menu name; equal menu names carry their module name.
void addFormItems(Menu& submenu, std::vector<Ref<OVObject>> forms, Object* target)
{
    // The order follows the bytes of the UTF-8 text, not a language: "Zoo" comes before "apple".
    // Forms with equal menu names keep the order in which they were found.
    std::stable_sort(forms.begin(), forms.end(), [](const Ref<OVObject>& left, const Ref<OVObject>& right) {
        return menuSortText(*left) < menuSortText(*right);
    });
    // Counted before any title is made, because the first of two equal names needs its module name
    // as well. "Orders" in the modules Sales and Stock becomes "Orders (Sales)" and "Orders
    // (Stock)".
    std::map<std::string, int> menuNameCounts;
    for (const auto& form : forms)
        ++menuNameCounts[menuSortText(*form)];
    for (const auto& form : forms) {
        auto title = menuText(form.get(), "menuName");
        if (!title || title->length() == 0)
            title = menuText(form.get(), "name");
        // Forms without a menu name are counted together under the empty text. Two of them in one
        // group therefore get the module name too, although their titles come from different
        // names.
        if (menuNameCounts[menuSortText(*form)] > 1)
            title = String::format("%@ (%@)", title.get(), menuText(form.get(), "backTo_TXModule_forms.name").get());
        auto item = make<MenuItem>(title ? *title : *"?"_s, Selector("openForm:"), *""_s);
        item->setTarget(target);
        // openForm reads this identifier back from the clicked item; without it the click does
        // nothing.
        item->setRepresentedObject(applicationValue(form.get(), "identifier").get());
        submenu.addItem(*item);
    }
}

bool isGroupIntermediate(OVObject& intermediate)
{
    auto key = applicationValue(&intermediate, "txgroup_formsId");
    auto* number = as<Number>(key.get());
    // A numeric key counts when it is not zero, so 12 marks a group row and 0 does not. A key of
    // another type counts by being there, and a missing key means no group row.
    return number ? number->doubleValue() != 0 : key != nullptr;
}

// One item per group, the first reusing the placeholder, each with the submenu of its forms.
void addFormGroupsToMenu(Menu& formMenu, const std::vector<FormMenuGroup>& groups, Object* target)
{
    // With no groups the loop does not run and the disabled placeholder stays as the menu's
    // content.
    for (size_t index = 0; index < groups.size(); ++index) {
        const auto& group = groups[index];
        Ref<String> title = group.name ? group.name : ""_s;
        MenuItem* groupItem = nullptr;
        if (index == 0) {
            setFirstMenuItemTitle(formMenu, *title, Selector("openForm:"), *""_s, target);
            groupItem = formMenu.itemAtIndex(0);
        } else {
            auto item = make<MenuItem>(*title, Selector("openForm:"), *""_s);
            item->setTarget(target);
            formMenu.addItem(*item);
            groupItem = item.get();
        }
        auto submenu = make<Menu>(*title);
        addFormItems(*submenu, group.entries, target);
        groupItem->setSubmenu(submenu.get());
    }
}

} // namespace

OVDisplayGroup& SRApplicationController::groupFormDisplayGroup(OVEditingContext& context)
{
    // The context matters on the first call alone; afterwards the existing display group is
    // returned whatever context is passed. It is kept because formIntermediates reads its rows
    // long after the fetch.
    if (!intermediateGroupFormDisplayGroup_)
        intermediateGroupFormDisplayGroup_ = OVDisplayGroup::createDisplayGroupForEntityNamed(*"TXGroup_forms"_s, &context);
    return *intermediateGroupFormDisplayGroup_;
}

OVDisplayGroup& SRApplicationController::userFormDisplayGroup(OVEditingContext& context)
{
    // Kept between calls in the same way as the group rows, with the context of the first call.
    if (!intermediateUserFormDisplayGroup_)
        intermediateUserFormDisplayGroup_ = OVDisplayGroup::createDisplayGroupForEntityNamed(*"TXForm_users"_s, &context);
    return *intermediateUserFormDisplayGroup_;
}

// Rebuilds boxes and form menu for one user. The order matters: old boxes are cleared, the display
// groups are fetched, the boxes are registered, and the menu comes last because it reads the
// fetched rows.
void SRApplicationController::prepareMenuForUser(OVObject* user)
{
    OVEditingContext* menuRows = menuContext();
    if (!menuRows) {
        updateFormMenu(false);
        return;
    }
    auto userName = menuText(user, "username");
    // A null user is treated like ROOT: neither gets a restriction, so both see the rows of all
    // groups and users.
    const bool isRoot = !user || (userName && userName->isEqualToString("ROOT"_s.get()));
    OVEditingContext& context = *menuRows;
    // One row in TXGroup_forms is enough to switch to access by group and user. With none, each
    // user is offered all forms and all boxes.
    const bool groupFormsExist = fetchMenuRows(context, "TXGroup_forms", nullptr)->count() > 0;

    showApplicationProgress(38);
    // Boxes of the user shown before must go first, since registering adds or replaces entries but
    // removes none.
    unregisterBoxes();

    Ref<Array> boxes;
    if (groupFormsExist) {
        // Both qualifiers stay null for ROOT, which leaves the fetches below unrestricted.
        Ref<OVQualifier> groupRestriction;
        Ref<OVQualifier> userRestriction;
        if (!isRoot) {
            auto groupIds = MutableArray::array();
            auto memberships = applicationValue(user, "backTo_TXGroup_users_txgroup_users");
            // Memberships that are missing or not an array count as an empty list. The qualifier
            // is still created then, with no group IDs in it, so the user is not treated as
            // unrestricted.
            for (const auto& membership : as<Array>(memberships.get()) ? as<Array>(memberships.get())->elements() : Array::Elements {})
                if (auto groupId = applicationValue(membership.get(), "txgroupId"))
                    groupIds->addObject(groupId.get());
            groupRestriction = OVInQualifier::qualifierWithKey(*"txgroupId"_s, groupIds);
            userRestriction = OVKeyValueQualifier::qualifierWithKey(*"user_Id"_s, Selector("isEqualTo:"), applicationValue(user, "userId"));
        }
        OVDisplayGroup& groupForms = groupFormDisplayGroup(context);
        groupForms.dataSource()->setAuxiliaryQualifier(groupRestriction.get());
        groupForms.fetch();
        auto groupBoxes = fetchMenuRows(context, "TXGroup_boxes", groupRestriction, "txbox");
        context.commit();
        // Group boxes are registered before the user's own. An entry with the same identifier is
        // replaced, so the user's box wins.
        registerBoxes(*groupBoxes);

        auto userFormQualifiers = MutableArray::array();
        if (userRestriction)
            userFormQualifiers->addObject(userRestriction.get());
        // User rows without a menu group are left out, for ROOT as well, where this is the sole
        // condition.
        userFormQualifiers->addObject(OVKeyIsNotNullQualifier::qualifierWithKey(*"menuGroupId"_s).get());
        OVDisplayGroup& userForms = userFormDisplayGroup(context);
        userForms.dataSource()->setAuxiliaryQualifier(OVAndQualifier::qualifierWithQualifierArray(*userFormQualifiers).get());
        userForms.fetch();
        boxes = fetchMenuRows(context, "TXBox_users", userRestriction, "txbox");
    } else {
        boxes = fetchMenuRows(context, "TXBox", nullptr);
    }
    context.commit();
    registerBoxes(*boxes);
    // Runs after both display groups are fetched, because the menu is built from the rows they
    // show.
    updateFormMenu(groupFormsExist);
}

// Turns box rows into dictionaries and stores them in boxDic_ under the box identifier. A row that
// lacks a usable property list or an identifier is passed over and the others still go in.
void SRApplicationController::registerBoxes(const Array& boxes)
{
    if (!boxDic_)
        boxDic_ = MutableDictionary::dictionary();
    for (const auto& element : boxes.elements()) {
        auto* box = as<OVObject>(element.get());
        auto text = menuText(box, "propertyList");
        if (!text)
            continue;
        Ref<MutableDictionary> info;
        try {
            auto propertyList = PropertyList::propertyListFromString(*text);
            // Text that parses to something other than a dictionary leaves info null and is logged
            // below, apart from text that cannot be parsed.
            if (auto* dictionary = as<Dictionary>(propertyList.get()))
                info = MutableDictionary::withDictionary(*dictionary);
        } catch (const Exception& exception) {
            // Caught inside the loop so that one unreadable box does not keep the rest from being
            // registered.
            SRLog("The box %@ cannot be read: %@", menuText(box, "name").get(), &exception.reason());
            continue;
        }
        if (!info) {
            SRLog("The box %@ holds no dictionary", menuText(box, "name").get());
            continue;
        }
        // The column values are written after the property list was copied, so they replace
        // entries of the same key. Where a column is empty, the property list's own entry stays.
        if (auto name = menuText(box, "name"))
            info->setObjectForKey(name.get(), "name");
        if (auto boxId = applicationValue(box, "txboxId"))
            info->setObjectForKey(boxId.get(), "txboxId");
        if (auto moduleId = applicationValue(box, "backTo_TXModule_boxes.txmoduleId"))
            info->setObjectForKey(moduleId.get(), "txmoduleId");
        auto identifier = applicationValue(box, "identifier");
        if (!identifier)
            continue;
        boxDic_->setObjectForKey(info.get(), *identifier);
        UIAuthenticator::sharedAuthenticator().setModulePrefixForBoxWithIdentifier(menuText(box, "backTo_TXModule_boxes.name").get(), identifier.get());
    }
}

void SRApplicationController::unregisterBoxes()
{
    // The dictionary is emptied, not released. It stays non-null, and
    // createConnectionForDatabaseController takes a non-null one as a sign that the application is
    // already loaded.
    if (boxDic_)
        boxDic_->removeAllObjects();
}

Ref<Array> SRApplicationController::formIntermediates()
{
    auto intermediates = MutableArray::array();
    // Group rows come before user rows. menuFormRow depends on this order: at equal access levels
    // it takes the later row. A display group that was never requested is still null and is
    // skipped.
    for (OVDisplayGroup* group : {intermediateGroupFormDisplayGroup_.get(), intermediateUserFormDisplayGroup_.get()})
        if (group)
            intermediates->addObjectsFromArray(group->displayedObjects());
    return intermediates;
}

void SRApplicationController::updateFormMenu(bool groupFormsExist)
{
    if (!formMenu_)
        return;
    // The menu is never left without an item: all but the last go, the placeholder is appended,
    // and then the old last one goes. Of four items three are removed here and the fourth below. A
    // menu that starts empty just gains the placeholder.
    while (formMenu_->numberOfItems() > 1)
        formMenu_->removeItem(*formMenu_->itemAtIndex(0));
    auto placeholder = make<MenuItem>(*""_s, std::nullopt, *""_s);
    placeholder->setEnabled(false);
    formMenu_->addItem(*placeholder);
    if (formMenu_->numberOfItems() > 1)
        formMenu_->removeItem(*formMenu_->itemAtIndex(0));
    OVEditingContext* context = menuContext();
    // Without a context the disabled placeholder remains as the whole menu.
    if (!context)
        return;

    std::vector<FormMenuGroup> groups;
    if (groupFormsExist) {
        auto intermediates = formIntermediates();
        for (const auto& element : intermediates->elements()) {
            auto* intermediate = as<OVObject>(element.get());
            auto form = Ref<OVObject>(as<OVObject>(applicationValue(intermediate, "txform").get()));
            if (!form)
                continue;
            // The menu group of the form itself comes first; the one on the linking row is used
            // when the form has none.
            auto menuGroup = applicationValue(intermediate, "txform.menuGroup");
            if (!menuGroup)
                menuGroup = applicationValue(intermediate, "menuGroup");
            auto& group = menuGroupNamed(groups, menuGroupName(menuText(menuGroup.get(), "name").get(), *form).get());
            auto sortIndex = applicationValue(menuGroup.get(), "sortIndex");
            // The first form of a group fixes its position, and indexes met later in the same
            // group are ignored.
            if (group.entries.empty() && as<Number>(sortIndex.get()))
                group.sortIndex = as<Number>(sortIndex.get())->doubleValue();
            auto identifier = menuKeyText(form.get(), "identifier");
            // A form may be reached through several groups and through the user, yet it should
            // appear once per menu group. The identifier decides whether it is the same form.
            auto found = std::find_if(group.entries.begin(), group.entries.end(),
                [&](const Ref<OVObject>& entry) { return menuKeyText(entry.get(), "txform.identifier") == identifier; });
            if (found == group.entries.end())
                group.entries.push_back(Ref<OVObject>(intermediate));
            else if (isGroupIntermediate(**found))
                *found = Ref<OVObject>(intermediate);
        }
        // The sort is stable, so groups with equal indexes, or with none, keep the order in which
        // they were found.
        std::stable_sort(groups.begin(), groups.end(), [](const FormMenuGroup& left, const FormMenuGroup& right) { return left.sortIndex < right.sortIndex; });
        // Swaps each linking row for its form, since addFormItems reads the menu name directly
        // from the entry. This has to wait until grouping is done, because the duplicate check
        // reads the identifier through "txform".
        for (auto& group : groups)
            for (auto& entry : group.entries)
                entry = Ref<OVObject>(as<OVObject>(applicationValue(entry.get(), "txform").get()));
    } else {
        // No sort index is read on this path, so groups appear in the order of their first form by
        // name.
        auto byName = MutableArray::array();
        byName->addObject(SRSortOrdering::sortOrderingWithKey(*"name"_s, true).get());
        auto forms = fetchMenuRows(*context, "TXForm", nullptr, nullptr, byName.get());
        for (const auto& element : forms->elements()) {
            auto* form = as<OVObject>(element.get());
            menuGroupNamed(groups, menuGroupName(menuText(form, "defaultMenuGroup").get(), *form).get()).entries.push_back(Ref<OVObject>(form));
        }
    }
    addFormGroupsToMenu(*formMenu_, groups, this);
}

void SRApplicationController::posAsUser(Object*)
{
    OVEditingContext* context = menuContext();
    auto userName = context ? context->currentUserName() : nullptr;
    // Just a power user may view the menu as somebody else; without a context or user name the
    // request is refused as well.
    if (!userName || !context->isPowerUser(*userName)) {
        Application::beep();
        return;
    }
    auto entered = as<String>(GetObjectNameController::controller().runWithTitle(Quarivo::text("Pos as User").get()));
    if (!entered)
        return;
    if (auto user = context->userForUserName(*entered)) {
        // Changes the boxes and the form menu alone. The context keeps its current user, so this
        // method can be used again to switch to another one.
        prepareMenuForUser(user.get());
        return;
    }
    Application::beep();
    SRErrorManager::outputMessage(*String::format("Benutzer %@ existiert nicht!", entered.get()));
}
