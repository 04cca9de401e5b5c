#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Object.h"
#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Windows/WindowDelegate.h"

class GSMarkupCarrier;
class Notification;
class OVDisplayGroup;
class OVEditingContext;
class OVQualifier;
class String;
class TableView;
class Window;

// A window listing rows of one entity in a table, from a form whose owner it is ("mainWin" the
// window, "tableView" the table): the display group on the context, sorted by one key, the table
// bound to it read only, the window's edited mark following the context (on at a change, off at a
// save and when all objects were invalidated), and the editing actions save:, revert: and delete:.
// What is listed is the subclass's: it sets the data source's qualifier in fetch.
//
// Ownership: the markup carrier (window and outlets) and the display group; the outlets are weak.
// Main thread only.
class SRObjectListWindow : public Object, public WindowDelegate {
    OBJECT_CLASS(SRObjectListWindow)
public:
    ~SRObjectListWindow() override;

    Window* mainWin() const { return mainWin_.get(); }
    TableView* tableView() const;
    OVDisplayGroup* displayGroup() const { return displayGroup_.get(); }
    OVEditingContext* editingContext() const { return editingContext_.get(); }

    // Places the window on first show and brings it to the front as key window.
    virtual void showMainWin();
    virtual void fetch();
    // Ends editing in the window and saves the context; a failure tells its reason and answers NO.
    bool save();
    void saveAction(Object* sender);
    // Ends editing, reads the context's objects again and fetches the list.
    void revert(Object* sender);
    // Deletes the selected rows through the display group.
    void deleteAction(Object* sender);
    void storeDidChange(Notification* notification);
    void storeDidSave(Notification* notification);
    void storeDidRevert(Notification* notification);

protected:
    SRObjectListWindow() = default;
    // Loads the form, makes the group of the entity sorted by the key (descending unless
    // ascending), binds the table and observes the context. NO, logged, when anything is missing.
    bool load(const char* formName, OVEditingContext& context, const char* entityName, const char* sortKey, bool ascending);
    // The data source's restriction, then a fetch.
    void fetchWithQualifier(OVQualifier* qualifier);
    // The current user's "userId"; nil without a user.
    Ref<Object> currentUserId() const;

    static void setMainWinOutlet(SRObjectListWindow& owner, Object* object);
    static void setTableViewOutlet(SRObjectListWindow& owner, Object* object);

private:
    Ref<GSMarkupCarrier> markupCarrier_;
    Ref<OVEditingContext> editingContext_;
    WeakRef<Window> mainWin_;
    WeakRef<TableView> tableView_;
    Ref<OVDisplayGroup> displayGroup_;
    bool placed_ = false;
};
