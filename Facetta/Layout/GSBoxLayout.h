#pragma once

#include "Facetta/Layout/GSBoxProtocol.h"
#include "Facetta/Layout/GSLayoutContent.h"

#include <memory>
#include <vector>

class GSAutoLayoutManager;
class GSBoxViewInfo;

// The layout of a horizontal or vertical box without its view: the entries in markup order, the
// manager of each direction and the cached minimum size. A box is itself content of the box
// around it, so boxes nest. The box owns its entries and managers, not the entries' contents.
class GSBoxLayout : public GSBoxProtocol, public GSLayoutContent {
public:
    // `mainDirection` 1 lines the entries up from left to right, 0 from top to bottom.
    explicit GSBoxLayout(int mainDirection);
    virtual ~GSBoxLayout();

    int mainDirection() const noexcept { return mainDirection_; }
    // Appends an entry; nothing is invalidated (boxes are filled before anything is measured).
    GSBoxViewInfo& registerContent(GSLayoutContent& content, int horizontalAlignment, int verticalAlignment);
    const std::vector<std::unique_ptr<GSBoxViewInfo>>& viewInfos() const override { return viewInfos_; }
    // Nothing when the index is out of range.
    GSBoxViewInfo* viewInfoAtIndex(size_t index) const noexcept;

    GSAutoLayoutManager& hLayoutManager() const noexcept { return *hLayoutManager_; }
    GSAutoLayoutManager& vLayoutManager() const noexcept { return *vLayoutManager_; }
    GSAutoLayoutManager& mainManager() const noexcept;
    GSAutoLayoutManager& crossManager() const noexcept;
    void setProportional(bool proportional);
    void setHasWindowMargin(bool hasWindowMargin);

    Size minimumSizeForContent() override;
    bool minimumSizeForContentValid() const noexcept { return minimumSizeForContentValid_; }
    // Whether the next frame lays out even when it equals the last one.
    bool needsFrame() const noexcept { return needsFrame_; }
    void invalidateMinimumSizeForContent() override;
    std::optional<bool> expandabilityInDirection(int direction) override;
    // Never smaller than the cached minimum, when the cache holds.
    Size validatedFrameSize(Size size) const noexcept;

    // Lays the entries out into the frame and gives each its frame; answers whether a layout ran
    // (a frame equal to the current one lays out only after an invalidation). The box keeps the
    // answered size: it does not grow in a direction where nothing can.
    virtual bool setLayoutFrameAndAnswer(Rect frame);
    void setLayoutFrame(Rect frame) override { setLayoutFrameAndAnswer(frame); }
    Rect frame() const noexcept { return frame_; }
    std::string layoutDescription() const override;

protected:
    void replaceHLayoutManager(std::unique_ptr<GSAutoLayoutManager> manager);
    void storeMinimumSize(Size size) noexcept;
    // Drops the box's own minimum size and lays out at the next frame change, keeping the
    // entries' measurements.
    void invalidateOwnMinimumSize() noexcept;

private:
    int mainDirection_;
    std::vector<std::unique_ptr<GSBoxViewInfo>> viewInfos_;
    Size minimumSizeForContent_;
    bool minimumSizeForContentValid_ = false;
    bool needsFrame_ = false;
    std::unique_ptr<GSAutoLayoutManager> hLayoutManager_;
    std::unique_ptr<GSAutoLayoutManager> vLayoutManager_;
    Rect frame_;
};
