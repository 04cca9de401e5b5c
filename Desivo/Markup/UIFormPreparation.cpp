// Preparing a form for markup: every part of the form and of the forms nested in it (sub-forms,
// tab pages) gets a prefix that makes its identifier unique in the whole markup, the anchor
// display groups of nested forms are replaced by the display groups their embedding connections
// name, and the objects and connectors of the markup are collected.

#include "Desivo/Forms/UIForm.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/Controllers/UIFilesOwner.h"
#include "Desivo/Controllers/UISubForm.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Desivo/Markup/UIConnectorMarkup.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"

#include <algorithm>
#include <fmt/format.h>
#include <string>

namespace {

using Connections = UIConnection::Connections;

// Element kinds whose connections are split for markup.
enum ElementKindNumber {
    // splitConnectionsOfElement compares these with element.kind(), so each number must equal what
    // kind() answers. A kind that is not listed falls to the default there and writes all its
    // connections.
    valueElement = 0,
    tableViewElement = 1,
    containerViewElement = 4,
    buttonElement = 5,
    popUpElement = 6,
    switchElement = 7,
    radioElement = 8,
    tabViewElement = 12,
    comboElement = 13,
};

bool hasAnyAspect(const UIConnection& connection, std::initializer_list<const char*> aspects)
{
    for (const char* aspect : aspects)
        if (connection.hasAspect(aspect))
            return true;
    return false;
}

UIConnection* lastWithAspect(const Connections& connections, std::string_view aspect) { return UIConnection::lastWithAspect(connections, aspect); }

// The connections to write and the argument connections of one part.
struct SplitConnections {
    // Written in this order; the connections in arguments are not written on their own but go
    // along to appendConnectorsOfPart.
    Connections toWrite;
    Connections arguments;
    // Set for table and container views that have an action connection, and false for everything
    // else.
    bool doubleAction = false;
};

// Each connection lands in exactly one of the two lists and keeps its place relative to the others
// there.
template <class Predicate>
SplitConnections splitBy(const Connections& connections, Predicate writes)
{
    SplitConnections split;
    for (const auto& connection : connections)
        (writes(*connection) ? split.toWrite : split.arguments).push_back(connection);
    return split;
}

SplitConnections splitConnectionsOfElement(UIElement& element, UIForm& form)
{
    const auto& connections = element.connections();
    switch (element.kind()) {
    case valueElement:
        // A field with the aspects value and matchKey2 writes the first and hands the second over
        // as an argument.
        return splitBy(connections, [](const UIConnection& connection) { return !hasAnyAspect(connection, {"matchKey2", "matchKey3"}); });
    case tableViewElement:
    case containerViewElement: {
        // The cast is unchecked and covers both kinds, so an element answering either number must
        // be a UITableViewElement.
        static_cast<UITableViewElement&>(element).setForm(&form);
        SplitConnections split;
        // The written order is action, displayGroup, handler, however the connections are stored.
        // Of two action connections the later is written.
        for (const char* aspect : {"action", "displayGroup", "handler"})
            if (auto* connection = lastWithAspect(connections, aspect))
                split.toWrite.emplace_back(connection);
        split.doubleAction = lastWithAspect(connections, "action") != nullptr;
        // Whatever the loop above did not choose becomes an argument, including an earlier
        // connection with the same aspect as a chosen one.
        for (const auto& connection : connections)
            if (std::find(split.toWrite.begin(), split.toWrite.end(), connection) == split.toWrite.end())
                split.arguments.push_back(connection);
        return split;
    }
    case buttonElement:
        return splitBy(connections, [](const UIConnection& connection) { return hasAnyAspect(connection, {"action", "enabled"}); });
    case popUpElement:
    case comboElement: {
        auto split = splitBy(connections, [](const UIConnection& connection) { return hasAnyAspect(connection, {"titles", "action"}); });
        // A pop-up bound through selectedTitle alone would leave nothing to write and its binding
        // would have no connector to go with. A fresh connection takes that place in the split;
        // the element's own connections stay as they are.
        if (split.toWrite.empty())
            split.toWrite.push_back(make<UIPopUpConnection>());
        return split;
    }
    case switchElement:
    case radioElement:
        // With an action, that alone is written and a value binding becomes its argument; without
        // one, the value binding is itself written, as all connections are.
        if (lastWithAspect(connections, "action"))
            return splitBy(connections, [](const UIConnection& connection) { return connection.hasAspect("action"); });
        return {connections, {}, false};
    default:
        return {connections, {}, false};
    }
}

// What replaces the anchor display group of a form nested through the anchor connection: the
// connection's target, or, when that is the display group this form's own anchor gives way to,
// what replaces it, so that anchors of forms nested deeper reach a display group the markup holds.
UIControl* nestedReplacement(const UIConnection* anchor, const UIDisplayGroup* replaced, UIControl* replacement)
{
    // Stays null for a missing connection or one without target; prepareParts then redirects
    // nothing in the nested form.
    UIControl* target = anchor ? anchor->target() : nullptr;
    // Say this form's anchor A gives way to G: a sub-form anchored to A gets G, one anchored to
    // another group B gets B. Without a replacement A itself is passed on.
    return target && target == replaced && replacement ? replacement : target;
}

// The address of the form object: the prefix of the parts of a nested form.
Ref<String> addressText(const UIForm& form) { return String::withUTF8(fmt::format("{}", fmt::ptr(&form))); }

// Flags are only ever switched on in the replacement, so merging the same pair again changes
// nothing. prepareParts relies on that, as it merges once for each part.
void mergeDisplayGroupFlags(const UIDisplayGroup& replaced, UIDisplayGroup& replacement)
{
    replacement.setObserveObjects(replacement.observeObjects() || replaced.observeObjects());
    replacement.setFetchOnLoad(replacement.fetchOnLoad() || replaced.fetchOnLoad());
    replacement.setAutoSelect(replacement.autoSelect() || replaced.autoSelect());
    replacement.setDelayed(replacement.delayed() || replaced.delayed());
}

} // namespace

