#pragma once

#include "Entavo/Observing/OVObserving.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Quarivo/CarrierForms/CarrierIcon.h"
#include "Quarivo/CarrierForms/CarrierKindProtocols.h"
#include "Quarivo/CarrierForms/ComponentCarrier.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"
#include "Quarivo/FormViews/FormDesignMode.h"

class Image;
class OVDisplayGroup;

// The carrier of one display group description: in design mode an icon with the group's title
// (typed in place), the target the designer's connections name; in data mode the owner of the
// running display group built from the description over the form's editing context, whose every
// change it re-posts as ControlCarrierDidChangeStateNotification. Connections aimed at it reach
// the group's values, enabled states and actions ("@remove" deletes after asking).
//
// Ownership: the description (as its control) and the running group it built; a group shared from
// another form (the anchor of a tab page or sub-form) is only held. The observer center holds the
// carrier as observer of its group until the group is let go.
class DisplayGroupCarrier : public ComponentCarrier,
                            public DisplayGroupCarrierProtocol,
                            public FormComponentCarrier,
                            public ControlTextEditingDelegate,
                            public OVObserving,
                            public UIValueConnectionTargetProtocol,
                            public UIActionConnectionTargetProtocol,
                            public UIEnabledConnectionTargetProtocol,
                            public UIMasterDetailConnectionOwnerProtocol,
                            public UIMasterDetailConnectionTargetProtocol,
                            public UITableViewConnectionTargetProtocol,
                            public UIOutlineViewConnectionTargetProtocol,
                            public UITabViewConnectionTargetProtocol,
                            public UIUploadConnectionTargetProtocol {
    OBJECT_CLASS(DisplayGroupCarrier)
public:
    DisplayGroupCarrier();
    ~DisplayGroupCarrier() override;

    // Keeps the description; the frame is the icon's size plus 40 by 20 points.
    virtual void initWithDisplayGroup(UIDisplayGroup& displayGroup);
    // The image resource "DisplayGroup".
    static Image* displayGroupImage();
    virtual Image* image() const { return displayGroupImage(); }

    UIDisplayGroup* uidisplayGroup() const override;
    OVDisplayGroup* displayGroup() const override { return displayGroup_.get(); }
    // Replaces the running group with one this carrier built (nil lets it go).
    void setDisplayGroup(OVDisplayGroup* displayGroup);
    // A detail group built here, which observes its master until it is let go.
    void setDetailDisplayGroup(OVDisplayGroup* displayGroup, OVDisplayGroup* master);
    // The entity of the running group's data source, else the one the description names in the
    // model of the window's controller.
    OVEntity* entity() const override;

    // What the designer's connection page offers.
    Ref<String> outletRoot() const override;
    Ref<Array> outletsForMask(uint32_t mask, const String* requiredClass, const String* propertyPath) override;
    // The entity's attributes, then its to-one relationships followed by ".".
    Ref<Array> singleValueOutlets() const;
    // The same for the destination of the relationship path ("path.attribute", "path.relationship.").
    Ref<Array> singleValueOutletsForPath(const String* path) const;
    // The description's single-value keys below the path, one component at a time.
    Ref<Array> singleValueKeysForPath(const String* path) const;

    // Data mode: builds the group and its sort orderings; both power-downs shut the associations
    // down first, then let the group go.
    void powerupWithEditingContext(OVEditingContext* editingContext) override;
    void powerdown() override;
    void powerdownForDesignMode() override;
    void awakeFromSleep() override {}

    // OVObserving: a change of the group is re-posted.
    void objectWillChange(Object* object) override {}
    void objectWillChange(Object* object, uint32_t mask) override {}
    void objectWillChange(Object* object, uint32_t mask, Dictionary* userInfo) override {}
    void objectDidChange(Object* object) override { notifyObservers(); }
    void objectDidChange(Object* object, uint32_t mask) override { notifyObservers(); }
    void objectDidChange(Object* object, uint32_t mask, Dictionary* userInfo) override { notifyObservers(); }

    // Design mode: the icon and the title ("Untitled" without one), renamed by typing.
    void updateForDesign() override;
    void controlTextDidChange(Notification* notification) override { icon_.noteTitleTyped(); }
    void controlTextDidEndEditing(Notification* notification) override;
    // An untitled group takes the last component of the new connection's outlet as title.
    void addedConnection(UIConnection* connection) override;

    // Connections aimed at the carrier; without a running group nil, NO or nothing.
    Ref<Object> valueForConnection(UIConnection* connection) override;
    Ref<Object> receiverForConnection(UIConnection* connection) override;
    Ref<String> selectorForConnection(UIConnection* connection) override;
    bool enabledForConnection(UIConnection* connection) override;
    void takeValue(Object* value, const String& key) override;
    // "@remove": asks with the number of selected objects and the entity's name, and deletes the
    // selection only when the person answers "Yes".
    void removeObjects();
    CarrierIcon& icon() { return icon_; }

protected:
    // The group shared from the parent form, not built here.
    void shareDisplayGroup(OVDisplayGroup* displayGroup);

private:
    void replaceDisplayGroup(OVDisplayGroup* displayGroup, bool built, OVDisplayGroup* master);
    void letGroupGo();

    CarrierIcon icon_;
    Ref<OVDisplayGroup> displayGroup_;
    WeakRef<OVDisplayGroup> master_;
    bool builtGroup_ = false;
};

// The carrier of the form's anchor display group: in a tab page or a sub-form it shares the group
// that the parent form's page or anchor connection names, instead of building its own.
class AnchorDisplayGroupCarrier : public DisplayGroupCarrier {
    OBJECT_CLASS(AnchorDisplayGroupCarrier)
public:
    AnchorDisplayGroupCarrier();
    ~AnchorDisplayGroupCarrier() override;

    // The image resource "AnchorDisplayGroup".
    static Image* anchorDisplayGroupImage();
    Image* image() const override { return anchorDisplayGroupImage(); }
    // Shares the parent's group and switches on the flags this description wants.
    void powerupWithEditingContext(OVEditingContext* editingContext) override;
};
