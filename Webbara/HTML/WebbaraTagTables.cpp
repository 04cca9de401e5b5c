// The generators of tables and container views; their rows come from the connectors.

#include "Platform/Core/Collections/Dictionary.h"
#include "Webbara/HTML/SRMarkupCarrier.h"
#include "Webbara/HTML/WebbaraMarkupElements.h"
#include "Webbara/HTML/WebbaraTagObject.h"
#include "Webbara/HTML/WebbaraText.h"

// Writes a header row with one cell for each complete column, then the table's placeholder, where
// the rows are to appear.
Ref<String> WebbaraTagTableView::htmlForContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier, WOPage*)
{
    auto html = MutableString::withUTF8("<table border=\"1\" width=\"100%\">");
    // Registered before the contents are tested, so the carrier knows a table without columns too.
    carrier.setAttributesForIdent(attributes, *identOfElement(attributes));
    // Blank contents leave an empty table with neither a header row nor a placeholder.
    if (!isBlankMarkup(contents)) {
        html->appendUTF8("<tr>");
        // These empty cells come before the titles, dragging first and deletion second. With both
        // attributes set to "YES" and two complete columns, the header has four cells. The
        // comparison is exact, so "yes" adds no cell.
        if (attributeEquals(attributes, "draggingEnabled", "YES"))
            html->appendUTF8("<td></td>");
        if (attributeEquals(attributes, "allowsDeletion", "YES"))
            html->appendUTF8("<td></td>");
        forEachMarkupElement(contents, [&](const MarkupElement& column) {
            const Dictionary* columnAttributes = column.attributes.get();
            // A column needs a title, an identifier and an id; if one is missing it gets neither a
            // header cell nor an entry with the carrier. An attribute that is present but empty
            // passes this test.
            if (column.tag->isEqualToASCII("tableColumn") && attributeText(columnAttributes, "title") && attributeText(columnAttributes, "identifier")
                && attributeText(columnAttributes, "id")) {
                carrier.setAttributesForIdent(columnAttributes, *identOfElement(columnAttributes));
                html->appendFormat("<td>%@</td>", translatedHTML(attributeText(columnAttributes, "title")));
            }
            return true;
        });
        html->appendUTF8("</tr>");
        html->appendString(*placeholderOfElement(attributes));
    }
    html->appendUTF8("</table>");
    return html;
}

// Unlike the table view, this takes no titles from the contents: they are only tested for being
// blank, and the placeholder stands for the rest.
Ref<String> WebbaraTagContainerView::htmlForContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier, WOPage*)
{
    auto html = MutableString::withUTF8("<table width=\"100%\">");
    carrier.setAttributesForIdent(attributes, *identOfElement(attributes));
    if (!isBlankMarkup(contents)) {
        // The header cells of the selection and deletion columns stand in a row of their own, so
        // that the table nests as HTML requires.
        const bool selection = attributeEquals(attributes, "draggingEnabled", "YES");
        const bool deletion = attributeEquals(attributes, "allowsDeletion", "YES");
        // With one of the two attributes the row holds one empty cell, with both it holds two.
        // With neither the row is left out, as it would have no cells.
        if (selection || deletion)
            html->appendFormat("<tr>%@%@</tr>", webText(selection ? "<td></td>" : ""), webText(deletion ? "<td></td>" : ""));
        html->appendString(*placeholderOfElement(attributes));
    }
    html->appendUTF8("</table>");
    return html;
}
