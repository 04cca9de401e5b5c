#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <vector>

class FBFormController;
class OVEditingContext;

// The data mode of one carrier form: an editing context of the form's own on the session's model
// and connection, with the user's access level, whose changes, saves and refetches reach the form
// controller (storeDidChange, storeDidSave, storeDidRevert); and the form's fetch, save and revert
// commands. Sub-forms use the one of their parent form.
//
// Ownership: the editing context, shut down when the controller ends (shutdown, or its last
// release); the form controller, which owns this controller, is a back link.
class DataAccessController : public Object {
    OBJECT_CLASS(DataAccessController)
public:
    // nil when the session's model gives no editing context. A form controller with a title names
    // the model's session after it.
    static Ref<DataAccessController> initWithFormController(FBFormController& formController);
    DataAccessController();
    ~DataAccessController() override;

    OVEditingContext* editingContext() const { return editingContext_.get(); }
    FBFormController* formController() const;

    void fetch(Object* sender);
    // Saves the editing context. A save that raises shows its reason in an alert and keeps the
    // unsaved changes; the answer is whether the context saved.
    bool save(Object* sender);
    // The context fetches its objects again.
    void revert(Object* sender);

    // Stops telling the form controller and shuts the editing context down; later calls do nothing.
    void shutdown();

private:
    WeakRef<FBFormController> formController_;
    Ref<OVEditingContext> editingContext_;
    std::vector<ObserverToken> observations_;
};
