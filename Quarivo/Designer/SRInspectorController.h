#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Windows/WindowDelegate.h"
#include "Quarivo/CarrierForms/CarrierFormInspector.h"

#include <map>
#include <string>

class GSBox;
class GSMarkupCarrier;
class GSWindow;
class SRInspectorProtocol;
class View;

// The designer's one inspector window: whatever is selected (a carrier, the form, a model
// attribute) becomes its client; the registry names the inspector class of the client's exact class,
// made once and kept until its entry is registered again, and its view fills the window. Without an
// inspector the window shows its empty view, titled "Inspector". The shared instance installs itself
// as the design surface's inspector (setCarrierFormInspector).
//
// The registry makes only classes registered by name that adopt SRInspectorProtocol; an entry
// naming none shows the empty view. Ownership: the carrier of "Inspector", the registry's
// inspectors, the current inspector and the form controller of the current client; the window
// outlet is weak. Main thread only.
class SRInspectorController : public Object, public CarrierFormInspector, public WindowDelegate {
    OBJECT_CLASS(SRInspectorController)
public:
    static SRInspectorController& controller();
    SRInspectorController();
    ~SRInspectorController() override;

    // Registers the inspectors of the form designer's carriers and the model editors' parts,
    // replacing their entries (their inspectors are made anew at the next use).
    static void registerObjectBuilderInspectors();
    void registerInspectorControllerClass(const std::string& inspectorClass, const std::string& clientClass);
    // The inspector of the client's class, made on first use; nil without entry or class (logged).
    Object* controllerForClient(Object* client);

    void activateClient(Object* client, Dictionary* userInfo) override;
    void deactivateClient(Object* client);
    Object* client() const;
    Object* currentInspector() const { return currentInspector_.get(); }
    Object* formController() const { return formController_.get(); }

    // The window's content view; setting it puts the view in place of the present one.
    View* clientView() const;
    void setClientView(View* view);
    // The window's content view when it is a box, else the content view's last subview.
    GSBox* box() const;
    GSWindow* mainWin() const;

    void show() override;
    void showPageWithTag(int tag) override;
    void cut(Object* sender);
    void paste(Object* sender);
    void deleteSelection(Object* sender);
    void save(Object* sender);
    void revert(Object* sender);
    void setMinSize(Size size);
    bool windowShouldClose(Window* window) override { return true; }

private:
    struct Entry {
        std::string inspectorClass;
        Ref<Object> inspector;
    };

    void loadWindow();
    void titleWindow(const String& title);
    void relayout();
    SRInspectorProtocol* currentProtocol() const;

    WeakRef<GSWindow> mainWin_;
    Ref<GSMarkupCarrier> markupCarrier_;
    std::map<std::string, Entry> controllerDic_;
    Ref<Object> currentInspector_;
    Ref<Object> formController_;
    Ref<View> noInspectorBox_;
};
