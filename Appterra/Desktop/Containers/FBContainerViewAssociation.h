#pragma once

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Appterra/Desktop/Containers/FBContainerViewProtocols.h"

class FBContainerView;

// Makes the displayed objects of a display group ("source", bound without a key) the items of a
// container view and keeps the two selections in step: the view's selection becomes the group's,
// and every change of the group shows in the view. A selection change only moves the marks; item
// views are made afresh only when values or the list changed (masks 2 and 4). Deleting goes
// through the group, within the user's delete right; drags carry the archive of the selected
// objects' identities ("OVObjectIDPboardType").
//
// The view refers to the association weakly (delegate and data source); the observer center holds
// it from establishConnection to breakConnection.
class FBContainerViewAssociation : public FBAssociation, public FBContainerViewDataSourceProtocol, public FBContainerViewDelegate {
    OBJECT_CLASS(FBContainerViewAssociation)
public:
    using FBAssociation::FBAssociation;

    const Array& aspects() const override;
    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;

    // Without an empty selection allowed, a group without selection selects its first object.
    void checkSelection();
    // Objects of a group whose data source has no editing context are first deleted from the
    // editing context of the last selected object.
    void setEditingContextEditable(bool editable) { editingContextEditable_ = editable; }

    Ref<Array> containerItems() override;
    bool deletesItems() override { return true; }
    void deleteItems(Object* sender) override;
    bool isDeleteEnabled() override;
    Ref<Array> pboardTypes() override;
    void pasteboardProvideDataForType(Pasteboard* pasteboard, String* type) override;
    void containerViewSelectionDidChange(Notification* notification) override;

private:
    FBContainerView* containerView() const;
    OVDisplayGroup* sourceGroup() const;

    bool editingContextEditable_ = false;
};

// Binds the view to the display group through a new association and has the view filled in the
// next turn of the run loop. The flag is not used.
void bindToDisplayGroup(FBContainerView& view, OVDisplayGroup* displayGroup, bool editable);
// Breaks the connection of the view's association, when its delegate is one.
void destroyAssociations(FBContainerView& view);