// A null prefix leaves the identifiers of the outermost form plain and lets prepareParts write the
// filesOwner outlet of mainWin. Fresh arrays keep a second call from adding to the first one's
// result.
void UIForm::prepareForGSMarkup()
{
    connections_ = MutableArray::array();
    components_ = MutableArray::array();
    prepareParts(nullptr, connections_.get(), components_.get(), nullptr, nullptr);
}

// Here the outermost form is prefixed with its address too, so the mainWin outlet that needs a
// null prefix is not written.
void UIForm::prepareForPropertyList()
{
    SRLog("prepareForPropertyList ...");
    connections_ = MutableArray::array();
    components_ = MutableArray::array();
    prepareParts(addressText(*this).get(), connections_.get(), components_.get(), nullptr, nullptr);
    SRLog("prepareForPropertyList Done");
}

void UIForm::prepareForGSMarkupWithPrefix(String* prefix, Ref<MutableArray>* connectors, Ref<MutableArray>* components)
{
    prepareForGSMarkupWithPrefix(prefix, connectors, components, nullptr, nullptr);
}

// Both arrays are results: a given one is replaced by a new array, a null one means that part of
// the result is not wanted. The identifiers are prefixed either way.
void UIForm::prepareForGSMarkupWithPrefix(
    String* prefix, Ref<MutableArray>* connectors, Ref<MutableArray>* components, UIDisplayGroup* replaced, UIControl* replacement)
{
    if (connectors)
        *connectors = MutableArray::array();
    if (components)
        *components = MutableArray::array();
    prepareParts(prefix, connectors ? connectors->get() : nullptr, components ? components->get() : nullptr, replaced, replacement);
}

// The nested form's own anchor group is what gets replaced. Its address serves as prefix, so two
// nested forms that both hold an identifier 1 stay apart while both objects live.
void UIForm::prepareNestedForm(UIForm& nested, UIControl* replacement, MutableArray* connectors, MutableArray* components)
{
    nested.prepareParts(addressText(nested).get(), connectors, components, nested.anchorDisplayGroup(), replacement);
}

