// The generators of the elements that hold others: window, boxes, grid and scroll view.

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/XMLExtension.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Webbara/HTML/SRMarkupCarrier.h"
#include "Webbara/HTML/WebbaraMarkupElements.h"
#include "Webbara/HTML/WebbaraTagObject.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/Pages/WOPage.h"

#include <string>

namespace {

// Hands the element to the generator of its tag. The tag is never nil here, since the element
// reader stops before visiting an element without one. The result can be nil, and each caller
// decides what that means for its layout.
Ref<String> elementHTML(const MarkupElement& element, SRMarkupCarrier& carrier, WOPage* page)
{
    return WebbaraTagObject::htmlForTag(*element.tag, element.contents.get(), element.attributes.get(), carrier, page);
}

// Takes up no room, yet remains a displayed submit button, so a browser can still choose it as the
// default button of the form.
constexpr const char* invisibleDefaultButton =
    "<input style=\"overflow: visible !important; height: 0 !important; width: 0 !important; margin: 0 !important; border: 0 !important; "
    "padding: 0 !important; display: block !important;\" type=\"submit\" name=\"next\" value=\"Next\">";

} // namespace

// Only the first element of a window is rendered: the visitor answers NO after it, whether or not
// it gave HTML. A failed element is logged and the window becomes an empty text, not nil.
Ref<String> WebbaraTagWindow::htmlForContents(const String* contents, const Dictionary*, SRMarkupCarrier& carrier, WOPage* page)
{
    Ref<String> html;
    forEachMarkupElement(contents, [&](const MarkupElement& element) {
        html = elementHTML(element, carrier, page);
        if (!html)
            SRLog("HTML for tag %@ could not be created", element.tag);
        return false;
    });
    return html ? html : String::string();
}

// The break is written before a part and not after it, and only once a part exists. Elements
// without HTML therefore leave no blank line: A, nothing, B gives "A<br>B".
Ref<String> WebbaraTagVBox::htmlForContents(const String* contents, const Dictionary*, SRMarkupCarrier& carrier, WOPage* page)
{
    auto html = MutableString::string();
    bool first = true;
    forEachMarkupElement(contents, [&](const MarkupElement& element) {
        if (auto part = elementHTML(element, carrier, page)) {
            if (!first)
                html->appendUTF8("<br>");
            html->appendString(*part);
            first = false;
        }
        return true;
    });
    return html;
}

Ref<String> WebbaraTagHBox::htmlForContents(const String* contents, const Dictionary*, SRMarkupCarrier& carrier, WOPage* page)
{
    auto cells = MutableString::string();
    bool spaced = false;
    forEachMarkupElement(contents, [&](const MarkupElement& element) {
        auto part = elementHTML(element, carrier, page);
        if (!part)
            return true;
        // A part that is exactly "<space>" is a marker and not output: it becomes an empty cell
        // that claims the remaining width. Only the cells after it get "nowrap". For label, space,
        // button the label cell stays plain, and the button is pushed to the right edge without
        // wrapping.
        if (part->isEqualToASCII("<space>")) {
            cells->appendUTF8("<td width=\"100%\"></td>");
            spaced = true;
        } else {
            cells->appendFormat("<td%@ valign=\"top\">%@</td>", webText(spaced ? " nowrap" : ""), part);
        }
        return true;
    });
    // The table tag is put together last, because its width depends on whether a space turned up
    // among the cells.
    return String::format("<table border=\"%d\"%@><tr%@>%@</tr></table>", 0, webText(spaced ? " style=\"width:100%\"" : ""), String::string(), cells);
}

