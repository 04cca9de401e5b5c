#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

class GSMarkupCarrier;
class GSWindow;
class String;

// The base of the code-project tools' panels: a window loaded from a form with the panel as its
// owner, and the project controller the panel serves (not owned). The panel owns the form's carrier
// until shutdown; its window and outlets are weak. Main thread only.
class PanelController : public Object {
    OBJECT_CLASS(PanelController)
public:
    PanelController();
    ~PanelController() override;

    // The base has no shared panel; the subclasses answer theirs.
    static PanelController* sharedController() { return nullptr; }

    Object* projectController() const { return pController_.get(); }
    void setProjectController(Object* controller) { pController_ = controller; }
    // Shows the window as a markup window opens.
    virtual void open();
    void close();
    GSWindow* window() const { return mainWin_.get(); }
    // Releases the carrier and forgets carrier and window.
    void shutdown();

protected:
    // Loads the form with the panel as owner; answers whether it made the window (logged if not).
    bool loadForm(const String& name);
    GSMarkupCarrier* markupCarrier() const { return markupCarrier_.get(); }

private:
    WeakRef<GSWindow> mainWin_;
    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<Object> pController_;
};
