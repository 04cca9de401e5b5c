#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <vector>

class Array;
class TableView;
class FBConnectionController;
class FBMetaController;
class String;
class TextField;
class View;
class Window;

// A page of the administration window: its tab's title, the view the tab shows, and what happens
// when the tab is selected (activate: the page reads the database again) or left (deactivate).
class DBCPageViewControllerProtocol {
public:
    virtual ~DBCPageViewControllerProtocol() = default;
    virtual Ref<String> title() const = 0;
    virtual View* pageView() const = 0;
    virtual void activate() = 0;
    virtual void deactivate() {}
};

// What every page shares: its outlets `window` (the window whose tab shows it) and `box` (its
// content, shown by its tab), the connection of the window that hosts it (the administration window
// or a model editor) as a back link, and the modal runs of its panels. Main thread only.
class DBCPageController : public Object, public DBCPageViewControllerProtocol {
    OBJECT_CLASS(DBCPageController)
public:
    DBCPageController();
    ~DBCPageController() override;

    // initWithConnectionController: — the page's views are made here, inside its box.
    virtual void initWithConnectionController(FBConnectionController& connectionController);

    View* pageView() const override;
    void activate() override {}

    Window* window() const;
    View& box() const { return *box_; }
    FBConnectionController* connectionController() const;
    FBMetaController* metaController() const;
    bool isSystemSession() const;

    // Order the sender's window out and end the modal run.
    void stopModal(Object* sender);
    void abortModal(Object* sender);

protected:
    // Makes the page's views inside the box.
    virtual void makeViews() = 0;
    // Runs the panel modally; YES when it ended with the stop response.
    static bool runPanel(Window& panel);
    // A line of text in the box, hidden until a message shows in it.
    Ref<TextField> makeNote(Rect frame);
    // Shows the kit's message of the ident in the note; nullptr hides the note.
    static void showNote(TextField& note, const char* messageIdent);

private:
    Ref<View> box_;
    WeakRef<Object> connectionController_;
};

// A column of a page's table: the key its cells show, the title of its header, and whether its
// values are images (drawn as such, not described as text).
struct PageTableColumn {
    const char* identifier;
    const char* title;
    bool showsImages = false;
};

// A table of the columns, with its rows from the object, in a scroll view placed in the view; the
// columns share its width, and its cells are not edited.
Ref<TableView> makePageTable(View& view, Rect frame, const std::vector<PageTableColumn>& columns, Object& dataSource);

// The row's value for the key as text; "" for anything but text.
Ref<String> rowText(Object* row, const char* key);
// The rows' values for the key, in row order.
Ref<Array> rowTexts(const Array* rows, const char* key);
// Whether a row holds the text under the key.
bool rowsHoldText(const Array* rows, const char* key, const String& text);