// A box becomes a form when it has an action: its own, or the default one if "formAction" is
// missing, empty or "NoDefaultButton". If the default is empty as well, the box is just a vertical
// stack of its contents.
Ref<String> WebbaraTagBox::htmlForContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier, WOPage* page)
{
    String* formAction = attributeText(attributes, "formAction");
    const bool noDefaultButton = formAction && formAction->isEqualToASCII("NoDefaultButton");
    Ref<String> action = formAction;
    if (!action || action->length() == 0 || noDefaultButton)
        action = WOPage::defaultFormAction();
    Ref<String> title = attributeText(attributes, "title");
    const bool isForm = action && action->length() > 0;
    // The controls of a form belong to it: only they are taken from a post of that form.
    Ref<String> outerForm;
    // This has to happen before the contents are generated, because the controls register
    // themselves with the carrier while they are being written. A box without title uses an empty
    // name instead of nil, since nil would put its controls outside every form.
    if (isForm)
        outerForm = carrier.setCurrentFormName(title ? title.get() : String::string().get());
    auto inner = WebbaraTagVBox::htmlForContents(contents, attributes, carrier, page);
    if (!isForm)
        return inner;
    // Gives the controls that follow this box back to the enclosing form, or to none.
    carrier.setCurrentFormName(outerForm.get());
    Ref<String> formContent = attributeText(attributes, "formContent");
    // The hidden "sendingFormName" carries the same title the controls were registered under, and
    // the two must stay equal for a post to be matched to its controls. The invisible button
    // stands ahead of the contents because browsers use the first submit button of a form when
    // Enter is pressed. The names in angle brackets, such as <CSRFTOKEN>, are still placeholders
    // in the result.
    return String::format("<center><form id=\"myform\" action=\"<CGIPREFIX>%@\" method=\"POST\" enctype=\"multipart/form-data\">\n%@\n%@\n"
                          "<input type=\"hidden\" name=\"sendingFormName\" value=\"%@\"/>\n"
                          "<input type=\"hidden\" name=\"sendingPageNumber\" value=\"<SENDINGPAGENUMBER>\"/>\n"
                          "<input type=\"hidden\" name=\"csrfToken\" value=\"<CSRFTOKEN>\"/>\n%@\n</form></center>",
        action, webText(noDefaultButton ? invisibleDefaultButton : ""), inner, title ? title : String::string(),
        formContent ? unquotedXMLString(*formContent) : String::string());
}

Ref<String> WebbaraTagGrid::htmlForContents(const String* contents, const Dictionary*, SRMarkupCarrier& carrier, WOPage* page)
{
    auto html = MutableString::withUTF8("<table style=\"width:100%\">");
    size_t widest = 0;
    forEachMarkupElement(contents, [&](const MarkupElement& row) {
        // An unexpected tag ends the reading of the grid. The rows written before it are kept and
        // the table is still closed.
        if (!row.tag->isEqualToASCII("gridrow")) {
            SRLog("Tag %@ not expected here", row.tag);
            return false;
        }
        std::vector<Ref<String>> cells;
        forEachMarkupElement(row.contents.get(), [&](const MarkupElement& element) {
            auto part = elementHTML(element, carrier, page);
            // An element without HTML still takes a cell, so the cells after it keep their
            // columns.
            cells.push_back(part ? part : String::string());
            return true;
        });
        widest = std::max(widest, cells.size());
        // In a row of two cells ending in a text area, both are aligned at the top, which puts a
        // label beside the first text line and not at mid-height.
        const bool textViewBeside = cells.size() == 2 && cells[1]->hasPrefix(*webText("<textarea"));
        html->appendUTF8("<tr>");
        for (size_t position = 0; position < cells.size(); ++position) {
            // Counts the columns from this cell to the end of the widest row so far. After a row
            // of three cells, the last cell of a two-cell row is at position 1, so 3 - 1 gives
            // colspan="2". The unsigned subtraction cannot wrap, because the widest count already
            // includes this row.
            const size_t span = widest - position;
            const bool last = position + 1 == cells.size();
            html->appendFormat("<td%@%@>%@</td>", last && span >= 2 ? String::format(" colspan=\"%d\"", static_cast<int>(span)) : String::string(),
                webText(textViewBeside ? " valign=\"top\"" : ""), cells[position]);
        }
        html->appendUTF8("</tr>\n");
        return true;
    });
    html->appendUTF8("</table>");
    return html;
}

Ref<String> WebbaraTagScrollView::htmlForContents(const String* contents, const Dictionary*, SRMarkupCarrier& carrier, WOPage* page)
{
    Ref<String> html;
    if (isBlankMarkup(contents))
        return String::string();
    // Skips other elements until the first table, container or text view, and renders that one
    // alone. An element of these kinds ends the search even when it gives no HTML.
    forEachMarkupElement(contents, [&](const MarkupElement& element) {
        if (!element.tag->isEqualToASCII("tableView") && !element.tag->isEqualToASCII("containerView") && !element.tag->isEqualToASCII("textView"))
            return true;
        html = elementHTML(element, carrier, page);
        return false;
    });
    return html ? html : String::string();
}
