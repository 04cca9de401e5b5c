/*
 * Turns a website menu object and its nested submenus into a flat array of HTML lines, and keeps
 * the base and main URL of a generated website. The recursion appends to one shared array, so the
 * lines of a submenu land between the opening and closing lines of its parent. The URLs are
 * process-wide statics that their setters replace. The main URL can be derived from the base URL,
 * which then has to be set first.
 */
#include "Webbara/HTML/WebbaraMenu.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/TextConversion/SRStringHTMLExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/HTML/WebbaraValueHTML.h"

namespace {

Ref<String>& websiteBaseURL()
{
    static Ref<String> url;
    return url;
}

Ref<String>& websiteMainURL()
{
    static Ref<String> url;
    return url;
}

// A stored Null counts as absent, so callers need to test for nil only.
Ref<Object> menuValue(Object& menu, const char* key) { return nilForNull(menu.valueForKey(*webText(key))); }

bool isFilledMenuText(Object* value)
{
    auto* text = as<String>(value);
    return text && text->length() > 0;
}

// Accepts a number or a text. Everything else, nil included, is NO, so a submenu without
// "invisible" is shown.
bool isSet(Object* value)
{
    if (auto* number = as<Number>(value))
        return number->boolValue();
    if (auto* text = as<String>(value))
        return text->boolValue();
    return false;
}

void appendMenuLines(Object& menu, MutableArray& lines)
{
    // Invisible submenus are dropped before the count is looked at, so a menu with only invisible
    // ones gets no empty "<ul>".
    auto submenus = MutableArray::array();
    if (auto* all = as<Array>(menuValue(menu, "submenus").get()))
        for (const auto& submenu : all->elements())
            if (!isSet(menuValue(*submenu, "invisible").get()))
                submenus->addObject(submenu.get());
    auto sorted = sortedArrayUsingSortOrderings(*submenus, Array::withObjects({SRSortOrdering::sortOrderingWithKey(*webText("sortIndex"), true)}).get());
    auto title = menuValue(menu, "title");
    const bool titled = isFilledMenuText(title.get());
    if (titled) {
        // The link is an attribute value: what a record holds is escaped, the placeholders stay.
        Ref<Object> href = menuValue(menu, "href");
        Ref<String> link;
        if (isFilledMenuText(href.get())) {
            link = escapedValueText(*as<String>(href), false);
        } else {
            // A page name loses its blanks: "About Us" gives
            // "<CGIPREFIX>/<SESSIONIDENT>/AboutUs.html". Without a filled "href" and without a
            // page name the link stays empty.
            auto page = menuValue(menu, "page");
            auto name = page ? as<String>(menuValue(*page, "name")) : nullptr;
            link = name ? String::format("<CGIPREFIX>/<SESSIONIDENT>/%@.html",
                              escapedValueText(*name->stringByReplacingOccurrencesOfString(*webText(" "), *String::string()), false))
                        : String::string();
        }
        // The item stays open here, because the list of its submenus has to nest inside it.
        lines.addObject(String::format("<li><a href=\"%@\" %@>%@</a>", link, webText(isSet(menuValue(menu, "external").get()) ? "target=\"_blank\"" : ""),
            htmlRepresentation(*as<String>(title)))
                .get());
        if (sorted->count() > 0)
            lines.addObject(webText("<ul>").get());
    }
    for (const auto& submenu : sorted->elements())
        appendMenuLines(*submenu, lines);
    if (titled && sorted->count() > 0)
        lines.addObject(webText("</ul>").get());
    if (titled)
        lines.addObject(webText("</li>").get());
}

} // namespace

void WebbaraMenu::setBaseURL(const String* url) { websiteBaseURL() = url ? String::withCharacters(url->characters()) : nullptr; }
Ref<String> WebbaraMenu::baseURL() { return websiteBaseURL(); }
void WebbaraMenu::setMainURL(const String* url) { websiteMainURL() = url ? String::withCharacters(url->characters()) : nullptr; }
Ref<String> WebbaraMenu::mainURL() { return websiteMainURL(); }

void WebbaraMenu::setSubDir(const String* subDir)
{
    // The result is computed once: base "/site" with "en" gives "/site/en", and a later change of
    // the base URL does not alter it.
    Ref<String> base = websiteBaseURL() ? websiteBaseURL() : String::string();
    websiteMainURL() = subDir ? String::format("%@/%@", base, subDir) : base;
}

Ref<Array> WebbaraMenu::linesForMenu(Object* menu)
{
    auto lines = MutableArray::array();
    if (menu)
        appendMenuLines(*menu, *lines);
    return lines;
}
