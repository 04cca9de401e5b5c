// The generators of single controls: label, text field, text view, pop-up, radio group and image.

#include "Baserik/Markup/XMLExtension.h"
#include "Baserik/TextConversion/NSMutableStringLatexExtension.h"
#include "Baserik/TextConversion/SRStringHTMLExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Webbara/HTML/SRMarkupCarrier.h"
#include "Webbara/HTML/WebbaraMarkupElements.h"
#include "Webbara/HTML/WebbaraTagObject.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/Pages/WOPage.h"
#include "Webbara/Pages/WOPageExtension.h"

namespace {

// Markup the form's author wrote as HTML: its placeholders in their page form, characters beyond
// ASCII as references.
Ref<String> authorHTML(const String& text)
{
    // The placeholders are converted first, then the copy is changed in place, so the caller's
    // text stays as it was.
    auto html = MutableString::withString(*looksLikeHTMLRepresentation(text));
    replaceUnicodesForHTML(*html);
    return html;
}

Ref<String> withBlanksAsNonBreaking(const String& text) { return text.stringByReplacingOccurrencesOfString(*webText(" "), *webText("&nbsp;")); }

// Answers 0 for a missing attribute, which callers can take as "not given". Fractions are cut off:
// "90.7" gives 90.
int integerAttribute(const Dictionary* attributes, const char* name)
{
    String* value = attributeText(attributes, name);
    return value ? static_cast<int>(value->doubleValue()) : 0;
}

} // namespace

Ref<String> WebbaraTagLabel::htmlForContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier&, WOPage*)
{
    // The contents arrive quoted for XML, so they must be unquoted before the test for HTML can
    // see real tags.
    Ref<String> text = contents ? unquotedXMLString(*contents) : String::string();
    // Author markup returns before the blanks are replaced. Non-breaking blanks inside its tags
    // would break their attributes.
    if (looksLikeHTML(*text))
        return authorHTML(*text);
    auto html = translatedHTML(text.get());
    if (attributeIsFilled(attributes, "htmlTag")) {
        String* tag = attributeText(attributes, "htmlTag");
        html = String::format("<%@>%@</%@>", tag, html, tag);
    }
    return withBlanksAsNonBreaking(*html);
}

Ref<String> WebbaraTagTextField::htmlForContents(const String*, const Dictionary* attributes, SRMarkupCarrier& carrier, WOPage* page)
{
    auto ident = identOfElement(attributes);
    // Both conditions must hold: the attribute has to allow editing and the white list has to
    // admit the ident.
    const bool editable = WebbaraTagObject::boolValueForAttribute("editable", attributes) != 0 && carrier.shouldEditElementWithIdent(ident.get());
    carrier.setAttributesForIdent(attributes, *ident);
    carrier.markPlaceholderInAttribute(*ident);
    const char* type = "text";
    // The mere presence of "upload" decides, whatever its value, and it wins over the secure field
    // class.
    if (attributes && attributes->objectForKey("upload"))
        type = "file";
    else if (attributeEquals(attributes, "instanceOf", "GSSecureTextField"))
        type = "password";
    Ref<String> readOnly = String::string();
    // Browsers leave disabled fields out of a post but send read-only ones. For user agent 3 the
    // field is therefore locked and still posted, while for others, and without a page, it is
    // locked and not posted.
    if (!editable)
        readOnly = webText(page && page->sessionUserAgent() == 3 ? " readonly=\"readonly\"" : " readonly=\"readonly\" disabled=\"disabled\"");
    // Nine units of width count as one character: a width of 180 gives size="20".
    return String::format("<input type=\"%s\" name=\"%@\" value=\"#%@#\"%@ size=\"%d\"/>", type, ident, ident, readOnly,
        integerAttribute(attributes, "width") / 9);
}

Ref<String> WebbaraTagTextView::htmlForContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier, WOPage*)
{
    auto ident = identOfElement(attributes);
    carrier.setAttributesForIdent(attributes, *ident);
    String* identifier = attributeText(attributes, "id");
    if (attributeEquals(attributes, "editable", "NO")) {
        if (contents && contents->length() > 0) {
            // Fixed contents take precedence over a stored value. They are unquoted and their
            // prefix filled in before the translation, and only the translated text decides
            // whether the result is treated as markup or escaped.
            auto text = stringAfterReplacingCGIPrefixWithSessionInfo(*unquotedXMLString(*contents), nullptr);
            text = SRInfoCenter::infoCenter().translationForText(text.get());
            return looksLikeHTML(*text) ? looksLikeHTMLRepresentation(*text) : htmlRepresentation(*text);
        }
        // On these read-only paths the placeholder is not marked as standing in an attribute, so a
        // value the model allows as HTML can keep its tags.
        if (attributeIsFilled(attributes, "instanceOf"))
            return String::format("<span class=\"%@\">#id_%@#</span>", attributeText(attributes, "instanceOf"), identifier);
        return placeholderOfElement(attributes);
    }
    // What the visitor edits is the stored text itself, also of an attribute marked as HTML.
    carrier.markPlaceholderInAttribute(*ident);
    // Twelve units of height make a row and eight units of width a column: 120 by 400 gives 10
    // rows and 50 columns. A missing size, or one too small for a single row or column, comes out
    // as 0 and falls back to 6 rows or 50 columns.
    int rows = integerAttribute(attributes, "height") / 12;
    int columns = integerAttribute(attributes, "width") / 8;
    return String::format("<textarea rows=\"%d\" cols=\"%d\" name=\"id_%@\"%@>%@</textarea>", rows ? rows : 6, columns ? columns : 50,
        identifier ? identifier : String::string().get(), String::string(), placeholderOfElement(attributes));
}

