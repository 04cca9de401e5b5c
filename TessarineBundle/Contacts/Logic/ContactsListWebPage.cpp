/*
 * Answers the requests of a web list page with the list, a search result or the page of one
 * object. The buttons' actions only set flags while the base class processes the request;
 * afterwards the flags are read and the matching answer is built. Each flag is cleared when it is
 * served, since the page lives on between requests. Subclasses say which outlet, keys and object
 * page are used, and the new object is remembered weakly so that a later request can forget it.
 */
#include "TessarineBundle/Contacts/Logic/ContactsListWebPage.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsObjectWebPage.h"
#include "TessarineBundle/Contacts/Logic/ContactsQualifiers.h"
#include "TessarineBundle/Contacts/Logic/ContactsWebPages.h"
#include "Webbara/Sessions/SRWebSession.h"

#include <string>

// The form reaches the actions by these names; "new" is a reserved word in C++, hence `create`.
DEFINE_CLASS(ContactsListWebPage, WOPage,
    c.method("fetch", &ContactsListWebPage::fetch);
    c.method("edit", &ContactsListWebPage::edit);
    c.method("new", &ContactsListWebPage::create););

namespace {

bool hasWildcard(const String& text) { return text.characters().find_first_of(u"*?") != std::u16string::npos; }

// The objects whose text at one of the keys begins with the text itself, letter case ignored.
Ref<Array> beginningWith(const Array& objects, const std::vector<const char*>& keys, const String& text)
{
    // Both sides are compared in upper case and as plain text, so "*" and "?" stand for themselves
    // here.
    Ref<String> wanted = text.uppercaseString();
    auto found = MutableArray::array();
    for (const auto& each : objects.elements())
        for (const char* key : keys) {
            Ref<Object> value = each->valueForKey(*String::withUTF8(key));
            if (auto* shown = as<String>(value.get()); shown && shown->uppercaseString()->hasPrefix(*wanted)) {
                found->addObject(each.get());
                // One key that fits is enough; without leaving the loop, an object that fits at
                // two keys would be listed twice.
                break;
            }
        }
    return found;
}

} // namespace

ContactsObjectWebPage* ContactsListWebPage::objectPage()
{
    // Nil when the page does not run in an SRWebSession; `editObject` then stays with the list.
    auto* webSession = as<SRWebSession>(session());
    return webSession ? as<ContactsObjectWebPage>(webSession->pageForClass(objectPageClass())) : nullptr;
}

Ref<Dictionary> ContactsListWebPage::processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions)
{
    SRLog("list page processSessionInfo %@", resourceName().get());
    // Checked before anything of the request is processed, so a visitor who is no database user
    // triggers no action of this page.
    if (!databaseUserOfPage(*this))
        return pageWithMessage(*contactsMessage(staffOnlyMessage()), sessionInfo, nullptr);
    // This comes before the request's own actions: what is forgotten is the object of an earlier
    // request, never one that this request is about to make.
    forgetUnsavedNewObject(newObject_, displayGroupOfOutlet(*this, listOutlet()));
    Ref<Dictionary> response = WOPage::processSessionInfo(sessionInfo, userInfo, populateValuesAndPerformActions);
    // The flags have a meaning only after the base class has processed the request. A search goes
    // before editing and creating.
    if (fetch_)
        return fetchObjects(sessionInfo, userInfo);
    if (!edit_ && !create_)
        return response;
    return editObject(sessionInfo, userInfo, response);
}

Ref<Dictionary> ContactsListWebPage::answerToEmptySearch(const Dictionary* sessionInfo, Object* userInfo)
{
    // Passes false so that the list is answered without performing the request's actions a second
    // time.
    return WOPage::processSessionInfo(sessionInfo, userInfo, false);
}

Ref<Dictionary> ContactsListWebPage::fetchObjects(const Dictionary* sessionInfo, Object* userInfo)
{
    // Cleared before the first return, or the next request to this page would search again.
    fetch_ = false;
    auto seekIdent = identForOutlet(*"seekField"_s);
    // The typed text is taken straight from the request, under the ident of the search field; a
    // missing field counts as an empty search.
    auto* typed = sessionInfo && seekIdent ? as<String>(sessionInfo->objectForKey(*seekIdent)) : nullptr;
    if (!typed || typed->length() == 0)
        return answerToEmptySearch(sessionInfo, userInfo);
    OVDisplayGroup* list = displayGroupOfOutlet(*this, listOutlet());
    if (list && list->dataSource()) {
        // The database is asked for the text up to a wildcard of the patterns the visitor typed;
        // the fetched objects are then kept only when they begin with the text itself.
        const std::u16string& characters = typed->characters();
        // For "Mei?er*" the database is asked for what begins with "Mei", and of these only
        // objects beginning literally with "Mei?er*" stay. Without a wildcard the position found
        // is `npos` and the whole text is used.
        auto text = String::withCharacters(characters.substr(0, characters.find_first_of(u"*?")));
        auto alternatives = MutableArray::array();
        for (const char* key : searchedKeys())
            alternatives->addObject(contactsLikeQualifier(*String::withUTF8(key), "%@*", *text).get());
        // The qualifier must be in place before the fetch. An object is found when one of the
        // searched keys fits.
        list->dataSource()->setAuxiliaryQualifier(OVOrQualifier::qualifierWithQualifierArray(*alternatives).get());
        list->fetch();
        // Without a wildcard the database was asked for the full text, so its answer is shown as
        // fetched.
        if (hasWildcard(*typed))
            list->setObjectArray(beginningWith(list->allObjects(), searchedKeys(), *typed).get());
    }
    return WOPage::processSessionInfo(sessionInfo, userInfo, false);
}

Ref<OVObject> ContactsListWebPage::insertNewObject()
{
    OVDisplayGroup* list = displayGroupOfOutlet(*this, listOutlet());
    OVEditingContext* context = contactsContextOf(list);
    // The list and its data source are used only once a context was found for the list.
    auto* entity = context ? list->dataSource()->entity() : nullptr;
    Ref<OVObject> made;
    try {
        // Inserted while the request acts for the session's user, whose the object becomes.
        made = entity ? context->createObjectForEntity(entity) : nullptr;
        if (made)
            context->insertObject(*made);
    } catch (const Exception& exception) {
        // A failed creation or insertion is logged and ends in nil, for which `editObject` answers
        // with the list.
        SRLog("No new object: %@", &exception.reason());
        return nullptr;
    }
    if (made) {
        // The object is inserted and listed before the subclass fills it, as `prepareNewObject`
        // expects.
        list->insertObjects(*Array::withObjects({made}));
        prepareNewObject(*made);
    }
    newObject_ = made.get();
    return made;
}

Ref<Dictionary> ContactsListWebPage::editObject(const Dictionary* sessionInfo, Object* userInfo, const Ref<Dictionary>& response)
{
    OVDisplayGroup* list = displayGroupOfOutlet(*this, listOutlet());
    Ref<OVObject> object = list ? as<OVObject>(list->selectedObject()) : nullptr;
    if (create_) {
        create_ = false;
        // This replaces the selected object even when it gives nil, so a failed creation never
        // opens the selected object in its place.
        object = insertNewObject();
    }
    edit_ = false;
    ContactsObjectWebPage* page = objectPage();
    if (!object || !page)
        return response;
    // The object is set before the page is processed, and false keeps the page from acting on a
    // request that was meant for the list.
    page->setObject(object.get());
    return page->processSessionInfo(sessionInfo, userInfo, false);
}
