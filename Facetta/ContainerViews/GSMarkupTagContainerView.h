#pragma once

#include "Appterra/Desktop/Containers/FBContainerViewProtocols.h"
#include "Facetta/Desktop/GSMarkupTagControl.h"

class FBContainerView;

// The "containerView" tag: an FBContainerView (or the subclass "instanceOf" names) set up from
// the markup's attributes, holding the rows of its "containerRow" children in order. The view's
// double clicks come to the tag with the event's modifier flags: a higher layer that adds
// "performDoubleActionsWithFlags:" to the class by a category decides what they do; without one
// the tag runs its double-action connectors.
class GSMarkupTagContainerView : public GSMarkupTagControl, public FBContainerViewDoubleClickTarget {
    OBJECT_CLASS(GSMarkupTagContainerView)
public:
    const Class* defaultPlatformObjectClass() const override;

    // The background of a view whose "backgroundColor" is absent or cannot be read.
    static Ref<Color> defaultMarkupBackgroundColor();
    // Leaves the view without target, so a late double click reaches no tag that shut down.
    void shutdown() override;
    void performDoubleActionsWithFlags(Number* modifierFlags) override;
    // The selected object of the view's association, a relation row's destination in its place.
    Ref<Object> selectedObjectToOpen() const;
    void openViewerThroughWindow(Object* object) const;

protected:
    // Replaces the control's settings: "enabled", "controlSize" and "tag" are not read.
    void platformObjectInit() override;
    void platformObjectInitWithFrame(Rect frame) override;

private:
    void applyAttributes(FBContainerView& view);
    void addRows(FBContainerView& view);
};
