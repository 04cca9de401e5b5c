#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Windows/WindowDelegate.h"

class GSImageView;
class GSMarkupCarrier;
class GSTextField;
class GSTextView;
class String;
class Window;

// The assistant's hint panel: the application's icon, a bold message and an informative text,
// with a button that closes it and one that turns the assistant off. Its views come from the form
// "SRAssistancePanel", whose carrier it owns until the window closes; the outlets are weak.
//
// A hint panel owns itself while its window is open: closing the window shuts the carrier down and
// lets the controller go, so whoever makes one keeps no reference to it. Main thread only.
class SRAssistancePanelController : public Object, public WindowDelegate {
    OBJECT_CLASS(SRAssistancePanelController)
public:
    // A new hint panel, titled "<process name> Assistant" and not yet shown; nil when its form
    // cannot be loaded.
    static SRAssistancePanelController* newPanel();
    SRAssistancePanelController();
    ~SRAssistancePanelController() override;

    // The message in the bold system font of size 12; the label is at least as wide, in points,
    // as the text has characters.
    void setMessageText(const String* text);
    void setInformativeText(const String* text);
    // Places the window like every new window and brings it to the front.
    void show();
    void closePanel();
    // Stores "NO" under the setting "AssistantEnabled", in the user defaults and the process's
    // settings file, and closes the window.
    void disableAssistance();
    void windowWillClose(Notification* notification) override;

    // Outlets.
    GSTextView* textView() const;
    GSImageView* iconView() const;
    GSTextField* labelField() const;
    Window* mainWin() const;

private:
    bool loadPanel();

    Ref<GSMarkupCarrier> markupCarrier_;
    // The panel's own reference, from its creation until its window closes.
    Ref<SRAssistancePanelController> ownReference_;
    WeakRef<GSTextView> textView_;
    WeakRef<GSImageView> iconView_;
    WeakRef<GSTextField> labelField_;
    WeakRef<Window> mainWin_;
};
