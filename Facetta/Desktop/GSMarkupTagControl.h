#pragma once

#include "Facetta/Desktop/GSMarkupTagView.h"

#include <vector>

class GSMarkupConnector;

// The base of tags whose platform object is a control. The control sends its action to the tag,
// which performs the action connectors collected for it, in the order they were added. The tag
// owns its action connectors; the control's target (the tag) is a back link.
class GSMarkupTagControl : public GSMarkupTagView {
    OBJECT_CLASS(GSMarkupTagControl)
public:
    const Class* defaultPlatformObjectClass() const override;

    void addActionConnector(GSMarkupConnector& connector);
    const std::vector<Ref<GSMarkupConnector>>& actionConnectors() const noexcept { return actionConnectors_; }
    void performActions();
    // Leaves the control without target, so a late click performs nothing, and drops the action
    // connectors before the base shutdown.
    void shutdown() override;

protected:
    // Makes the control with the tag as target of "performActions"; "enabled" yes or no, and
    // "tag", apply.
    void platformObjectInit() override;

private:
    std::vector<Ref<GSMarkupConnector>> actionConnectors_;
};

// What an action connector held by a control tag does when the control acts.
class GSMarkupPerformingConnector {
public:
    virtual ~GSMarkupPerformingConnector() = default;
    virtual void performAction() {}
    // A double action fires on double clicks of the views that have them (tables), not on the
    // control's action.
    virtual bool isDoubleAction() const { return false; }
};
