#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

class GSMarkupCarrier;
class GSWindow;
class KeyBrowser;
class OVEntity;
class TextField;

// The key picker: the modal panel "Key Browser" of the form "GetKey", a key browser over an
// entity's properties and the field of the chosen key path. A single click puts the selection's
// path into the field, a double click (or the accept button) accepts the field, cancel answers
// nil. One shared instance, made on first use and kept for the process; it owns its markup
// carrier, the outlets are weak. Main thread only; a run blocks in the modal run.
class GetKeyController : public Object {
    OBJECT_CLASS(GetKeyController)
public:
    static GetKeyController& controller();
    GetKeyController();
    ~GetKeyController() override;

    // The key path accepted, nil when cancelled; the browser opens the columns of the key given.
    // The field keeps its text across runs of one entity; a run for another entity starts empty,
    // so it never answers a key of the entity before.
    Ref<String> runForEntity(OVEntity* entity, const String* key, bool attributes, bool toMany, bool toOne);
    // The same with the kinds decided per column by the master (adopting KeyBrowserIncludeProtocol).
    Ref<String> runForEntityIncludeMaster(OVEntity* entity, const String* key, Object* master);

    void singleClicked(Object* sender);
    void doubleClicked(Object* sender);
    // Accept the key field; cancel.
    void stopModal();
    void abortModal();

    GSWindow* mainWin() const;
    KeyBrowser* browser() const;
    TextField* keyField() const;

private:
    template <class Kind, WeakRef<Kind> GetKeyController::*Outlet>
    static void setOutlet(GetKeyController& controller, Object* object)
    {
        controller.*Outlet = as<Kind>(object);
    }
    void load();
    Ref<String> run(OVEntity* entity, const String* key);

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<GSWindow> mainWin_;
    WeakRef<KeyBrowser> browser_;
    WeakRef<TextField> keyField_;
    WeakRef<OVEntity> lastEntity_;
};
