/*
 * Registers the connection classes with the runtime and supplies what differs between them: extra
 * aspects, stale connections and connector markup. The aspects of a kind start from its table row;
 * action, table view and tab view connections append more, worked out from the list of connections
 * passed in. Most markup methods only choose a tag and an attribute for connectorMarkup.
 */
#include "Desivo/Connections/UIConnectionKinds.h"

#include "Desivo/Components/UIElement.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>

// classForKind finds these classes by name, so each name here must match a className in the kinds
// table letter for letter. The empty last argument adds no accessors or methods.
DEFINE_CLASS(UIActionConnection, UIConnection, );
DEFINE_CLASS(UIValueConnection, UIConnection, );
DEFINE_CLASS(UIEnabledConnection, UIConnection, );
DEFINE_CLASS(UITableViewConnection, UIConnection, );
DEFINE_CLASS(UIOutlineViewConnection, UIConnection, );
DEFINE_CLASS(UIDragHandlerConnection, UIConnection, );
DEFINE_CLASS(UIContainerViewConnection, UIConnection, );
DEFINE_CLASS(UIMasterDetailConnection, UIConnection, );
DEFINE_CLASS(UIPopUpConnection, UIConnection, );
DEFINE_CLASS(UISwitchConnection, UIConnection, );
DEFINE_CLASS(UIRadioConnection, UIConnection, );
DEFINE_CLASS(UITextViewConnection, UIConnection, );
DEFINE_CLASS(UIImageConnection, UIConnection, );
DEFINE_CLASS(UIOutletConnection, UIConnection, );
DEFINE_CLASS(UIPickTextConnection, UIConnection, );
DEFINE_CLASS(UISubFormConnection, UIConnection, );
DEFINE_CLASS(UITabViewConnection, UIConnection, );
DEFINE_CLASS(UIComboConnection, UIConnection, );
DEFINE_CLASS(UIUploadConnection, UIConnection, );

namespace {

// The element owning the list's last connection.
UIElement* elementOwningLast(const UIConnection::Connections& connections)
{
    // The last connection alone decides; the owners of earlier ones are not looked at. An empty
    // list or an owner that is no UIElement gives nullptr, which both callers have to allow for.
    return connections.empty() ? nullptr : as<UIElement>(connections.back()->owner());
}

} // namespace

int UIActionConnection::numberOfArgumentsForConnections(const Connections& connections)
{
    // The first "action" connection settles the count even if it has no outlet. An outlet
    // "move:to:" gives 2, "save:" gives 1 and "save" gives 0.
    auto action = std::find_if(connections.begin(), connections.end(), [](const Ref<UIConnection>& connection) { return connection->hasAspect("action"); });
    if (action == connections.end() || !(*action)->outlet())
        return 0;
    const auto& characters = (*action)->outlet()->characters();
    return static_cast<int>(std::count(characters.begin(), characters.end(), u':'));
}

Ref<Array> UIActionConnection::argumentAspectsForConnections(const Connections& connections)
{
    auto aspects = MutableArray::array();
    int arguments = numberOfArgumentsForConnections(connections);
    // A single argument goes unnumbered as "argument"; two become "argument1" and "argument2".
    // With 0 the loop does not run and the list stays empty.
    if (arguments == 1)
        aspects->addObject("argument"_s.get());
    else
        for (int argument = 1; argument <= arguments; ++argument)
            aspects->addObject(String::format("argument%d", argument).get());
    return aspects;
}

Ref<Array> UIActionConnection::aspectsForConnections(const Connections& connections) const
{
    auto aspects = MutableArray::withArray(*UIConnection::aspectsForConnections(connections));
    aspects->addObjectsFromArray(*argumentAspectsForConnections(connections));
    return aspects;
}

UIConnection::Connections UIActionConnection::invalidConnections(const Connections& connections) const
{
    // When the action changes from "move:to:" to "save:", this holds just "argument", so
    // connections with "argument1" and "argument2" are returned as invalid. The "action"
    // connection itself lacks the prefix and is passed over. The given list is left unchanged.
    auto current = argumentAspectsForConnections(connections);
    Connections invalid;
    for (const auto& connection : connections) {
        auto* aspect = connection->aspect();
        if (as<UIActionConnection>(connection.get()) && aspect && aspect->hasPrefix(*"argument"_s) && !current->containsObject(aspect))
            invalid.push_back(connection);
    }
    return invalid;
}

Ref<String> UIActionConnection::markup() const
{
    // The target may translate the outlet into the action to be written; without a target the
    // outlet goes out as it is.
    auto* target = this->target();
    auto action = target ? target->actionForActionOutlet(outlet()) : Ref<String>(outlet());
    return connectorMarkup("action", "action", action.get());
}

Ref<Array> UITableViewConnection::aspectsForConnections(const Connections& connections) const
{
    auto aspects = MutableArray::withArray(*UIConnection::aspectsForConnections(connections));
    auto* table = elementOwningLast(connections);
    // Testing table first ends the loop at once when there is no owning element. A column adds its
    // aspect only if its cell value is 1 and the aspect text is not empty.
    for (size_t column = 0; table && column < table->numberOfColumns(); ++column) {
        auto comboAspect = table->comboAspectForColumnAtIndex(column);
        if (table->cellForColumnAtIndex(column) == 1 && comboAspect && comboAspect->length() > 0)
            aspects->addObject(comboAspect.get());
    }
    return aspects;
}

Ref<Array> UITabViewConnection::aspectsForConnections(const Connections& connections) const
{
    auto aspects = MutableArray::withArray(*UIConnection::aspectsForConnections(connections));
    auto* tabView = elementOwningLast(connections);
    size_t pages = tabView ? tabView->numberOfPages() : 0;
    // Starts at 2 because the table row already supplies "anchor1": three pages add "anchor2" and
    // "anchor3", and a missing tab view still leaves "anchor1". The cast is needed since "%d"
    // expects an int.
    for (size_t page = 2; page <= pages; ++page)
        aspects->addObject(String::format("anchor%d", static_cast<int>(page)).get());
    return aspects;
}

Ref<String> UIValueConnection::markup() const { return connectorMarkup("value", "key", outlet()); }
Ref<String> UIEnabledConnection::markup() const { return connectorMarkup("enabled", "key", outlet()); }
Ref<String> UIDragHandlerConnection::markup() const { return connectorMarkup("dragHandler", nullptr, nullptr); }
Ref<String> UISwitchConnection::markup() const { return connectorMarkup("value", "key", outlet()); }
Ref<String> UIRadioConnection::markup() const { return connectorMarkup("value", "key", outlet()); }
Ref<String> UITextViewConnection::markup() const { return connectorMarkup("value", "key", outlet()); }
Ref<String> UIImageConnection::markup() const { return connectorMarkup("image", "key", outlet()); }
// Overridden to answer nil quietly; the base method would log a request to override it.
Ref<String> UIMasterDetailConnection::markup() const { return nullptr; }
// Writes the aspect as key, where the neighbouring kinds write the outlet.
Ref<String> UIOutletConnection::markup() const { return connectorMarkup("outlet", "key", aspect()); }
