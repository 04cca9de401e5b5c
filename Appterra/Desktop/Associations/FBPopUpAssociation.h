#pragma once

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Platform/Core/Notifications/NotificationName.h"

class PopUpButton;

// A pop-up button listing the displayed objects of one group ("titles": one item per object,
// titled by the key, made unique by appending "_"), whose choice becomes that group's selection
// and, when bound, the chosen title ("selectedTitle"), index ("selectedIndex") or object
// ("selectedObject") of another group's selected object. The item list is rebuilt only when the
// list group's objects or their values changed (masks 2 and 4); a selection change only moves the
// chosen item.
//
// The button refers to its target weakly, so the association holds itself from
// establishConnection to breakConnection.
class FBPopUpAssociation : public FBAssociation {
    OBJECT_CLASS(FBPopUpAssociation)
public:
    using FBAssociation::FBAssociation;

    const Array& aspects() const override;
    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;

    void popUpClicked();
    // A click with Option, Control or Shift: clears the choice.
    void mouseDownWithCommandAndControl();
    void notifyControlCarrier();

private:
    PopUpButton* popUp() const;
    void rebuildItems(OVDisplayGroup& listGroup, const String& titleKey);
    void selectItemOfObject(Object* object);

    Ref<FBPopUpAssociation> self_;
};

// Posted after each choice of the person, with the pop-up button as object.
DECLARE_NOTIFICATION_NAME(FBPopUpClickedNotification);

// Creates a pop-up association, binds "titles", establishes it and shows the selection at once
// (the first change of the group builds the items).
void bindToDisplayGroup(PopUpButton& popUp, OVDisplayGroup* displayGroup, const String* key);
// Breaks the connection of the pop-up's association.
void destroyAssociations(PopUpButton& popUp);
