/*
 * Turns a user's font choice into a pending change that text objects apply to their own fonts. The
 * menu actions and the panel record the kind of change in change_, with trait_ or selectedFont_ as
 * its data, and then call sendChangeFont(). Receivers of changeFont: call convertFont() during
 * that send, and it reads the recorded state to work out each new font. Afterwards the state is
 * back at None, so a conversion asked for later returns the font it was given.
 */
#include "Platform/Gui/Text/FontManager.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Panels/FontPanel.h"

#include <algorithm>
#include <string>

DEFINE_CLASS(FontManager, Object,
    c.method("orderFrontFontPanel:", &FontManager::orderFrontFontPanel);
    c.method("addFontTrait:", &FontManager::addFontTrait);
    c.method("modifyFont:", &FontManager::modifyFont););

namespace {

// Font sizes step through the usual sizes in the font menu's Bigger and Smaller.
constexpr double fontMenuSizes[] = {9, 10, 11, 12, 13, 14, 18, 24, 36, 48, 64, 72, 96, 144, 288};

// Strips one style suffix: "Helvetica-BoldOblique" gives "Helvetica". A name without a listed
// suffix, or made of nothing but the suffix, comes back unchanged.
std::string baseFontName(const std::string& name)
{
    for (const char* suffix : {"-BoldOblique", "-BoldItalic", "-Bold", "-Oblique", "-Italic"}) {
        std::string tail(suffix);
        if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            return name.substr(0, name.size() - tail.size());
    }
    return name;
}

} // namespace

FontManager& FontManager::sharedFontManager()
{
    // The instance is never freed, so it remains usable while other static objects are destroyed
    // at exit.
    static FontManager* manager = adopt(new FontManager()).leak();
    return *manager;
}

void FontManager::setSelectedFont(Font* font, bool isMultiple)
{
    selectedFont_ = font;
}

Ref<Font> FontManager::convertFont(Font* font) const
{
    // Without a font to start from there is nothing to modify, so the kind of change is not looked
    // at.
    if (!font)
        return selectedFont_ ? selectedFont_ : Font::userFontOfSize(0);
    switch (change_) {
    case Change::Font:
        return selectedFont_ ? selectedFont_ : Ref<Font>(font);
    case Change::AddTrait:
        return convertFontToHaveTrait(font, trait_);
    case Change::Bigger:
    case Change::Smaller: {
        double size = font->pointSize();
        double next = size;
        if (change_ == Change::Bigger) {
            // Finds the first listed size above the present one: 12 becomes 13 and 20 becomes 24.
            // From 288 upwards the size stays. Both searches need the table in ascending order.
            auto found = std::upper_bound(std::begin(fontMenuSizes), std::end(fontMenuSizes), size);
            next = found != std::end(fontMenuSizes) ? *found : size;
        } else {
            // Finds the first listed size not below the present one and steps back by one: 18
            // becomes 14, 20 becomes 18 and 300 becomes 288. At 9 or below the size stays.
            auto found = std::lower_bound(std::begin(fontMenuSizes), std::end(fontMenuSizes), size);
            next = found != std::begin(fontMenuSizes) ? *(found - 1) : size;
        }
        return convertFontToSize(font, next);
    }
    case Change::None:
        break;
    }
    return Ref<Font>(font);
}

