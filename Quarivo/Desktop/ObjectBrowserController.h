#pragma once

#include "Appterra/Desktop/Windows/SRFormManager.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/Windows/WindowDelegate.h"
#include "Quarivo/FormWindows/FormWindowServices.h"
#include "Quarivo/FormViews/DraggedFilesPromiseManager.h"
#include "Quarivo/Desktop/ObjectBrowserView.h"

class EnterpriseObject;
class EnterpriseObjectPermissionsController;
class EnterpriseObjectRelationsController;
class FBPickTextAssociation;
class FBTableView;
class GSMarkupCarrier;
class MutableDictionary;
class OVDisplayGroup;
class ScrollView;
class TextField;
class Notification;
class OVEditingContext;
class ResubmitPanelController;
class OVObject;
class OVObjectID;
class Menu;
class View;
class Window;

// Posted by the environment preferences page when the desktop's background image setting
// ("ObjectBrowserImage") changed; the desktop, which observes it, declares it.
DECLARE_NOTIFICATION_NAME(ObjectBrowserImageChangedNotification);
// Posted with "objectID" by the double actions of form views: the desktop opens the object's
// permissions editor, or its relations editor (the notification's object is the object's editing
// context, and only the desktop of that context answers).
DECLARE_NOTIFICATION_NAME(ObjectBrowserViewOpenPermissionsNotification);
DECLARE_NOTIFICATION_NAME(ObjectBrowserViewOpenRelationsNotification);

