#pragma once

#include "Webbara/Pages/WOPage.h"

// One person on the web, reached from the persons list (Contacts_PersonsPage): its names saved,
// or the person deleted while it is new (made within the last 20 minutes); both go back to the
// list that sent the visitor here.
class Contacts_PersonPage : public WOPage {
    OBJECT_CLASS(Contacts_PersonPage)
public:
    Ref<String> resourceName() const override;
    // A session keeps the page under the identifier of its page description.
    Ref<String> identifier() const override { return resourceName(); }

    // Shows the person alone (an object of the page's editing context); nil shows none.
    void setPerson(OVObject* person);

    // The buttons' actions: each only notes what the request asks.
    void save() { save_ = true; }
    void remove() { delete_ = true; }

    Ref<Dictionary> processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions) override;

private:
    Ref<Dictionary> deletePerson(const Dictionary* sessionInfo, Object* userInfo);
    Ref<Dictionary> backToList(const Dictionary* sessionInfo, Object* userInfo);

    bool save_ = false;
    bool delete_ = false;
};
