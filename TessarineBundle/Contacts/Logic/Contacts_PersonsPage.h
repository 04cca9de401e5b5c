#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Webbara/Pages/WOPage.h"

class Contacts_PersonPage;
class OVObject;

// The persons on the web: found by the beginning of their first or last name, the selected one
// edited and a new one made on the person page (Contacts_PersonPage), which comes back here when
// saved; a new person the visitor left unsaved is forgotten when the list is shown again. Open to
// users of the database only; their rights decide what they may change.
class Contacts_PersonsPage : public WOPage {
    OBJECT_CLASS(Contacts_PersonsPage)
public:
    Ref<String> resourceName() const override;

    // The buttons' actions: each only notes what the request asks.
    void fetch() { fetch_ = true; }
    void edit() { edit_ = true; }
    void create() { create_ = true; }

    Ref<Dictionary> processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions) override;

    // The session's person page, made and registered in the session on first use.
    Contacts_PersonPage* personPage();

private:
    Ref<Dictionary> fetchPersons(const Dictionary* sessionInfo, Object* userInfo);
    Ref<Dictionary> editPerson(const Dictionary* sessionInfo, Object* userInfo, const Ref<Dictionary>& response);

    bool fetch_ = false;
    bool edit_ = false;
    bool create_ = false;
    WeakRef<OVObject> newPerson_;
};
