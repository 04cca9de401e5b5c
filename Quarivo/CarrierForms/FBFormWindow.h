#pragma once

#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/CarrierFormWindow.h"
#include "Quarivo/FormViews/FormDesignMode.h"

class FBFormContentView;
class FBFormController;

// The window of a carrier form: its content view is the form's FBFormContentView, its delegate the
// form controller, whose mode it answers (design mode without a controller). In design mode the
// editing commands of the menus and the arrow keys go to the current surface and its selected
// element carrier; a click on the window clears the selection. In data mode those commands are
// disabled: a paste or a grouping would lay the running form out anew under its associations.
//
// Ownership: the content view (as a window does) and the current surface; the controller is a back
// link. Going, the window lets its content view release the form's content.
class FBFormWindow : public Window, public FormDesignModeWindow, public CarrierFormWindowProtocol, public MenuItemValidation {
    OBJECT_CLASS(FBFormWindow)
public:
    FBFormWindow(Rect contentRect, unsigned styleMask);
    ~FBFormWindow() override;

    // Replaces the content view by a form content view of its frame and resizing.
    void awakeFromNib();
    FBFormContentView* formContentView() const;
    Object* formController() const override { return delegate(); }
    bool designMode() const override;
    bool closeBeforeQuit() const { return closeBeforeQuit_; }
    void setCloseBeforeQuit(bool flag) { closeBeforeQuit_ = flag; }
    FBRubberbandView* currentRubberbandView() const override { return currentRubberbandView_.get(); }
    void setCurrentRubberbandView(FBRubberbandView* view) override { currentRubberbandView_ = view; }

    void mouseDown(Event* event) override;
    void keyDown(Event* event) override;

    // Forwarded to the current surface, in design mode only.
    void makeRow(Object* sender);
    void makeColumn(Object* sender);
    void sameSize(Object* sender);
    void groupInVBox(Object* sender);
    void groupInHBox(Object* sender);
    void groupInVSplit(Object* sender);
    void groupInHSplit(Object* sender);
    void groupInTBox(Object* sender);
    void groupInGrid(Object* sender);
    void ungroup(Object* sender);
    void copy(Object* sender);
    void paste(Object* sender);
    void cut(Object* sender);
    // The forwarded commands are enabled in design mode with a current surface.
    bool validateMenuItem(MenuItem* item) override;

private:
    FBFormController* controller() const;

    Ref<FBRubberbandView> currentRubberbandView_;
    bool closeBeforeQuit_ = false;
};
