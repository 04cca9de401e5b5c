#pragma once

#include <functional>
#include <optional>
#include <vector>

class GSBoxProtocol;
class GSBoxViewInfo;

// Lays the entries of a box out along one direction: the main axis, where entries follow each
// other with gaps, or the cross axis, where every entry spans the box. Lengths are 32-bit; the
// box owns the manager.
class GSAutoLayoutManager {
public:
    GSAutoLayoutManager(GSBoxProtocol& box, int direction);
    virtual ~GSAutoLayoutManager() = default;
    GSAutoLayoutManager(const GSAutoLayoutManager&) = delete;
    GSAutoLayoutManager& operator=(const GSAutoLayoutManager&) = delete;

    int direction() const noexcept { return direction_; }
    bool proportional() const noexcept { return proportional_; }
    void setProportional(bool proportional) noexcept { proportional_ = proportional; }
    bool hasWindowMargin() const noexcept { return hasWindowMargin_; }
    void setHasWindowMargin(bool hasWindowMargin) noexcept { hasWindowMargin_ = hasWindowMargin; }

    // Each answers the length actually used; nothing is made smaller than its minimum.
    virtual float forceLength(float length);
    float forceOtherLength(float length);

    virtual float minimumLength();
    float minimumOtherLength();
    // -1 when the index is not below the number of entries.
    float minimumLengthForObjectAtIndex(long index);

    virtual const std::vector<GSBoxViewInfo*>& expandableViewInfos();
    void invalidateExpandableViewInfos() noexcept { expandableViewInfos_.reset(); }
    bool atLeastOneViewInfoExpandable();
    bool allViewInfosExpandable();

protected:
    GSBoxProtocol& box() const noexcept { return box_; }
    float margin() const noexcept;
    float largestMinimumLength();
    // Places the entries one after the other from the margin, each with the length the function
    // gives for its index, with gaps between; answers the end plus the margin.
    float placeEntries(const std::function<double(size_t, GSBoxViewInfo&)>& lengthOfEntry);

    std::optional<std::vector<GSBoxViewInfo*>> expandableViewInfos_;

private:
    float forceProportionalLength(float length);

    GSBoxProtocol& box_;
    int direction_;
    bool proportional_ = false;
    bool hasWindowMargin_ = false;
};
