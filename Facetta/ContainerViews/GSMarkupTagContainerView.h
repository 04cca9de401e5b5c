#pragma once

#include "Appterra/Desktop/Containers/FBContainerViewProtocols.h"
#include "Facetta/Desktop/GSMarkupTagControl.h"

class FBContainerView;

// The "containerView" tag: an FBContainerView (or the subclass "instanceOf" names) set up from
// the markup's attributes, holding the rows of its "containerRow" children in order. The view's
// double clicks come to the tag with the event's modifier flags; the desktop's tag extension
// decides what they do, the tag itself does nothing with them.
class GSMarkupTagContainerView : public GSMarkupTagControl, public FBContainerViewDoubleClickTarget {
    OBJECT_CLASS(GSMarkupTagContainerView)
public:
    const Class* defaultPlatformObjectClass() const override;

    // The background of a view whose "backgroundColor" is absent or cannot be read.
    static Ref<Color> defaultMarkupBackgroundColor();
    // Leaves the view without target, so a late double click reaches no tag that shut down.
    void shutdown() override;

protected:
    // Replaces the control's settings: "enabled", "controlSize" and "tag" are not read.
    void platformObjectInit() override;
    void platformObjectInitWithFrame(Rect frame) override;

private:
    void applyAttributes(FBContainerView& view);
    void addRows(FBContainerView& view);
};
