/*
 * Turns a markup tag into HTML by finding its kind number in one table and calling the generator
 * at the same position in a second one. Generators take part in the nesting count kept here, since
 * each call made through htmlForTag raises it until that call ends. The attribute and text helpers
 * below give generators their idents, placeholders and translated, escaped titles.
 */
#include "Webbara/HTML/WebbaraTagObject.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/TextConversion/SRStringHTMLExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Webbara/HTML/WebbaraMarkupElements.h"
#include "Webbara/HTML/WebbaraText.h"

#include <string_view>

namespace {

// The position in this list is the kind number, so a new tag needs an entry at the same position
// in webGenerators, and one inserted before "space" also moves spaceKind. "comboBox" (19) has the
// same generator as "popUpButton" (5).
constexpr std::string_view webTags[] = {"hbox", "vbox", "label", "textField", "window", "popUpButton", "popUpButtonItem", "button", "menu",
    "menuItem", "menuSeparator", "instance", "displaygroup", "box", "space", "tableColumn", "tableView", "textView", "scrollView", "comboBox",
    "comboBoxItem", "grid", "gridrow", "radio", "radioItem", "browser", "splitView", "tabView", "tabViewItem", "imageView", "containerView",
    "containerRow"};

using Generator = Ref<String> (*)(const String*, const Dictionary*, SRMarkupCarrier&, WOPage*);

// The generator of each kind; nil where the web has no form of the element.
constexpr Generator webGenerators[] = {&WebbaraTagHBox::htmlForContents, &WebbaraTagVBox::htmlForContents, &WebbaraTagLabel::htmlForContents,
    &WebbaraTagTextField::htmlForContents, &WebbaraTagWindow::htmlForContents, &WebbaraTagPopUpButton::htmlForContents, nullptr,
    &WebbaraTagButton::htmlForContents, nullptr, nullptr, nullptr, nullptr, nullptr, &WebbaraTagBox::htmlForContents, nullptr, nullptr,
    &WebbaraTagTableView::htmlForContents, &WebbaraTagTextView::htmlForContents, &WebbaraTagScrollView::htmlForContents,
    &WebbaraTagPopUpButton::htmlForContents, nullptr, &WebbaraTagGrid::htmlForContents, nullptr, &WebbaraTagRadio::htmlForContents, nullptr,
    nullptr, nullptr, nullptr, nullptr, &WebbaraTagImageView::htmlForContents, &WebbaraTagContainerView::htmlForContents, nullptr};

// This compares the lengths only; two entries swapped in one of the tables would still compile.
static_assert(std::size(webTags) == std::size(webGenerators));

// The position of "space" in webTags, counted from 0. Its generator is nil, so htmlForTag must
// answer this kind before it looks at the table.
constexpr int spaceKind = 14;

// Elements being written now, on the web thread.
int webElementDepth = 0;

} // namespace

int WebbaraTagObject::kindForTag(const String& tag)
{
    // The comparison is exact, so "textfield" is not found although "textField" is kind 3.
    for (size_t kind = 0; kind < std::size(webTags); ++kind)
        if (tag.isEqualToASCII(webTags[kind]))
            return static_cast<int>(kind);
    return notFound;
}

Ref<String> WebbaraTagObject::htmlForTag(const String& tag, const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier, WOPage* page)
{
    int kind = kindForTag(tag);
    if (kind == spaceKind)
        return webText("<space>");
    // An unknown tag is kept from indexing the table with -1; it then fails like a kind without a
    // generator, with -1 in the message.
    Generator generator = kind == notFound ? nullptr : webGenerators[kind];
    if (!generator) {
        auto reason = String::format("%@ needs to be extended (%d)!", webText("htmlForTag:contents:attributes:markupCarrier:page:"), kind);
        SRLogString(*reason);
        throw InternalInconsistencyException(reason);
    }
    // Tested before the count is raised, so throwing here leaves the count as it was. With a limit
    // of 64, the 64th nested element is still written and the 65th raises.
    if (webElementDepth >= maximumNesting)
        throw InvalidArgumentException(String::format("The markup nests deeper than %d elements", maximumNesting));
    ++webElementDepth;
    // Lowers the count on every way out, also when the generator throws; otherwise one failed page
    // would use up nesting levels for later ones.
    ScopeGuard leave([] { --webElementDepth; });
    return generator(contents, attributes, carrier, page);
}

// The answer has three states and must be compared with 1 or 0: used directly as a condition, the
// -1 for a missing or unknown value would count as true.
int WebbaraTagObject::boolValueForAttribute(const char* name, const Dictionary* attributes)
{
    String* value = attributeText(attributes, name);
    if (!value)
        return -1;
    auto lower = value->lowercaseString();
    if (lower->isEqualToASCII("yes") || value->isEqualToASCII("y") || value->isEqualToASCII("Y") || value->isEqualToASCII("1"))
        return 1;
    if (lower->isEqualToASCII("no") || value->isEqualToASCII("n") || value->isEqualToASCII("N") || value->isEqualToASCII("0"))
        return 0;
    return -1;
}

String* WebbaraTagObject::valueForAttribute(const char* name, const Dictionary* attributes) { return attributeText(attributes, name); }

// An element without an id gets the bare ident "id_", which it shares with every other such
// element.
Ref<String> identOfElement(const Dictionary* attributes)
{
    String* identifier = attributeText(attributes, "id");
    return String::format("id_%@", identifier ? identifier : String::string().get());
}

Ref<String> placeholderOfElement(const Dictionary* attributes) { return String::format("#%@#", identOfElement(attributes)); }

// Without a translation the answer is the argument itself, not a copy, so the caller must not
// change it. Nil becomes an empty string.
Ref<String> translatedText(const String* text)
{
    if (!text)
        return String::string();
    auto translated = SRInfoCenter::infoCenter().translationForKey(text);
    return translated ? translated : Ref<String>(const_cast<String*>(text));
}

// The lookup comes before the escaping, so the key is the plain text and the translation is
// escaped as well.
Ref<String> translatedHTML(const String* text) { return htmlRepresentation(*translatedText(text)); }
