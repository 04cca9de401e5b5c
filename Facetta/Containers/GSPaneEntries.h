#pragma once

#include "Platform/Core/Geometry/Geometry.h"

#include <memory>
#include <vector>

class GSBoxViewInfo;
class GSMarkupTagObject;
class GSViewLayoutContent;
class View;

// The layout entries of a container whose panes or pages the platform view places itself (split
// and tab views): one entry per view, aligned as its tag says, for the minimum size and the
// expandability the enclosing box asks. Owns the entries and, through them, the views.
class GSPaneEntries {
public:
    GSPaneEntries();
    ~GSPaneEntries();
    GSPaneEntries(const GSPaneEntries&) = delete;
    GSPaneEntries& operator=(const GSPaneEntries&) = delete;

    GSBoxViewInfo& registerTagObject(const GSMarkupTagObject* tag, View& view);
    const std::vector<std::unique_ptr<GSBoxViewInfo>>& viewInfos() const noexcept { return infos_; }
    // Nothing when the index is out of range.
    GSBoxViewInfo* viewInfoAtIndex(size_t index) const noexcept;
    View& viewAt(size_t index) const;
    size_t count() const noexcept { return infos_.size(); }
    // The entry of the old view takes the new one; a view that is no entry's is logged and answers
    // false.
    bool replaceView(View& oldView, View& newView);

    bool anyExpandableInDirection(int direction) const;
    // The largest cached minimum width and height of the entries (0 by 0 without any).
    Size largestMinimumSize() const;
    void invalidateMinimumSizeForContent();
    void callSizeToFitOnTableViews() const;

private:
    std::vector<std::unique_ptr<GSViewLayoutContent>> contents_;
    std::vector<std::unique_ptr<GSBoxViewInfo>> infos_;
};
