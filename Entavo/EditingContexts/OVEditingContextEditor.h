#pragma once

class Array;
class Dictionary;
class OVEntity;
class OVObject;

// What an editing context tells the editors that show its objects (display groups, later the
// windows that edit objects). Every answer has a default, so an editor overrides only what it
// reacts to.
//
// A class adopts the protocol by deriving from it next to Object (the context holds its editors as
// objects) and registering it with `c.adopts<OVEditingContextEditor>()` in its DEFINE_CLASS, which
// makes the same operations reachable by name.
class OVEditingContextEditor {
public:
    virtual ~OVEditingContextEditor() = default;

    // The entity whose objects the editor shows; nil for none. The context finds the editors of an
    // entity by it (the ticket phases, editorsForEntity).
    virtual OVEntity* displayedEntity() const { return nullptr; }

    // Around every save, also one that had nothing to save.
    virtual void editingContextWillSave() {}
    virtual void editingContextDidSave() {}
    // The context deleted the object (its deletion is saved with the next save).
    virtual void editingContextDidDeleteObject(OVObject* object) {}
    // A rollback takes the context's unsaved inserted objects out.
    virtual void insertedObjectsAreBeingRemovedFromEditingContext(const Array& objects) {}
    // The context shuts down: the editor lets go of it (and removes itself from its editors).
    virtual void releaseEditingContext() {}

    // Another client's changes. Its deletions: {"entityName", "primaryKeys"}, told every editor.
    virtual void objectsGotDeletedExternallyWithUserInfo(Dictionary* userInfo) {}
    // The phases of a change ticket, told the editors that show the ticket entity's table: its
    // first phase ({"deleted", "created", "updatedPrimKeys"}), the updated rows, and the validated
    // rows of tool processes.
    virtual void handleCreatedPrimKeysDic(Dictionary* ticket) {}
    virtual void handleUpdatedDics(const Array& rows) {}
    virtual void handleValidatedDics(const Array& rows) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("editingContextWillSave", &OVEditingContextEditor::editingContextWillSave);
        c.method("editingContextDidSave", &OVEditingContextEditor::editingContextDidSave);
        c.method("editingContextDidDeleteObject:", &OVEditingContextEditor::editingContextDidDeleteObject);
        c.method("insertedObjectsAreBeingRemovedFromEditingContext:", &OVEditingContextEditor::insertedObjectsAreBeingRemovedFromEditingContext);
        c.method("releaseEditingContext", &OVEditingContextEditor::releaseEditingContext);
        c.method("objectsGotDeletedExternallyWithUserInfo:", &OVEditingContextEditor::objectsGotDeletedExternallyWithUserInfo);
        c.method("handleCreatedPrimKeysDic:", &OVEditingContextEditor::handleCreatedPrimKeysDic);
        c.method("handleUpdatedDics:", &OVEditingContextEditor::handleUpdatedDics);
        c.method("handleValidatedDics:", &OVEditingContextEditor::handleValidatedDics);
    }
};
