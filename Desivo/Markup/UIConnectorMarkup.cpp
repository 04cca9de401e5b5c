/*
 * Turns the connections of one form part into entries of a connectors list. The kind of each
 * connection decides whether the connection itself goes into the list or a text built here,
 * wrapped in a dictionary. The text builders take target and outlet from the connection and
 * further attributes from the argument connections, escaping them for use inside quoted
 * attributes. A builder returns null when the connection calls for no text, and such a result adds
 * no entry. Nothing is kept between calls.
 */
#include "Desivo/Markup/UIConnectorMarkup.h"

#include "Desivo/Components/UIComponent.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIContainerViewElement.h"
#include "Desivo/Elements/UITableColumn.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"

#include <initializer_list>

namespace {

using Connections = UIConnection::Connections;

// Connection kinds, as numbered in the kinds table.
enum ConnectionKindNumber {
    // The values are compared with what kind() returns, so they must stay as they are. Numbers
    // left out of the list (4, 7, 15, 16) reach the default case of the switch and write nothing.
    actionKind = 0,
    valueKind = 1,
    enabledKind = 2,
    tableViewKind = 3,
    dragHandlerKind = 5,
    containerViewKind = 6,
    popUpKind = 8,
    switchKind = 9,
    radioKind = 10,
    textViewKind = 11,
    imageKind = 12,
    outletKind = 13,
    pickTextKind = 14,
    comboKind = 17,
};

// The last connection whose aspect is the text (a combo column's aspect).
const UIConnection* lastWithAspectText(const Connections& connections, const String& aspect)
{
    // The search runs to the end instead of stopping at the first match, so a later connection
    // overrides an earlier one of the same aspect. Null when none matches.
    const UIConnection* found = nullptr;
    for (const auto& connection : connections)
        if (isEqual(connection->aspect(), &aspect))
            found = connection.get();
    return found;
}

Ref<String> targetText(const UIConnection& connection) { return escapedForMarkup(connection.prefixedIdentifierStringOfTarget().get()); }

Ref<String> outletText(const UIConnection& connection) { return escapedForMarkup(connection.outlet()); }

// ` <attribute>="<target>" foreignKey="<outlet>"` of the last argument connection of the first
// aspect that has one.
Ref<String> selectedValueAttributes(const Connections& arguments, std::initializer_list<const char*> aspects)
{
    // The order of the aspects decides, not the order of the arguments. With "selectedObject",
    // "selectedTitle", "selectedIndex" asked for and arguments for index and title present, only
    // selectedTitle is written. The text starts with a space so that it can follow another
    // attribute directly; without a match it is empty, not null.
    for (const char* aspect : aspects)
        if (const auto* selected = UIConnection::lastWithAspect(arguments, aspect))
            return String::format(" %s=\"%@\" foreignKey=\"%@\"", aspect, targetText(*selected), outletText(*selected));
    return String::string();
}

Ref<String> actionText(const Ref<String>& source, const UIConnection& action, const Connections& arguments, bool doubleAction)
{
    auto text = MutableString::string();
    text->appendFormat("<action source=\"%@\" target=\"%@\" %s=\"%@\"", source, targetText(action), doubleAction ? "doubleaction" : "action",
        outletText(action));
    // An argument is numbered by its position in the list, and one without an outlet is skipped
    // without closing the gap: of three arguments whose second has no outlet, argument1 and
    // argument3 are written.
    for (size_t index = 0; index < arguments.size(); ++index)
        if (isNonEmpty(arguments[index]->outlet()))
            text->appendFormat(" argument%d=\"%@.%@\"", static_cast<int>(index + 1), targetText(*arguments[index]), outletText(*arguments[index]));
    text->appendUTF8("/>");
    return text;
}

// One connector line per column of a table or container view bound to a display group by its
// "displayGroup" aspect; nil when the connection binds no columns.
Ref<String> columnConnectorsText(const UIComponent& part, const UIConnection& connection, const Connections& arguments, bool containerRows)
{
    auto* table = as<const UITableViewElement>(&part);
    // Container rows need the part to be a container view as well as a table view. A table without
    // columns returns null rather than an empty text, which would otherwise become an empty entry
    // in the list.
    if (!table || (containerRows && !as<const UIContainerViewElement>(&part)) || !as<UIDisplayGroup>(connection.target())
        || !connection.hasAspect("displayGroup") || table->numberOfColumns() == 0)
        return nullptr;
    auto text = MutableString::string();
    for (size_t index = 0; index < table->numberOfColumns(); ++index) {
        auto& column = table->columnAtIndex(index);
        auto source = escapedForMarkup(table->identifierForColumnAtIndex(index).get());
        // Container rows carry only source, target and key; the combo items below apply to table
        // columns alone.
        if (containerRows) {
            text->appendFormat("<containerRowConnector source=\"%@\" target=\"%@\" key=\"%@\"/>\n", source, targetText(connection),
                escapedForMarkup(column.key()));
            continue;
        }
        // The column's combo aspect names the argument connection whose target supplies the items.
        // A column without such an aspect, or without a matching argument, gets no itemsTarget.
        const auto* items = isNonEmpty(column.comboAspect()) ? lastWithAspectText(arguments, *column.comboAspect()) : nullptr;
        text->appendFormat("<tableColumnConnector source=\"%@\" target=\"%@\" key=\"%@\"%@/>\n", source, targetText(connection),
            escapedForMarkup(column.key()), items ? markupAttribute("itemsTarget", items->prefixedIdentifierStringOfTarget().get()) : String::string());
    }
    return text;
}

Ref<String> popUpConnectorText(const Ref<String>& source, const UIConnection& connection, const Connections& arguments)
{
    auto target = connection.prefixedIdentifierStringOfTarget();
    // Target and key are written together or not at all. A pop-up without a target or outlet still
    // gets its connector, so that the selected value attributes have a place.
    auto opening = target && connection.outlet()
        ? String::format("<popUpConnector source=\"%@\" target=\"%@\" key=\"%@\"", source, targetText(connection), outletText(connection))
        : String::format("<popUpConnector source=\"%@\"", source);
    return String::format("%@%@/>", opening, selectedValueAttributes(arguments, {"selectedObject", "selectedTitle", "selectedIndex"}));
}

// Of the connections of a pick text, the one with "leftMatchKey1" is written on its own, and the
// one with "matchKey1" collects the other match keys from the arguments. Any other aspect returns
// null, so a "matchKey2" connection gets no entry of its own.
Ref<String> pickTextConnectorText(const Ref<String>& source, const UIConnection& connection, const Connections& arguments)
{
    if (connection.hasAspect("leftMatchKey1"))
        return String::format("<pickText source=\"%@\" target=\"%@\" leftMatchKey1=\"%@\"/>", source, targetText(connection), outletText(connection));
    if (!connection.hasAspect("matchKey1"))
        return nullptr;
    auto text = MutableString::string();
    text->appendFormat("<pickText source=\"%@\" target=\"%@\" matchKey1=\"%@\"", source, targetText(connection), outletText(connection));
    // Further keys are numbered from 2 in the order of the arguments, not by the number in their
    // aspect: "matchKey2" and "matchKey4" come out as matchKey2 and matchKey3. The connection
    // itself may be among the arguments and is left out, having been written as matchKey1.
    int number = 2;
    for (const auto& argument : arguments)
        if (argument.get() != &connection && argument->aspect() && argument->aspect()->hasPrefix(*"matchKey"_s))
            text->appendFormat(" matchKey%d=\"%@\"", number++, outletText(*argument));
    text->appendUTF8("/>");
    return text;
}

// Unlike the pop-up connector, target and key are written unconditionally, and a selected index is
// not looked for.
Ref<String> comboConnectorText(const Ref<String>& source, const UIConnection& connection, const Connections& arguments)
{
    return String::format("<comboBoxConnector source=\"%@\" target=\"%@\" key=\"%@\"%@/>", source, targetText(connection), outletText(connection),
        selectedValueAttributes(arguments, {"selectedObject", "selectedTitle"}));
}

void appendText(MutableArray& connectors, const Ref<String>& text)
{
    if (text)
        appendConnectorText(connectors, *text);
}

} // namespace

