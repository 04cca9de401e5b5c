/*
 * Keeps the list of connections in step with their owner references: adding sets the owner,
 * removing clears it. Validation lets the connections themselves name the invalid ones and takes
 * those out by the same removal path.
 */
#include "Desivo/Components/UIComponent.h"

#include "Desivo/Connections/UIConnection.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>

DEFINE_CLASS(UIComponent, UIControl, );

UIComponent::UIComponent() = default;

UIComponent::~UIComponent() = default;

void UIComponent::addConnection(UIConnection* connection)
{
    if (!connection)
        return;
    connection->setOwner(this);
    connections_.emplace_back(connection);
}

void UIComponent::removeConnection(UIConnection* connection)
{
    auto found = std::find_if(connections_.begin(), connections_.end(), [&](const Ref<UIConnection>& held) { return held.get() == connection; });
    if (found == connections_.end())
        return;
    // Holds the connection past the erase, which may drop the last other reference, so that its
    // owner can still be cleared.
    Ref<UIConnection> removed = *found;
    connections_.erase(found);
    removed->setOwner(nullptr);
}

Ref<Array> UIComponent::connectionsPropertyList() const
{
    auto records = MutableArray::array();
    for (const auto& connection : connections_)
        records->addObject(connection->propertyList().get());
    return records;
}

void UIComponent::validateConnections()
{
    std::vector<const Class*> kindsAsked;
    // Walks a copy, because removeConnection changes connections_ during the loop.
    for (const auto& connection : Connections(connections_)) {
        const Class* kind = &connection->objectClass();
        // Each class is asked once, as it is given the whole current list: three connections of
        // two classes lead to two questions.
        if (std::find(kindsAsked.begin(), kindsAsked.end(), kind) != kindsAsked.end())
            continue;
        kindsAsked.push_back(kind);
        for (const auto& invalid : connection->invalidConnections(connections_))
            removeConnection(invalid.get());
    }
}

void UIComponent::setPotentialTarget(UIControl* target) { potentialTarget_ = target; }