Ref<Font> FontManager::convertFontToHaveTrait(Font* font, unsigned trait) const
{
    if (!font)
        return nullptr;
    std::string name = font->fontName()->utf8();
    bool bold = name.find("Bold") != std::string::npos;
    bool italic = name.find("Italic") != std::string::npos || name.find("Oblique") != std::string::npos;
    // The styles in the name are kept unless the mask changes them, and a removing bit wins over
    // an adding one. "Helvetica-Bold" with ItalicFontMask is bold and italic, so
    // "Helvetica-BoldItalic" is tried first and then "Helvetica-BoldOblique".
    bold = (bold || (trait & BoldFontMask)) && !(trait & UnboldFontMask);
    italic = (italic || (trait & ItalicFontMask)) && !(trait & UnitalicFontMask);
    std::string base = baseFontName(name);
    std::vector<std::string> candidates;
    if (bold && italic)
        candidates = {base + "-BoldItalic", base + "-BoldOblique"};
    else if (bold)
        candidates = {base + "-Bold"};
    else if (italic)
        candidates = {base + "-Italic", base + "-Oblique"};
    else
        candidates = {base};
    // Families name their slanted face either Italic or Oblique, so the first candidate that
    // yields a font is taken, at the old size. If none does, the font stays as it is.
    for (const std::string& candidate : candidates) {
        if (Ref<Font> converted = Font::fontWithName(*String::withUTF8(candidate), font->pointSize()))
            return converted;
    }
    return Ref<Font>(font);
}

Ref<Font> FontManager::convertFontToSize(Font* font, double size) const
{
    if (!font)
        return nullptr;
    Ref<Font> converted = Font::fontWithName(*font->fontName(), size);
    // If no font can be made at the new size, the caller gets the old one back and not null.
    return converted ? converted : Ref<Font>(font);
}

Menu& FontManager::fontMenu()
{
    // The menu is built on first use and then kept, so callers share one menu and any changes made
    // to it.
    if (fontMenu_)
        return *fontMenu_;
    fontMenu_ = make<Menu>(*"Font"_s);
    struct Entry {
        const char* title;
        const char* action;
        const char* key;
        int tag;
    };
    // The last field becomes the item's tag, and its meaning depends on the action: addFontTrait:
    // reads it as a trait mask, while modifyFont: takes 4 as Smaller.
    const Entry entries[] = {{"Show Fonts", "orderFrontFontPanel:", "t", 0}, {"Bold", "addFontTrait:", "b", BoldFontMask},
        {"Italic", "addFontTrait:", "i", ItalicFontMask}, {"Bigger", "modifyFont:", "+", 3}, {"Smaller", "modifyFont:", "-", 4}};
    for (const Entry& entry : entries) {
        auto item = make<MenuItem>(*String::withUTF8(entry.title), Selector(entry.action), *String::withUTF8(entry.key));
        item->setTag(entry.tag);
        item->setTarget(this);
        fontMenu_->addItem(*item);
    }
    return *fontMenu_;
}

FontPanel& FontManager::fontPanel()
{
    return FontPanel::sharedFontPanel();
}

void FontManager::orderFrontFontPanel(Object* sender)
{
    FontPanel& panel = fontPanel();
    if (selectedFont_)
        panel.setPanelFont(selectedFont_.get(), false);
    panel.orderFront(this);
}

void FontManager::addFontTrait(Object* sender)
{
    auto* item = as<MenuItem>(sender);
    change_ = Change::AddTrait;
    // A sender that is not a menu item has no tag to read, so bold is assumed.
    trait_ = item ? static_cast<unsigned>(item->tag()) : BoldFontMask;
    sendChangeFont();
}

void FontManager::modifyFont(Object* sender)
{
    auto* item = as<MenuItem>(sender);
    // Any sender but an item with tag 4 means Bigger.
    change_ = item && item->tag() == 4 ? Change::Smaller : Change::Bigger;
    sendChangeFont();
}

void FontManager::fontPanelChoseFont(Font& font)
{
    // The font and the kind of change are stored before the send, because receivers ask
    // convertFont() for them while it runs.
    selectedFont_ = Ref<Font>(&font);
    change_ = Change::Font;
    sendChangeFont();
}

void FontManager::sendChangeFont()
{
    static const Selector changeFont("changeFont:");
    Application::sharedApplication().sendAction(changeFont, nullptr, this);
    // Ends the period in which convertFont() changes anything; a receiver must convert its fonts
    // before it returns.
    change_ = Change::None;
}
