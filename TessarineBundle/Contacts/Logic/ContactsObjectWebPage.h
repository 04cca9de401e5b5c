#pragma once

#include "Webbara/Pages/WOPage.h"

class OVObject;

// One of the module's objects on the web, reached from its list (ContactsListWebPage): its values
// saved, or the object deleted while it is new (made within the last 20 minutes) and the user's
// rights allow; both go back to the list that sent the visitor here. Open to users of the database
// only. Its form connects the object's display group to the subclass's outlet.
class ContactsObjectWebPage : public WOPage {
    OBJECT_CLASS(ContactsObjectWebPage)
public:
    // A session keeps the page under the identifier of its page description.
    Ref<String> identifier() const override { return resourceName(); }

    // Shows the object alone (an object of the page's editing context); nil shows none.
    void setObject(OVObject* object);

    // The buttons' actions: each only notes what the request asks.
    void save() { save_ = true; }
    void remove() { delete_ = true; }

    Ref<Dictionary> processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions) override;

protected:
    // The outlet of the object's display group.
    virtual const char* objectOutlet() const = 0;
    // The message a shop customer reads in place of the object.
    virtual const char* staffOnlyMessage() const = 0;

private:
    Ref<Dictionary> deleteObject(const Dictionary* sessionInfo, Object* userInfo);
    Ref<Dictionary> backToList(const Dictionary* sessionInfo, Object* userInfo);

    bool save_ = false;
    bool delete_ = false;
};
