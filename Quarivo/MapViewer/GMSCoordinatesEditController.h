#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"

class Button;
class GSMarkupCarrier;
class String;
class TextField;
class Window;

// A modal panel (form "GMSCoordinatesEdit") that edits an object's longitude and latitude, kept
// as decimal degrees under two keys, as degrees, minutes and seconds. Minutes typed with a comma
// or a point are decimal minutes: the seconds field of that axis is then emptied and disabled. OK
// (also Return) writes decimal degrees back through key-value coding, so the object's change
// rules apply; Cancel writes nothing. An axis whose fields do not read as numbers, or whose result
// lies beyond ±180 (longitude) or ±90 (latitude), stays as it was, with a beep. The object is held
// weakly. Main thread only.
class GMSCoordinatesEditController : public Object, public ControlTextEditingDelegate {
    OBJECT_CLASS(GMSCoordinatesEditController)
public:
    // A new editor on every call: none is stored or shared.
    static Ref<GMSCoordinatesEditController> sharedController();

    GMSCoordinatesEditController();
    ~GMSCoordinatesEditController() override;

    void setObject(Object* object, const String& xKey, const String& yKey);
    // Shows the panel as key window and runs it modally: YES when OK ended it.
    bool run();

    // The fields are filled once per presentation, when the window first becomes key.
    void windowDidBecomeKey(Notification* notification);
    void controlTextDidChange(Notification* notification) override;
    // OK and Cancel.
    void stopModal();
    void abortModal();

    Window* mainWin() const { return mainWin_.get(); }
    TextField* xGradField() const { return xGradField_.get(); }
    TextField* xMinField() const { return xMinField_.get(); }
    TextField* xSecField() const { return xSecField_.get(); }
    TextField* yGradField() const { return yGradField_.get(); }
    TextField* yMinField() const { return yMinField_.get(); }
    TextField* ySecField() const { return ySecField_.get(); }
    Button* okButton() const { return okButton_.get(); }

private:
    struct Axis {
        TextField* degrees;
        TextField* minutes;
        TextField* seconds;
        const String* key;
        double limit;
    };
    Axis axis(bool longitude) const;
    void present(const Axis& axis);
    void store(const Axis& axis);
    void endPresentation(bool stop);

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<Window> mainWin_;
    WeakRef<TextField> xGradField_;
    WeakRef<TextField> xMinField_;
    WeakRef<TextField> xSecField_;
    WeakRef<TextField> yGradField_;
    WeakRef<TextField> yMinField_;
    WeakRef<TextField> ySecField_;
    WeakRef<Button> okButton_;
    bool dataPresented_ = false;
    WeakRef<Object> object_;
    Ref<String> xKey_;
    Ref<String> yKey_;
    ObserverToken becomingKey_;
};
