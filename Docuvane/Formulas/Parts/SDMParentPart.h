#pragma once

#include "Docuvane/Formulas/Parts/SDMPart.h"

#include <memory>
#include <optional>
#include <vector>

class MutableArray;
class Notification;
class SDMParentPart;
class SDMRectObject;

using SDMPartList = std::vector<Ref<SDMPart>>;

// A part with an ordered list of children and one placement rectangle per child, the identifier
// dictionary of its formula, the cursor index and, while observation is on, the observation of its
// children's notifications. It moves the cursor between children, routes strokes and clicks to
// them, and passes its children's modification and redraw notifications upwards.
//
// Every operation that changes the children ends with partModified(YES) and then
// numberOfPartsChanged (an empty hook). Owns its children; a child does not know its parent.
//
// Files: SDMParentPart.cpp (children, levels, identifiers, notifications), SDMParentPartCursor.cpp
// (cursor, strokes, clicks).
class SDMParentPart : public SDMPart {
    OBJECT_CLASS(SDMParentPart)
public:
    SDMParentPart();
    ~SDMParentPart() override;

    // Children ------------------------------------------------------------------------------------
    const SDMPartList& parts() const noexcept { return parts_; }
    int16_t numberOfParts() const noexcept { return static_cast<int16_t>(parts_.size()); }
    bool isEmpty() const noexcept { return parts_.empty(); }
    // Nothing for a negative index or one not below the count.
    SDMPart* partAtIndex(int32_t index) const;
    // Nothing when location + length exceeds the count.
    std::optional<SDMPartList> partsInRange(size_t location, size_t length) const;
    void setParts(const SDMPartList& parts);
    void appendPart(Ref<SDMPart> part);
    void insertParts(const SDMPartList& parts, size_t index);
    void insertPart(Ref<SDMPart> part, size_t index);
    void removePart(SDMPart* part);
    void removePartAtIndex(size_t index);
    void removeLastPart();
    void replacePartAtIndex(size_t index, Ref<SDMPart> part);
    void replacePart(SDMPart* oldPart, Ref<SDMPart> newPart);
    // Removes the children of the range and puts the part (when given) at its location.
    void replacePartsInRange(size_t location, size_t length, Ref<SDMPart> part);
    void removePartsInRange(size_t location, size_t length) { replacePartsInRange(location, length, nullptr); }
    void removeAllParts();
    // Called after every change of the children.
    virtual void numberOfPartsChanged() {}
    // The placement rectangle of each child after a layout, in child order.
    const std::vector<Ref<SDMRectObject>>& rects() const noexcept { return rects_; }

    // Level, flags, representations ---------------------------------------------------------------
    // Children first, then the part itself.
    void setLevel(int16_t level) override;
    void setTextFormula(bool flag) override;
    void setKind(int32_t kind) override;
    // The children's LaTeX joined by single spaces.
    Ref<String> latexRepresentation() override;

    // Identifiers ----------------------------------------------------------------------------------
    // The union of the children's identifiers.
    Ref<Array> identifiers() override;
    // The identifiers up to and including the first "=" operator child.
    Ref<Array> leftIdentifiers();
    // The identifiers after the last "=" operator child.
    Ref<Array> rightIdentifiers();
    // With exactly one child, the child's class name.
    Ref<String> identifierClassName() override;
    Dictionary* identifierDic() const override { return identifierDic_.get(); }
    // Nothing when the dictionary is the one held; otherwise it replaces the held one (nothing is
    // logged and taken too) and every child receives it.
    void setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic) override;

    // Cursor, strokes, clicks ----------------------------------------------------------------------
    int32_t currentIndex() const noexcept { return currentIndex_; }
    // Leaving status 2 deactivates the active child; a status outside 1..3 clears the index.
    void setStatus(int32_t status) override;
    bool activateFromLeft(bool fromLeft, bool deep) override;
    // The child at the current index; nothing when there is none.
    SDMPart* activePart() const { return partAtIndex(currentIndex_); }
    bool activatePartAtIndex(int32_t index, bool fromLeft, bool deep);
    void activatePart(SDMPart& child);
    void deactivatePart(SDMPart& child);
    bool handleStroke(SDMStroke& stroke) override;
    bool handleCommand(const String& command) override;
    // The first child whose placement rectangle holds the point takes the cursor and the click.
    void clickedOnPoint(Point point) override;

    // Notifications ----------------------------------------------------------------------------------
    // Passes a child's modification (unless the child is laid out already) and redraw upwards.
    virtual void handleNotification(Notification& notification);
    // Observation of the whole subtree, on and off.
    void addObserversInParts() override;
    void removeObserversInParts() override;
    bool observerMode() const noexcept { return observerMode_; }

    Ref<String> description() const override;

protected:
    // Index of the child, or -1.
    int32_t indexOfPart(const SDMPart* part) const;
    int32_t lastIndex() const noexcept { return static_cast<int32_t>(parts_.size()) - 1; }
    // The ending pair of every change of the children.
    void childrenChanged();

    SDMPartList parts_;
    std::vector<Ref<SDMRectObject>> rects_;
    Ref<Dictionary> identifierDic_;
    int32_t currentIndex_ = -1;
    bool observerMode_ = false;

private:
    struct Observations;

    // Inserts and adopts a child (none for nothing) without telling of the change.
    bool insertChild(Ref<SDMPart> part, size_t index);
    // A child joins the tree: the parent's level, observation and identifier dictionary.
    void adoptChild(SDMPart& child);
    // A child leaves: its observation ends.
    void releaseChild(SDMPart& child);
    void observeChild(SDMPart& child);
    void stopObservingChild(const SDMPart& child);

    std::unique_ptr<Observations> observations_;
};