Ref<String> WebbaraTagPopUpButton::htmlForContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier, WOPage*)
{
    auto ident = identOfElement(attributes);
    // Registers only the type and not the element's own attributes, so the carrier knows the
    // control as a pop-up but none of its other settings, such as a format.
    carrier.setAttributesForIdent(Dictionary::withEntries({{webText("type"), webText("popUp")}}).get(), *ident);
    String* identifier = attributeText(attributes, "id");
    auto html = MutableString::string();
    html->appendFormat("<select name=\"%@\"%@ style=\"min-width:100%%;\">", ident,
        webText(attributeIsUpperYes(attributes, "submit") ? " onchange=\"this.form.submit();\"" : ""));
    // Without items in the markup, one placeholder stands for the whole list of options, so its
    // replacement has to be option elements.
    if (isBlankMarkup(contents)) {
        html->appendString(*placeholderOfElement(attributes));
    } else {
        // Shown until something is chosen, but not selectable itself. If a later option is marked
        // selected as well, that one wins, because a single-choice list keeps the last.
        html->appendUTF8("<option selected disabled>Choose here</option>");
        int item = 0;
        forEachMarkupElement(contents, [&](const MarkupElement& element) {
            if (element.tag->isEqualToASCII("popUpButtonItem")) {
                // The value is the item's position, counted from 0 over "popUpButtonItem" elements
                // only. For the id "color" the second item gets value="1" and the placeholder
                // "#id_color_1#", so reordering the items changes what a posted number means.
                html->appendFormat("<option value=\"%d\"#id_%@_%d#>%@</option>", item, identifier, item,
                    translatedHTML(attributeText(element.attributes.get(), "title")));
                ++item;
            }
            return true;
        });
    }
    html->appendUTF8("</select>");
    return html;
}

Ref<String> WebbaraTagRadio::htmlForContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier, WOPage*)
{
    // Registered like every other input, so that a post of its form is taken from it.
    carrier.setAttributesForIdent(attributes, *identOfElement(attributes));
    String* identifier = attributeText(attributes, "id");
    auto html = MutableString::withUTF8("<table>");
    int item = 0;
    // Blank contents are passed on as nil, which the element reader takes as no elements, and the
    // table stays empty.
    forEachMarkupElement(isBlankMarkup(contents) ? nullptr : contents, [&](const MarkupElement& element) {
        if (element.tag->isEqualToASCII("radioItem")) {
            // The shared name makes the browser allow one choice per group, while the numbered
            // placeholder lets each item be marked separately. Numbering works as for pop-up
            // items, from 0 and without gaps for other elements.
            html->appendFormat("<tr><td nowrap><input #id_%@_%d# name=\"id_%@\" type=\"radio\" value=\"%d\"/>%@</td></tr>\n", identifier, item,
                identifier, item, translatedHTML(attributeText(element.attributes.get(), "title")));
            ++item;
        }
        return true;
    });
    html->appendUTF8("</table>");
    return html;
}

Ref<String> WebbaraTagImageView::htmlForContents(const String*, const Dictionary* attributes, SRMarkupCarrier& carrier, WOPage*)
{
    auto ident = identOfElement(attributes);
    // The placeholder becomes the "src" value, so its replacement must never be written as markup.
    // Unlike the inputs, the image does not register its attributes with the carrier.
    carrier.markPlaceholderInAttribute(*ident);
    // Only when both directions expand does the image fill the width. No height is given then, so
    // the browser keeps the proportions.
    if (attributeEquals(attributes, "halign", "expand") && attributeEquals(attributes, "valign", "expand"))
        return String::format("<img name=\"%@\" src=\"#%@#\" width=\"100%%\" border=\"1\">", ident, ident);
    String* width = attributeText(attributes, "width");
    String* height = attributeText(attributes, "height");
    return String::format("<img name=\"%@\" src=\"#%@#\" width=\"%@\" height=\"%@\" border=\"1\">", ident, ident, width ? width : String::string().get(),
        height ? height : String::string().get());
}
