#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

class GSMarkupCarrier;
class GSPanel;
class String;
class TextView;

// The shared floating panel that shows a text. Its views come from the form "InfoPanel", whose
// carrier it owns; the outlets are weak. Main thread only.
class InfoPanelController : public Object {
    OBJECT_CLASS(InfoPanelController)
public:
    static InfoPanelController& controller();
    InfoPanelController();
    ~InfoPanelController() override;

    // Replaces the whole text; nil empties it.
    void setText(const String* text);
    // The whole text in the message font of size 12, or in the bold system font of size 14.
    void normalFont();
    void largeFont();
    // Makes the panel key and brings it to the front; hide closes it.
    void show();
    void hide();

    // Outlets.
    TextView* textView() const;
    GSPanel* mainWin() const;

private:
    void loadPanel();

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<TextView> textView_;
    WeakRef<GSPanel> mainWin_;
};
