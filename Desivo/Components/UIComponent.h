#pragma once

#include "Desivo/Components/UIControl.h"

#include <vector>

class Array;
class UIConnection;

// A part that owns connections: elements, display groups, controllers and sub-forms. The
// component holds its connections; each connection refers back to it weakly as its owner. Its
// record holds no connections: the form writes them all in one list.
class UIComponent : public UIControl {
    OBJECT_CLASS(UIComponent)
public:
    UIComponent();
    ~UIComponent() override;

    using Connections = std::vector<Ref<UIConnection>>;

    // Makes this component the connection's owner and appends it.
    void addConnection(UIConnection* connection);
    // Clears the connection's owner and removes it.
    void removeConnection(UIConnection* connection);
    const Connections& connections() const noexcept { return connections_; }
    // The connections' records, in list order.
    Ref<Array> connectionsPropertyList() const;
    // Removes the connections that their kinds no longer accept (action arguments the action's
    // message does not take, for one).
    void validateConnections();

    UIControl* potentialTarget() const { return potentialTarget_.get(); }
    void setPotentialTarget(UIControl* target);

private:
    Connections connections_;
    Ref<UIControl> potentialTarget_;
};
