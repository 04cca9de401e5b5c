#pragma once

#include "Facetta/Connectors/GSMarkupAssociationConnector.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <vector>

class Control;
class OVEditingContext;

// "enabled": a control is enabled by a key of a display group's selected object (through a
// control association), or by a state word of an editing context ("hasChanges", ...; see
// enabledForKey). Bound to a context, the control is set when the connector is made and again
// at each change, save or invalidation notification of the context. Control and context are
// not owned.
class GSMarkupEnabledConnector : public GSMarkupAssociationConnector {
    OBJECT_CLASS(GSMarkupEnabledConnector)
public:
    GSMarkupEnabledConnector();
    ~GSMarkupEnabledConnector() override;

    bool initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier) override;
    void storeStateChanged();

private:
    WeakRef<Control> control_;
    WeakRef<OVEditingContext> editingContext_;
    Ref<String> key_;
    std::vector<ObserverToken> observations_;
};
