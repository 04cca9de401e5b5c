#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

class ComboBox;
class ConnectionBrowser;
class ConnectionTableView;
class GSMarkupCarrier;
class GSWindow;
class PopUpButton;
class View;

// The views of the connections page, from the form "Connections": the kind pop-up and the path
// combo box on the titles of the browser's two columns, and the table of the component's
// connections. The component inspector that made it is their delegate, data source and target.
// Owns its markup carrier; the outlets are weak. Main thread only.
class SRConnectionPageController : public Object {
    OBJECT_CLASS(SRConnectionPageController)
public:
    SRConnectionPageController();
    ~SRConnectionPageController() override;

    GSWindow* mainWin() const;
    ConnectionBrowser* connectionBrowser() const;
    ConnectionTableView* connectionTableView() const;
    PopUpButton* connectionPopUp() const;
    ComboBox* connectionComboBox() const;
    // The page: the window's content view.
    View* contentView() const;
    // Whether the form loaded with all four outlets.
    bool isLoaded() const;
    void awakeFromSleep() {}

    // Outlets of the form.
    void setConnectionBrowser(Object* object);
    void setConnectionTableView(Object* object);
    void setConnectionPopUp(Object* object);
    void setConnectionComboBox(Object* object);

private:
    void setUpViews();

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<GSWindow> mainWin_;
    WeakRef<ConnectionBrowser> connectionBrowser_;
    WeakRef<ConnectionTableView> connectionTableView_;
    WeakRef<PopUpButton> connectionPopUp_;
    WeakRef<ComboBox> connectionComboBox_;
};
