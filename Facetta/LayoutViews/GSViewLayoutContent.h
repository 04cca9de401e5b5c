#pragma once

#include "Facetta/Layout/GSLayoutContent.h"
#include "Platform/Core/Runtime/Ref.h"

#include <memory>
#include <vector>

class GSSizedView;
class View;

// A view as content of a box entry: measured by its kind (or by itself when it is a markup view
// that knows its minimum size) and given its frame directly. Owns the view, and tells once whether
// it is a markup view: layout asks that for every entry in every pass.
class GSViewLayoutContent final : public GSLayoutContent {
public:
    explicit GSViewLayoutContent(View& view);
    ~GSViewLayoutContent();
    GSViewLayoutContent(const GSViewLayoutContent&) = delete;
    GSViewLayoutContent& operator=(const GSViewLayoutContent&) = delete;

    View& view() const noexcept { return *view_; }

    Size minimumSizeForContent() override;
    std::optional<bool> expandabilityInDirection(int direction) override;
    void invalidateMinimumSizeForContent() override;
    void setLayoutFrame(Rect frame) override;
    std::string layoutDescription() const override;

    // The view's key views and its place in the key-view loop, as GSViewSizing's functions of the
    // same names.
    View& firstKeyView() const;
    View& lastKeyView() const;
    void chainNextKeyView(View* next) const;

private:
    Ref<View> view_;
    GSSizedView* sized_;
};

using GSViewLayoutContents = std::vector<std::unique_ptr<GSViewLayoutContent>>;

// The content showing the view; the end, logged as "%@ not found in %@" with the contents, when
// none does.
GSViewLayoutContents::iterator findContentOfView(GSViewLayoutContents& contents, const View& view);
