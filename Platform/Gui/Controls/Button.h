#pragma once

#include "Platform/Gui/Controls/Control.h"

class ButtonCell;
class Image;

// A push button, check box ("switch"), radio button or on/off button, shown by a native Qt
// button. A click (or performClick) moves a button that keeps a state to its next state (off → on
// → mixed when allowed → off) and sends the action. The key equivalent presses the button.
class Button : public Control {
    OBJECT_CLASS(Button)
public:
    Button();
    explicit Button(Rect frame);
    ~Button() override;

    ButtonCell& buttonCell() const;
    int buttonType() const;
    void setButtonType(int type);
    Ref<String> title() const;
    void setTitle(const String& title);
    Ref<String> alternateTitle() const;
    void setAlternateTitle(const String& title);
    Image* image() const;
    void setImage(Image* image);
    void setAlternateImage(Image* image);
    int imagePosition() const;
    void setImagePosition(int position);
    int bezelStyle() const;
    void setBezelStyle(int style);
    bool isBordered() const;
    void setBordered(bool bordered);
    Ref<String> keyEquivalent() const;
    void setKeyEquivalent(const String& key);
    void setKeyEquivalentModifierMask(uint64_t mask);
    int state() const;
    void setState(int state);
    bool allowsMixedState() const;
    void setAllowsMixedState(bool allows);

    // Acts as a click does.
    void performClick(Object* sender);
    bool performKeyEquivalent(Event* event) override;
    bool acceptsFirstResponder() override { return false; }

    // Called by the native side for a finished click.
    void nativeClicked();

protected:
    Ref<Cell> makeCell() const override;
    std::unique_ptr<NativeView> makeNativeView() override;
    void cellChanged() override;
    void nativeViewMade() override { cellChanged(); }

private:
    int nativeKind_ = -1;
};
