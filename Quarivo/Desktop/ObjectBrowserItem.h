#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Views/View.h"

class Dictionary;
class EnterpriseObjectServiceProtocol;
class MutableDictionary;
class ObjectBrowserView;
class OVObjectID;

// Posted by a desktop item, with the item as object and "objectID" (an OVObjectID) as user info:
// the desktop opens the object's viewer.
DECLARE_NOTIFICATION_NAME(ObjectBrowserViewOpenViewerNotification);

// An item of the desktop: a view with an anchor rectangle (its place on the desktop view, the saved
// position) that writes itself as a small property list for the saved desktop state and is made
// again from it. Object items and file items (EnterpriseObject, FileItem) and saved queries derive
// from it. While selected it sits in a selection frame (SelectedComponentCarrier), which the
// desktop view moves for it.
//
// Its services (the editing context of its objects, editor applications) come from its own
// provider when one is set, else from the class-wide one the application controller installs at
// launch; neither is owned. Main thread only.
class ObjectBrowserItem : public View {
    OBJECT_CLASS(ObjectBrowserItem)
public:
    ObjectBrowserItem();
    ~ObjectBrowserItem() override;

    // The class-wide service provider; the application controller installs itself and takes itself
    // away when it goes.
    static void setServiceProvider(EnterpriseObjectServiceProtocol* provider);
    static EnterpriseObjectServiceProtocol* classServiceProvider();
    // The item's own provider (an object adopting EnterpriseObjectServiceProtocol, held weakly), else
    // the class-wide one.
    void setItemServiceProvider(Object* provider);
    EnterpriseObjectServiceProtocol* serviceProvider() const;

    // An item made again from a saved entry: a dictionary whose "class" names a registered subclass
    // of ObjectBrowserItem. nil (logged) for any other entry and for an item that cannot be made.
    // The provider, when given, is the item's own (set before the item is made).
    static Ref<ObjectBrowserItem> objectBrowserItemForPropertyList(Object* propertyList, Object* provider = nullptr);
    // Takes the image's size plus 40 by 20 at (0, 0), or the saved "frame"; NO without an image, and
    // for a saved frame that is not finite or less than 1 point wide or high. Kinds read their
    // own keys after this.
    virtual bool initWithPropertyList(const Dictionary* propertyList);
    // "class" and "frame" ("{{x, y}, {width, height}}").
    virtual Ref<MutableDictionary> propertyList() const;
    virtual void shutdown() {}
    virtual Ref<Image> image() { return nullptr; }
    // Lays the item out; NO when what it stands for no longer exists.
    virtual bool updateForDesign() { return false; }
    // A Control-click: kinds that carry objects start a drag.
    virtual void initiateObjectDragIfAppropriate(Event* event) {}
    // "delete:": the desktop view deletes its selected items.
    virtual void deleteSelection(Object* sender);

    Rect anchorRect() const { return anchorRect_; }
    void setAnchorRect(const Rect& rect) { anchorRect_ = rect; }
    void setAnchorOrigin(Point origin) { anchorRect_.origin = origin; }
    Rect controlRect() const { return anchorRect_; }

    ObjectBrowserView* objectBrowserView() const;
    // The selection frame around the item while it is selected, else the item.
    View* trackingView();
    bool isSelected() const;
    void setSelected(bool selected);

    // Control and Shift: the link gesture; Control: a drag of the object; Shift: toggles the
    // selection; otherwise the desktop view moves the selection.
    void mouseDown(Event* event) override;

    // Orderings by the anchor rectangles, Ascending when the receiver comes first. The row ordering
    // (rows 7 points high, left to right within a row) is no strict weak ordering: sort with
    // sortByOrdering.
    ComparisonResult compareHorizontalPosition(const ObjectBrowserItem& other) const;
    ComparisonResult compareVerticalPosition(const ObjectBrowserItem& other) const;
    ComparisonResult compareVerticalThenHorizontalPosition(const ObjectBrowserItem& other) const;

    // Posts ObjectBrowserViewOpenViewerNotification for the object; nothing without one.
    void showObjectWithObjectID(OVObjectID* objectID);

private:
    Rect anchorRect_ {};
    WeakRef<Object> serviceProvider_;
};
