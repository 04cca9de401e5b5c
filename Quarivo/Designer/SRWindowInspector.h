#pragma once

#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Platform/Gui/Text/TextViewDelegate.h"
#include "Quarivo/Designer/InspectorOutlets.h"
#include "Quarivo/Designer/SRInspectorProtocol.h"

class Button;
class GSMarkupCarrier;
class GSWindow;
class TextField;
class TextView;
class UIForm;

// The inspector of the form itself (the client when the form as a whole is selected): its title,
// class name, form action, HTML styles and the web form and margin switches, stored at every
// change and announced with FBFormDidChangeNotification (the form's window is marked edited). It
// has no connections page. Owns its markup carrier, the form and its view; outlets are weak.
class SRWindowInspector : public Object, public SRInspectorProtocol, public ControlTextEditingDelegate, public TextViewDelegate {
    OBJECT_CLASS(SRWindowInspector)
    INSPECTOR_OUTLET(TextField, instanceOfField)
    INSPECTOR_OUTLET(TextField, titleField)
    INSPECTOR_OUTLET(TextField, formActionField)
    INSPECTOR_OUTLET(TextView, styleTextView)
    INSPECTOR_OUTLET(Button, marginButton)
    INSPECTOR_OUTLET(Button, webFormButton)
public:
    SRWindowInspector();
    ~SRWindowInspector() override;

    void activateClient(Object* client) override;
    Object* client() const override;
    View* inspectorView() override;
    GSWindow* mainWin() const;

    void extractValues();
    void controlTextDidChange(Notification* notification) override { extractValues(); }
    void textDidChange(Notification* notification) override { extractValues(); }

private:
    void load();

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<GSWindow> mainWin_;
    Ref<UIForm> form_;
    Ref<View> cachedContentView_;
};
