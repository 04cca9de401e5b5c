#pragma once

#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Quarivo/Desktop/ObjectBrowserItem.h"

class EnterpriseObjectPermissionsController;
class EnterpriseObjectRelationsController;
class IconImageView;
class Notification;
class OVObject;
class TextField;

// The desktop item of a persistent object: its icon, below it the class name in brackets and at the
// bottom the object's text, kept up to date while the object changes. Double clicks on the icon:
// the viewer; with Control the relations editor (advanced users only); with Control and Shift the
// permissions editor; with Control and Command the resubmission panel. A Control-drag carries the
// object to other views and programs. The object is looked up on demand by its identity in the
// editing context of the item's service provider; the saved entry holds its identity as
// "<entity>#<key>".
//
// Ownership: the object's identity, its parts (subviews) and its permissions editor once opened.
// Main thread only.
class EnterpriseObject : public ObjectBrowserItem, public ControlTextEditingDelegate, public DraggingSource {
    OBJECT_CLASS(EnterpriseObject)
public:
    EnterpriseObject();
    ~EnterpriseObject() override;

    // A FileItem for an object of "Contacts_File" (or an entity inheriting it), else an
    // EnterpriseObject, with the provider as its own when one is given; nil for an object without
    // identity.
    static Ref<EnterpriseObject> createEnterpriseObjectForObject(OVObject& object, Object* provider = nullptr);
    // The shared image of object items, also the icon of viewer windows.
    static Ref<Image> enterpriseObjectImage();
    // "Objekto<entity>PboardType".
    static Ref<String> pboardTypeForEntity(const String& entityName);

    // A new item for the object of the identity; NO when the object does not exist.
    virtual bool initWithObjectID(OVObjectID& objectID);
    // Also NO when the entry's object no longer exists.
    bool initWithPropertyList(const Dictionary* propertyList) override;
    // Adds "objectID".
    Ref<MutableDictionary> propertyList() const override;
    void shutdown() override;

    OVObjectID* objectID() const { return objectID_.get(); }
    Ref<OVObject> object() const;
    // The object's icon (an image named after its entity), else the shared one.
    Ref<Image> image() override;
    Ref<String> pboardType() const;
    // Lays the icon, class line and name out, sized to fit; NO (nothing changed) when the object no
    // longer exists.
    bool updateForDesign() override;
    void registerAsObserver();
    void objectDidChange(Notification* notification);
    // A file's name edited in place becomes its stored name (without extension); other objects keep
    // theirs.
    void controlTextDidEndEditing(Notification* notification) override;

    // The icon's double clicks.
    virtual void doubleClicked();
    virtual void controlDoubleClicked();
    virtual void controlShiftDoubleClicked();
    EnterpriseObjectPermissionsController* permissionsEditor() const { return permissionsEditor_.get(); }
    EnterpriseObjectRelationsController* relationsEditor() const { return relationsEditor_.get(); }
    virtual void controlCommandDoubleClicked();
    virtual void commandDoubleClicked() {}

    // A Control-click followed by a drag carries the object ("OVObjectsPboardType", its entity's
    // type and, when it has one, "SRMapPresentableObjectPboardType").
    void initiateObjectDragIfAppropriate(Event* event) override;
    unsigned draggingSourceOperationMaskForLocal(bool local) override;

    TextField* nameField() const { return nameField_.get(); }
    TextField* classNameField() const { return classNameField_.get(); }
    IconImageView* imageView() const { return imageView_.get(); }

protected:
    void postForObject(const Key& notificationName);

private:
    void makeParts(const String& displayText, const String* classText);
    void observe(OVObject& shown);
    void stopObserving();

    Ref<OVObjectID> objectID_;
    Ref<TextField> nameField_;
    Ref<TextField> classNameField_;
    Ref<IconImageView> imageView_;
    WeakRef<OVObject> observedObject_;
    Ref<EnterpriseObjectPermissionsController> permissionsEditor_;
    Ref<EnterpriseObjectRelationsController> relationsEditor_;
};
