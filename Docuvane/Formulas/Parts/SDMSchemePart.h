#pragma once

#include "Docuvane/Formulas/Parts/SDMParentPart.h"

#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class SDMExpressionPart;
class SDMGlyphObject;
class SDMStroke;
class SDMPathObject;

// Child lists of a MathML element by qualifier name ("lowlimit", "uplimit", "degree", ...), in
// document order.
using SDMQualifiedPartLists = std::vector<std::pair<Ref<String>, SDMPartList>>;

// The base of the part kinds with fixed child slots (fraction, root, scripts, sums, integrals,
// brackets, matrices ...): each slot is a row (SDMExpressionPart). It builds its slots from MathML
// child lists, owns drawn decorations (line paths and font glyphs, rebuilt by each layout), draws
// its children and decorations, and writes the generic MathML of a kind.
//
// A kind overrides the slot description (numberOfChildren, tag, acceptedQualifiers, qualifiers,
// indexForQualifier, createExpressionPartForIndex) and its layout. Construction has two steps,
// since slots are described by the kind: make<Kind>() and then one of the init operations
// (createPart does both).
class SDMSchemePart : public SDMParentPart {
    OBJECT_CLASS(SDMSchemePart)
public:
    SDMSchemePart();
    ~SDMSchemePart() override;

    template <class Kind>
    static Ref<Kind> createPart()
    {
        Ref<Kind> part = make<Kind>();
        part->init();
        return part;
    }
    template <class Kind>
    static Ref<Kind> createPart(const std::vector<SDMPartList>* childLists, const SDMQualifiedPartLists* qualified = nullptr,
        Dictionary* identifierDic = nullptr)
    {
        Ref<Kind> part = make<Kind>();
        part->initWithArray(childLists, qualified, identifierDic);
        return part;
    }

    // The slot description of the kind.
    // The number of slots, with or without the optional ones.
    virtual int16_t numberOfChildren(bool optionalSlotsPresent) const { return 0; }
    // The MathML element name; empty for none.
    virtual std::string_view tag() const { return {}; }
    // The qualifier names the kind accepts from MathML, in the order they are read.
    virtual std::vector<std::string_view> acceptedQualifiers() const { return {}; }
    // YES when the MathML reader builds the kind with initWithArrayQualifierArray.
    virtual bool qualifierArrayApproach() const { return false; }
    // The qualifier names to write for the present children.
    virtual std::vector<std::string_view> qualifiers() const { return {}; }
    // The slot of a qualifier; nothing for a name the kind does not know.
    virtual std::optional<int32_t> indexForQualifier(std::string_view qualifier) const { return std::nullopt; }
    // A new, empty slot: a row, or a part of the kind's own that holds one.
    virtual Ref<SDMParentPart> createExpressionPartForIndex(unsigned index);

    // No child lists: every slot an empty row (kinds without fixed slots make their own).
    virtual void init() { initWithArray(nullptr, nullptr, nullptr); }
    // Qualified child lists keep their slots; unqualified ones fill the remaining slots from 0
    // upwards; slots without a list get an empty row.
    virtual void initWithArray(const std::vector<SDMPartList>* childLists, const SDMQualifiedPartLists* qualified, Dictionary* identifierDic);
    // The child lists in order, then empty rows up to the slots without optional ones; the
    // qualifier list is the kind's to read.
    virtual void initWithArrayQualifierArray(const std::vector<SDMPartList>* childLists, const Array* qualifierArray, Dictionary* identifierDic);

    // Decorations ---------------------------------------------------------------------------------
    const std::vector<Ref<SDMPathObject>>& pathObjects() const noexcept { return pathObjects_; }
    const std::vector<Ref<SDMGlyphObject>>& glyphObjects() const noexcept { return glyphObjects_; }
    // Nothing given is ignored; before the decoration lists exist nothing is stored (logged).
    void addGlyphObject(Ref<SDMGlyphObject> glyph);
    void addPathObject(Ref<SDMPathObject> path);
    void removeAllDecorations();
    // Moves every glyph location, placement rectangle and path offset.
    void translateXBy(float dx, float dy);

    // The focused background, the children in their rectangles (those of zero width are not
    // drawn), then the glyphs and the paths, all in black.
    void drawWithFrame(Rect frame, Object* view) override;
    // "<apply><tag/>...</apply>": qualified children wrapped in their qualifier elements, then the
    // others in order.
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator) override;
    bool timeable() override { return true; }

protected:
    // The row in the slot; none when the slot is not there. The init operations make every slot.
    SDMExpressionPart* slotAtIndex(int32_t index) const;
    // Empties the placement rectangles and the decorations: the start of every layout.
    void clearLayout();
    // One placement rectangle per child, in child order.
    void setRects(std::initializer_list<Rect> rects);
    // While the part is focused as a whole, the upgrade stroke calls upgrade and the downgrade
    // stroke downgrade; YES when one of them was taken.
    bool handleUpgradeStroke(SDMStroke& stroke);
    // A stroked line through the points (the part's coordinates) among the decorations.
    void addLinePath(std::initializer_list<Point> points);

private:
    void createDecorationLists();

    std::vector<Ref<SDMPathObject>> pathObjects_;
    std::vector<Ref<SDMGlyphObject>> glyphObjects_;
    bool decorationsCreated_ = false;
};
