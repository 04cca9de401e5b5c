#pragma once

#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Gui/Windows/Panel.h"

#include <optional>

class EmbeddedWidgetView;
class Color;
class Font;

// The one font panel: a font chooser whose choice the font manager sends down the main window's
// responder chain as changeFont:.
class FontPanel : public Panel {
    OBJECT_CLASS(FontPanel)
public:
    FontPanel();
    ~FontPanel() override;
    static FontPanel& sharedFontPanel();

    // Shows the font without sending it.
    void setPanelFont(Font* font, bool isMultiple);
    Ref<Font> panelFont() const;
    Ref<Font> panelConvertFont(Font* font) const;

    // Called by the native side for a font the person chose.
    void nativeChose(Font& font);

private:
    Ref<EmbeddedWidgetView> chooserView_;
};

// The one colour panel: a colour chooser that sends changeColor: down the main window's
// responder chain (or its action to its target).
class ColorPanel : public Panel {
    OBJECT_CLASS(ColorPanel)
public:
    ColorPanel();
    ~ColorPanel() override;
    static ColorPanel& sharedColorPanel();

    Color* color() const { return color_.get(); }
    // Shows the colour without sending it.
    void setColor(Color* color);
    void setTarget(Object* target) { target_ = target; }
    void setAction(std::optional<Selector> action) { action_ = action; }

    // Called by the native side for a colour the person chose.
    void nativeChose(Color& color);

private:
    Ref<EmbeddedWidgetView> chooserView_;
    Ref<Color> color_;
    WeakRef<Object> target_;
    std::optional<Selector> action_;
};
