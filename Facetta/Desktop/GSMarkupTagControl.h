#pragma once

#include "Facetta/Desktop/GSMarkupTagView.h"

#include <vector>

class GSMarkupConnector;
class View;

// What the delegate of a form's window answers to open the object double-clicked in a markup
// table or container view.
class GSTableViewViewerOpening {
public:
    virtual ~GSTableViewViewerOpening() = default;
    virtual void openViewerForObject(Object* object) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("openViewerForObject:", &GSTableViewViewerOpening::openViewerForObject);
    }
};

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
    // Runs the double-action connectors; NO when the tag has none.
    bool performDoubleActionConnectors();
    // The selected object of the "source" group of the association that is the view's delegate (a
    // relation row's destination in its place); nil without one.
    static Ref<Object> selectedSourceObject(Object* viewDelegate);
    // Asks the delegate of the view's window to open the object's viewer, when it answers that.
    static void openViewerThroughWindowOf(const View* view, Object* object);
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