// The desktop: the user's main window after log-on, whose view holds items for persistent objects,
// stored files and saved queries, placed freely and restored at the next log-on of the same
// database user (one "TXState" row "Desktop" per user, its "value" the archive of the items'
// property lists). It is also where the whole application opens an object's viewer: the viewer
// form found along the object's class chain, then its care owners; without one a stored file opens,
// or the entity's editor application gets the object. The relations and permissions editors and the
// resubmission panel open from here as well.
//
// One shared desktop lives from log-on to log-off; other databases (an extra connection, a
// single-file database) get desktops of their own, owned by whoever made them.
//
// Ownership: the window description's carrier (and so the window and view), the context, the items,
// the viewers' form manager, the hidden file items of the viewer road and its permissions editor.
// Main thread only.
class ObjectBrowserController : public Object,
                                public WindowDelegate,
                                public SRFormManagerClientProtocol,
                                public ObjectBrowserViewDelegate,
                                public EnterpriseObjectServiceProtocol,
                                public PromisedMailsReceiver {
    OBJECT_CLASS(ObjectBrowserController)
public:
    // The shared desktop, made over the context when there is none.
    static ObjectBrowserController* createSharedObjectBrowserControllerWithEditingContext(OVEditingContext& context);
    // nil before log-on and after log-off.
    static ObjectBrowserController* sharedObjectBrowserController();
    static void destroySharedObjectBrowserController();

    ObjectBrowserController();
    ~ObjectBrowserController() override;
    // The desktop over the context; nil when its window description cannot be loaded.
    static Ref<ObjectBrowserController> initWithEditingContext(OVEditingContext& context);

    Window* mainWin() const { return mainWin_.get(); }
    ObjectBrowserView* objectBrowserView() const { return objectBrowserView_.get(); }
    // The services of its items: its own context; editor applications and boxes of the class-wide
    // provider.
    OVEditingContext* editingContext() const override;
    FormEditorApplication* editorApplicationConnectionForEntityName(const String& entityName) override;
    bool startApplicationForEntityName(const String& entityName) override;
    Object* boxDic() override;
    // The outlet of the window description; the window is the view's.
    void setObjectBrowserView(Object* view);
    // Places the window (where it was saved, else in the middle of the screen), makes it key and
    // front, with no field editing.
    void showMainWin();
    void miniaturizeMainWin();

    const std::vector<Ref<ObjectBrowserItem>>& items() const { return items_; }
    const std::vector<Ref<ObjectBrowserItem>>& desktopItems() const override { return items_; }
    void removeItem(ObjectBrowserItem& item) override;
    // Puts the item on the desktop, laid out and centred on the point of the desktop view, and
    // announces the change (ObjectBrowserViewDidChangeNotification) unless told not to.
    void placeItem(ObjectBrowserItem& item, Point point, bool announce = true);
    // Puts the item on the desktop at its anchor rectangle.
    void addItem(ObjectBrowserItem& item);

    // The user's state row, made (and inserted) when the user has none; of several the newest.
    Ref<OVObject> desktopStateObject();
    // Rebuilds the items from the state row; entries that cannot be rebuilt are dropped (logged).
    void loadItems();
    // Writes the items into the state row (not saved).
    void objectBrowserViewDidChange(Notification* notification);
    // The background image of the setting "ObjectBrowserImage" (a "jpg" resource), else
    // "ClassicAquaBlue"; a missing or unreadable one keeps the current image (logged).
    void setImageFromDefaults();
    void objectBrowserImageChanged(Notification* notification);

    // The viewer of the object; nil when there is none (the object's file or editor application
    // opened instead) or no such object.
    FBWindowController* openViewerForObjectID(OVObjectID& objectID, String* viewerIdent = nullptr);
    // The same without looking the object up, and without title: the form engine's last resort.
    FBWindowController* openViewerForObjectIDWithoutLookup(OVObjectID& objectID);
    Ref<FBWindowController> createWindowControllerForIdentifier(String* identifier) override;
    void editorApplicationDidRegisterPort(Notification* notification);

    void openViewer(Notification* notification);
    void openResubmit(Notification* notification);
    void openPermissions(Notification* notification);
    // The desktop's permissions editor, once opened.
    EnterpriseObjectPermissionsController* permissionsEditor() const { return permissionsEditor_.get(); }
    ResubmitPanelController* resubmitPanel() const { return resubmitPanel_.get(); }
    // The process's relations window, which answers the desktop's relations requests too.
    EnterpriseObjectRelationsController* relationsEditor() const;
    // Puts a form's object (FBMarkupControllerBookmarkObjectNotification) on the desktop.
    void handleBookmarkObject(Notification* notification);
    // The link gesture ended on another item: the two objects are linked by the relationship the
    // person picks among those that lead from the one's entity to the other's (all of them when
    // none does), or by a generic link row when there are none or the pick does not fit; nothing
    // is saved. The line goes in every case.
    void objectBrowserViewDidTrackItem(Notification* notification);

    // Drops, forwarded by the desktop view. Promised files are taken by a promise manager made for
    // the drop. Objects dragged out of this process's windows get items at the drop point (a link
    // row its destination); object identities of other processes are refused. Dropped paths become
    // stored files on the next pass of the event loop, and promised mails once they arrived: each
    // an item at the drop point, its viewer opened.
    bool performDesktopDragOperation(DraggingInfo* info) override;
    void concludeDesktopDragOperation(DraggingInfo* info) override;
    void desktopDraggingEnded(DraggingInfo* info) override;
    void createFilesFromFilenamesPropertyList(Object* paths);
    void promisedMailsReceived(Dictionary& mails) override;
    // Where the last drop fell, in window coordinates.
    Point dragLocation() const { return dragLocation_; }
    DraggedFilesPromiseManager* promiseManager() const { return promisedFiles_.manager(); }

    // The class panel at the desktop's top left, a toggle: the classes of the loaded application
    // with a filter field. A double click puts a saved query of the class on the desktop, Control
    // and Shift a new (unsaved) object of it.
    void showEntities(Object* sender);
    void removeEntityView();
    void classsDoubleClicked();
    // With the table as sender, as the table sends its modifier double actions.
    void classsControlDoubleClicked(Object* sender);
    View* entitiesView() const { return entitiesView_.get(); }
    FBTableView* classesTableView() const;
    TextField* pickupTextField() const { return pickupTextField_.get(); }
    OVDisplayGroup* classesDisplayGroup() const { return classesDisplayGroup_.get(); }

    // The desktop's "PlugIn" menu, installed in the main menu whenever its window becomes key.
    static Ref<Menu> plugInMenu();
    void windowDidBecomeKey(Notification* notification) override;

    // Actions of the window and the menu.
    void save(Object* sender);
    void revert(Object* sender);
    void deleteSelection(Object* sender);
    void fixPrimaryKeyCounter(Object* sender);

    // The window's edited mark follows the context's changes; a revert drops the items whose
    // objects are gone.
    void storeDidChange(Notification* notification);
    void storeDidSave(Notification* notification);
    void storeDidRevert(Notification* notification);

    // The close box does nothing.
    bool windowShouldClose(Window* window) override { return false; }
    void shutdown();

private:
    bool load(OVEditingContext& context);
    void observe();
    void removeAllItems();
    Ref<Array> decodedEntries(OVObject& state);
    void prefetchObjectsOf(const Array& entries);
    void openFileOrEditor(OVObject& object, OVObjectID& objectID);
    Point dropPointInView() const;
    void placeDroppedObjects(const Array& idTexts);
    void placeStoredFiles(const Array& files);
    void linkGenerically(OVObject& source, OVObject& destination, EnterpriseObject& origin);
    void placeClassObject(OVObject& object);

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<Window> mainWin_;
    WeakRef<ObjectBrowserView> objectBrowserView_;
    Ref<OVEditingContext> editingContext_;
    std::vector<Ref<ObjectBrowserItem>> items_;
    Ref<SRFormManager> localFormManager_;
    Ref<MutableDictionary> enterpriseObjectDic_;
    Ref<String> lastObjectIDString_;
    Point dragLocation_ {};
    PromisedFilesDrop promisedFiles_ {*this};
    Ref<View> entitiesView_;
    Ref<ScrollView> classesScrollView_;
    Ref<TextField> pickupTextField_;
    Ref<FBPickTextAssociation> association_;
    Ref<OVDisplayGroup> classesDisplayGroup_;
    Ref<EnterpriseObjectPermissionsController> permissionsEditor_;
    Ref<ResubmitPanelController> resubmitPanel_;
    // The window has its place: the one saved under "Browser", or where it was first shown.
    bool placed_ = false;
};