// Works in two passes, prefixes first and connectors second, and calls itself through
// prepareNestedForm for tab pages and sub-forms. An enclosing form has therefore set its prefixes
// before a nested form asks the replacement for its identifier.
void UIForm::prepareParts(String* prefix, MutableArray* connectors, MutableArray* components, UIDisplayGroup* replaced, UIControl* replacement)
{
    auto parts = componentsIncludingFilesOwner();
    formPrefix_ = prefix;
    for (auto* part : parts)
        part->setFormPrefix(prefix);
    // As reading a prefixed form does: connections to the anchor then write the same target.
    if (anchorDisplayGroup_)
        anchorDisplayGroup_->setFormPrefix(prefix);
    // Null when the replacement is some other control: connections are still redirected, but there
    // are no flags to merge.
    auto* replacementGroup = as<UIDisplayGroup>(replacement);
    for (auto* part : parts) {
        if (replaced && replacement) {
            // Has to happen before appendConnectorsOfPart runs for this part, since the connector
            // is written from the connection.
            for (const auto& connection : part->connections())
                if (connection->target() == replaced)
                    connection->setAlternativeTargetIdent(replacement->prefixedIdentifierString().get());
            if (replacementGroup)
                mergeDisplayGroupFlags(*replaced, *replacementGroup);
        }
        // Parts that are no elements, such as display groups and controllers, write all their
        // connections and have no arguments.
        SplitConnections split {part->connections(), {}, false};
        if (auto* element = as<UIElement>(part)) {
            split = splitConnectionsOfElement(*element, *this);
            if (auto* tabView = as<UITabViewElement>(element)) {
                for (size_t page = 0; page < tabView->numberOfPages(); ++page) {
                    auto* anchor = tabView->anchorConnectionForPageAtIndex(page);
                    // The page's form adds to the same arrays, so its connectors come before those
                    // of the tab view itself.
                    if (auto* pageForm = tabView->formForPageAtIndex(page))
                        prepareNestedForm(*pageForm, nestedReplacement(anchor, replaced, replacement), connectors, components);
                }
            }
        } else if (auto* subForm = as<UISubForm>(part)) {
            // The nested form collects into arrays of its own so that the sub-form's outlets can
            // be written ahead of the nested connectors. It is prepared even when the caller wants
            // neither result, as its prefixes are still needed.
            auto subFormConnectors = MutableArray::array();
            auto subFormComponents = MutableArray::array();
            auto* anchor = lastWithAspect(subForm->connections(), "anchor");
            if (auto* nested = subForm->form())
                prepareNestedForm(*nested, nestedReplacement(anchor, replaced, replacement), subFormConnectors.get(), subFormComponents.get());
            auto source = escapedForMarkup(subForm->prefixedIdentifierString().get());
            if (connectors) {
                appendConnectorText(*connectors, *String::format("<outlet source=\"%@\" target=\"mainWin\" key=\"mainWin\"/>", source));
                if (auto* controller = subForm->form() ? subForm->form()->controller() : nullptr)
                    appendConnectorText(*connectors, *String::format("<outlet source=\"%@\" target=\"%@\" key=\"filesOwner\"/>", source,
                                                         escapedForMarkup(controller->prefixedIdentifierString().get())));
                connectors->addObjectsFromArray(*subFormConnectors);
            }
            if (components)
                components->addObjectsFromArray(*subFormComponents);
        }
        // Elements and the files owner are left out of the collected objects. A sub-form is added
        // after the objects of the form it holds.
        if (!as<UIElement>(part) && !part->isFilesOwner() && components)
            components->addObject(part);
        if (connectors)
            appendConnectorsOfPart(*connectors, *part, split.toWrite, split.arguments, split.doubleAction);
    }
    // Without a files owner the form's controller takes the role. Nested forms have a prefix in
    // every case, so this outlet is written for the outermost form alone.
    UIController* owner = filesOwner_ ? filesOwner_.get() : controller();
    if (!prefix && owner && connectors)
        appendConnectorText(*connectors,
            *String::format("<outlet source=\"mainWin\" target=\"%@\" key=\"filesOwner\"/>", escapedForMarkup(owner->prefixedIdentifierString().get())));
}
