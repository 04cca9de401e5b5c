#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Webbara/Pages/WOPage.h"

#include <vector>

class ContactsObjectWebPage;
class OVObject;

// A list of the module's objects on the web: found by the beginning of a text in one of their
// searched keys (the text taken literally, letter case ignored), the selected one edited and a new
// one made on the session's page of one object, which comes back here when saved; a new object the
// visitor left unsaved is forgotten when the list is shown again. Open to users of the database
// only; their rights decide what they may change. Its form connects the search field to the
// outlet "seekField" and the list's display group to the subclass's outlet.
class ContactsListWebPage : public WOPage {
    OBJECT_CLASS(ContactsListWebPage)
public:
    // The buttons' actions: each only notes what the request asks.
    void fetch() { fetch_ = true; }
    void edit() { edit_ = true; }
    void create() { create_ = true; }

    Ref<Dictionary> processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions) override;

    // The session's page of one object, made and registered in the session on first use.
    ContactsObjectWebPage* objectPage();

protected:
    // The outlet of the list's display group.
    virtual const char* listOutlet() const = 0;
    // The keys whose text the search looks at the beginning of.
    virtual std::vector<const char*> searchedKeys() const = 0;
    // The message a shop customer reads in place of the list.
    virtual const char* staffOnlyMessage() const = 0;
    virtual const Class& objectPageClass() const = 0;
    // The answer to a search without text: the list again, unchanged.
    virtual Ref<Dictionary> answerToEmptySearch(const Dictionary* sessionInfo, Object* userInfo);
    // Gives a new object, inserted and listed, its first values; none by default.
    virtual void prepareNewObject(OVObject& object) {}

private:
    Ref<Dictionary> fetchObjects(const Dictionary* sessionInfo, Object* userInfo);
    Ref<Dictionary> editObject(const Dictionary* sessionInfo, Object* userInfo, const Ref<Dictionary>& response);
    Ref<OVObject> insertNewObject();

    bool fetch_ = false;
    bool edit_ = false;
    bool create_ = false;
    WeakRef<OVObject> newObject_;
};
