#pragma once

#include "Facetta/Controls/GSValueViews.h"
#include "Platform/Gui/Containers/ScrollView.h"

class OutlineView;

// The scrolling outline of a book window, as a form's image element makes it: one column, filling
// the scroll view, which keeps its form element's size as its least size. The form's controller is
// its data source.
class SDMBookOutlineScrollView : public ScrollView, public GSStoredMinimumSize {
    OBJECT_CLASS(SDMBookOutlineScrollView)
public:
    SDMBookOutlineScrollView();
    explicit SDMBookOutlineScrollView(Rect frame);
    ~SDMBookOutlineScrollView() override;

    OutlineView& outlineView() const { return *outlineView_; }

private:
    Ref<OutlineView> outlineView_;
};
