#pragma once

#include "Appterra/Desktop/Administration/DBCPageHost.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Windows/WindowDelegate.h"

class DBCBoxController;
class DBCFormController;
class FBConnectionController;
class Window;

// The window "Form Privileges" of a model editor's session: the pages "Boxes" and "Forms", a tab
// each, over the session's form store. The window is built in code; this owns it and is the
// delegate of it and of its tab view. Main thread only.
class FormPrivilegesWindow : public Object, public TabViewDelegate, public WindowDelegate {
    OBJECT_CLASS(FormPrivilegesWindow)
public:
    FormPrivilegesWindow();
    ~FormPrivilegesWindow() override;

    // Makes the window and its pages for the session; the first page is read at once.
    void initWithConnectionController(FBConnectionController& session);
    void show();

    Window& window() const { return *window_; }
    TabView& tabView() const { return *tabView_; }
    DBCBoxController& boxPage() const;
    DBCFormController& formPage() const;

    void tabViewWillSelectTabViewItem(TabView* tabView, TabViewItem* item) override;
    void windowDidResignKey(Notification* notification) override;

private:
    Ref<Window> window_;
    Ref<TabView> tabView_;
    DBCPageHost pages_;
};