void appendConnectorText(MutableArray& connectors, const String& text)
{
    // The entry is built from a reference to the caller's string, with no copy made here. The cast
    // is there because the reference takes a non-const pointer; the text is not altered.
    connectors.addObject(Dictionary::withEntries({{"markup"_s, Ref<String>(const_cast<String*>(&text))}}).get());
}

// Entries follow the order of the connections to write, at most one for each. A table connection
// with three columns still adds a single entry, whose text has three lines.
void appendConnectorsOfPart(
    MutableArray& connectors, const UIComponent& part, const Connections& toWrite, const Connections& arguments, bool doubleAction)
{
    auto source = escapedForMarkup(part.prefixedIdentifierString().get());
    for (const auto& connection : toWrite) {
        switch (connection->kind()) {
        case actionKind:
        case switchKind:
        case radioKind:
            // A plain action without arguments can write its own markup. Arguments or a double
            // action need the attributes that only the text built here supplies. The flag has no
            // effect on the other kinds.
            if (doubleAction || !arguments.empty())
                appendText(connectors, actionText(source, *connection, arguments, doubleAction));
            else
                connectors.addObject(connection.get());
            break;
        case valueKind:
        case enabledKind:
        case dragHandlerKind:
        case textViewKind:
        case imageKind:
        case outletKind:
            connectors.addObject(connection.get());
            break;
        case tableViewKind:
            appendText(connectors, columnConnectorsText(part, *connection, arguments, false));
            break;
        case containerViewKind:
            appendText(connectors, columnConnectorsText(part, *connection, arguments, true));
            break;
        case popUpKind:
            appendText(connectors, popUpConnectorText(source, *connection, arguments));
            break;
        case pickTextKind:
            appendText(connectors, pickTextConnectorText(source, *connection, arguments));
            break;
        case comboKind:
            appendText(connectors, comboConnectorText(source, *connection, arguments));
            break;
        default:
            // Outline views, master-detail links, sub-forms, tab views and uploads act otherwise.
            break;
        }
    }
}
