#pragma once

#include "Platform/Core/Runtime/Class.h"

class Font;
class FontPanel;
class Menu;

// Font traits the font menu adds or removes (addFontTrait:, removeFontTrait:, by the item's tag).
enum FontTraitMask : unsigned {
    ItalicFontMask = 1,
    BoldFontMask = 2,
    UnboldFontMask = 4,
    UnitalicFontMask = 16,
};

// The one font manager: it keeps the font the user chose last (in the font panel or the font
// menu) and sends changeFont: down the responder chain, whose receiver asks convertFont: for the
// new font of each of its fonts.
class FontManager : public Object {
    OBJECT_CLASS(FontManager)
public:
    static FontManager& sharedFontManager();

    Font* selectedFont() const { return selectedFont_.get(); }
    void setSelectedFont(Font* font, bool isMultiple);
    // The font a changeFont: receiver gives text that has the font, after the last choice.
    Ref<Font> convertFont(Font* font) const;
    Ref<Font> convertFontToHaveTrait(Font* font, unsigned trait) const;
    Ref<Font> convertFontToSize(Font* font, double size) const;

    // The menu with Show Fonts, Bold, Italic, Bigger and Smaller.
    Menu& fontMenu();
    FontPanel& fontPanel();
    // Actions of the font menu and the panel.
    void orderFrontFontPanel(Object* sender);
    void addFontTrait(Object* sender);
    void modifyFont(Object* sender);
    // The panel chose a font: the first responder of the main window hears changeFont:.
    void fontPanelChoseFont(Font& font);

private:
    enum class Change { None, Font, AddTrait, Bigger, Smaller };
    void sendChangeFont();

    Ref<Font> selectedFont_;
    Ref<Menu> fontMenu_;
    Change change_ = Change::None;
    unsigned trait_ = 0;
};
