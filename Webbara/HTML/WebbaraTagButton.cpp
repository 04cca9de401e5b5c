/*
 * Writes the HTML of a button element as a check box, an image, a history-back button or a plain
 * input, tested in that order so that the first match wins. Whatever the form, the attributes are
 * registered with the carrier first, so the control is known under its ident. Titles are unquoted
 * from XML before they are translated or used as markup. Where a delay script is used, it follows
 * the element, because it looks the element up by id as soon as it runs.
 */
#include "Baserik/Markup/XMLExtension.h"
#include "Baserik/TextConversion/SRStringHTMLExtension.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Webbara/HTML/SRMarkupCarrier.h"
#include "Webbara/HTML/WebbaraMarkupElements.h"
#include "Webbara/HTML/WebbaraTagObject.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/Pages/WOPage.h"

namespace {

// The script that keeps the button disabled for the seconds after "delay=".
Ref<String> delayScript(const String* alternateImage, const String& name)
{
    // The alternate image text doubles as a setting here: "delay=5" leaves "5" after its first six
    // characters and gives a timeout of 5000 milliseconds. Any other text gives no script.
    if (!alternateImage || !alternateImage->hasPrefix(*webText("delay=")))
        return String::string();
    const int seconds = alternateImage->substringFromIndex(6)->intValue();
    return String::format("<script type=\"text/javascript\">document.getElementById('%@').disabled = true; "
                          "document.getElementById('%@').style.backgroundColor = 'LightGray';setTimeout(function(){"
                          "document.getElementById('%@').disabled = false; document.getElementById('%@').style.backgroundColor = '#008CBA';"
                          "}, %d);</script>",
        &name, &name, &name, &name, seconds * 1000);
}

// The format must hold exactly one "%@". A missing or empty attribute gives an empty text, so the
// result can be put into a tag unconditionally.
Ref<String> optionalAttribute(const Dictionary* attributes, const char* key, const char* format)
{
    return attributeIsFilled(attributes, key) ? String::format(format, attributeText(attributes, key)) : String::string();
}

} // namespace

Ref<String> WebbaraTagButton::htmlForContents(const String*, const Dictionary* attributes, SRMarkupCarrier& carrier, WOPage* page)
{
    auto ident = identOfElement(attributes);
    carrier.setAttributesForIdent(attributes, *ident);
    const bool submits = attributeIsUpperYes(attributes, "submit") || attributeEquals(attributes, "type", "submit");
    String* keyEquivalent = attributeText(attributes, "keyEquivalent");
    // A key equivalent starting with "history" replaces the ident by "back", both as the name and
    // as the id. The delay script is built from this name and not from the ident, so that it finds
    // the element.
    Ref<String> name = keyEquivalent && keyEquivalent->hasPrefix(*webText("history")) ? webText("back") : ident;
    String* rawTitle = attributeText(attributes, "title");
    Ref<String> title = rawTitle ? unquotedXMLString(*rawTitle) : String::string();
    String* rawAlternate = attributeText(attributes, "alternateImage");
    Ref<String> alternateImage = rawAlternate ? unquotedXMLString(*rawAlternate) : nullptr;
    auto script = delayScript(alternateImage.get(), *name);
    auto style = optionalAttribute(attributes, "style", " style=\"%@\"");
    auto styleClass = optionalAttribute(attributes, "instanceOf", " class=\"%@\"");

    if (attributeEquals(attributes, "type", "switch")) {
        // A title that is already markup is kept as such. A plain one is translated and gets
        // non-breaking blanks, so the label stays on one line beside its box.
        Ref<String> label = looksLikeHTML(*title) ? looksLikeHTMLRepresentation(*title)
                                                  : translatedHTML(title.get())->stringByReplacingOccurrencesOfString(*webText(" "), *webText("&nbsp;"));
        // The placeholder stands among the attributes of the input and not inside a value, so what
        // replaces it has to be attribute text.
        return String::format("<label><input type=\"checkbox\"%@ name=\"%@\"#%@#/>%@</label>",
            webText(submits ? " onclick=\"this.form.submit();\"" : ""), ident, ident, label);
    }
    if (attributeIsFilled(attributes, "image")) {
        String* image = attributeText(attributes, "image");
        // The image may carry its size: "logo@40x20" gives the name "logo", width 40 and height
        // 20. Without "@", or without "x" after it, the size stays 30 by 22, and the part from "@"
        // on is never in the name.
        size_t at = image->characters().find(u'@');
        Ref<String> imageName = at == std::u16string::npos ? Ref<String>(image) : image->substringToIndex(at);
        Ref<String> width = webText("30");
        Ref<String> height = webText("22");
        if (at != std::u16string::npos) {
            auto size = image->substringFromIndex(at + 1);
            size_t x = size->characters().find(u'x');
            if (x != std::u16string::npos) {
                width = size->substringToIndex(x);
                height = size->substringFromIndex(x + 1);
            }
        }
        if (submits)
            return String::format("<input type=\"image\" id=\"%@\" name=\"%@\" value=\"%@\" src=\"#id_%@#\" alt=\"Submit Form\" width=\"%@\" height=\"%@\"%@%@>%@",
                name, name, translatedHTML(title.get()), imageName, width, height, style, styleClass, script);
        // An image that does not submit becomes a link. The page's button link comes first, and
        // without one the title itself serves as the target.
        Ref<String> link = page ? page->buttonLink() : nullptr;
        return String::format("<a href=\"%@\"><img src=\"#id_%@#\" width=\"%@\" height=\"%@\"%@%@></a>", link ? link : title, imageName, width, height,
            style, styleClass);
    }
    // "goback" does not start with "history", so the name still equals the ident and the script
    // finds this button.
    if (keyEquivalent && keyEquivalent->isEqualToASCII("goback"))
        return String::format("<button type=\"button\" id=\"%@\" onclick=\"javascript:history.back()\"%@>%@</button>%@", ident, style,
            translatedHTML(title.get()), script);
    String* type = attributeText(attributes, "type");
    // Here the key equivalent is the click script itself. With "history.back()", for example, the
    // input is named "back" and runs that call when clicked.
    return String::format("<input type=\"%@\" id=\"%@\" name=\"%@\" value=\"%@\"%@%@%@>%@", type ? type : webText("button").get(), name, name,
        translatedHTML(title.get()), optionalAttribute(attributes, "keyEquivalent", " onClick=\"%@\""), style, styleClass, script);
}
