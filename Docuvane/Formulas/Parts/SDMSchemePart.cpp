/*
 * Turns MathML child lists into the ordered slots of a part, holds the glyphs and paths drawn
 * around them, and writes the slots back as MathML. An init operation has to run first: it creates
 * the slots and marks the decoration lists as created, and until then added decorations are
 * dropped. A layout then empties the placement rectangles and decorations and fills them again.
 * Drawing pairs rectangles with parts by index, so slot order is shared by construction, layout,
 * drawing and MathML output.
 */
#include "Docuvane/Formulas/Parts/SDMSchemePart.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"
#include "Docuvane/Formulas/Decorations/SDMPathObject.h"
#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <algorithm>
#include <string>

DEFINE_CLASS(SDMSchemePart, SDMParentPart);

SDMSchemePart::SDMSchemePart() = default;
SDMSchemePart::~SDMSchemePart() = default;

Ref<SDMParentPart> SDMSchemePart::createExpressionPartForIndex(unsigned) { return make<SDMExpressionPart>(); }

namespace {

struct SlotEntry {
    int32_t index;
    Ref<SDMParentPart> row;
};

bool slotTaken(const std::vector<SlotEntry>& entries, int32_t index)
{
    return std::any_of(entries.begin(), entries.end(), [&](const SlotEntry& entry) { return entry.index == index; });
}

// Returns a pointer into the caller's vector, valid only while that vector is unchanged. The first
// entry with the name wins, so a repeated qualifier has its later lists ignored; entries without a
// qualifier string are skipped.
const SDMPartList* listForQualifier(const SDMQualifiedPartLists& qualified, std::string_view name)
{
    for (const auto& [qualifier, list] : qualified) {
        if (qualifier && qualifier->utf8() == name)
            return &list;
    }
    return nullptr;
}

} // namespace

void SDMSchemePart::initWithArray(const std::vector<SDMPartList>* childLists, const SDMQualifiedPartLists* qualified, Dictionary* identifierDic)
{
    identifierDic_ = identifierDic;
    std::vector<SlotEntry> entries;
    // Slots are collected with their target index and handed to the part in one go later, because
    // they are found out of order.
    auto addSlot = [&](int32_t index, const SDMPartList* list) {
        auto row = createExpressionPartForIndex(static_cast<unsigned>(index));
        if (list)
            row->setParts(*list);
        entries.push_back(SlotEntry {index, std::move(row)});
    };
    // Qualified lists go first so that they claim their slots before the unqualified ones look for
    // free places. The kind's accepted names drive the loop, so a list under any other name is not
    // read, and one whose name has no slot is dropped.
    if (qualified) {
        for (std::string_view name : acceptedQualifiers()) {
            const SDMPartList* list = listForQualifier(*qualified, name);
            std::optional<int32_t> index = list ? indexForQualifier(name) : std::nullopt;
            if (index)
                addSlot(*index, list);
        }
    }
    if (childLists) {
        for (const SDMPartList& list : *childLists) {
            // The search restarts at 0 for each list and skips claimed slots: with slot 1 taken by
            // a qualifier, three unqualified lists land in 0, 2 and 3.
            int32_t free = 0;
            while (slotTaken(entries, free))
                ++free;
            addSlot(free, &list);
        }
    }
    // Optional slots are made only when some list reached one. With 2 slots without and 3 with the
    // optional ones, an entry at index 2 raises the count to 3, while entries at 0 and 1 leave it
    // at 2.
    int32_t count = numberOfChildren(false);
    if (std::any_of(entries.begin(), entries.end(), [&](const SlotEntry& entry) { return entry.index >= count; }))
        count = numberOfChildren(true);
    for (int32_t index = 0; index < count; ++index) {
        if (!slotTaken(entries, index))
            addSlot(index, nullptr);
    }
    // A row's position in the part list becomes its slot index, so the entries must be in index
    // order before their rows are moved out.
    std::stable_sort(entries.begin(), entries.end(), [](const SlotEntry& left, const SlotEntry& right) { return left.index < right.index; });
    SDMPartList slots;
    for (SlotEntry& entry : entries)
        slots.push_back(std::move(entry.row));
    setParts(slots);
    createDecorationLists();
    // The slots take their levels by the kind's rule.
    setLevel(level_);
}

// Position alone decides the slot here, and the qualifier array is not looked at. Surplus lists
// keep their rows, even beyond the kind's slot count.
void SDMSchemePart::initWithArrayQualifierArray(const std::vector<SDMPartList>* childLists, const Array*, Dictionary* identifierDic)
{
    identifierDic_ = identifierDic;
    if (childLists) {
        for (size_t index = 0; index < childLists->size(); ++index) {
            auto row = createExpressionPartForIndex(static_cast<unsigned>(index));
            insertPart(row, index);
            row->setParts((*childLists)[index]);
        }
    }
    // Each appended row raises the number of parts, which is also the index of the next row: one
    // list for a kind with two slots leaves index 1 to be made here.
    while (numberOfParts() < numberOfChildren(false))
        appendPart(createExpressionPartForIndex(static_cast<unsigned>(numberOfParts())));
    createDecorationLists();
    // The slots take their levels by the kind's rule.
    setLevel(level_);
}

void SDMSchemePart::createDecorationLists()
{
    pathObjects_.clear();
    glyphObjects_.clear();
    decorationsCreated_ = true;
}

SDMExpressionPart* SDMSchemePart::slotAtIndex(int32_t index) const { return as<SDMExpressionPart>(partAtIndex(index)); }

// With no rectangles left, drawing shows no children until the layout calls setRects again.
void SDMSchemePart::clearLayout()
{
    rects_.clear();
    removeAllDecorations();
}

void SDMSchemePart::setRects(std::initializer_list<Rect> rects)
{
    rects_.clear();
    for (const Rect& rect : rects)
        rects_.push_back(make<SDMRectObject>(rect));
}

void SDMSchemePart::addLinePath(std::initializer_list<Point> points)
{
    auto path = BezierPath::bezierPath();
    for (const Point& point : points) {
        // Only the first point finds the path empty and starts it; three points give one move and
        // two line segments.
        if (path->isEmpty())
            path->moveToPoint(point);
        else
            path->lineToPoint(point);
    }
    addPathObject(SDMPathObject::initWithBezierPath(std::move(path)));
}

bool SDMSchemePart::handleUpgradeStroke(SDMStroke& stroke)
{
    // Without focus on the part itself the stroke is reported as not taken, so the caller can
    // route it further.
    if (!isFocused())
        return false;
    if (stroke.strokecode() == SDMStroke::Downgrade) {
        downgrade();
        return true;
    }
    if (stroke.strokecode() == SDMStroke::Upgrade) {
        upgrade();
        return true;
    }
    return false;
}

void SDMSchemePart::addGlyphObject(Ref<SDMGlyphObject> glyph)
{
    if (!decorationsCreated_) {
        SRLog("Called %@::_glyphObjects but _glyphObjects is nil", this);
        return;
    }
    if (glyph)
        glyphObjects_.push_back(std::move(glyph));
}

// A path that is null or comes before the lists exist is dropped without a log line.
void SDMSchemePart::addPathObject(Ref<SDMPathObject> path)
{
    if (decorationsCreated_ && path)
        pathObjects_.push_back(std::move(path));
}

// The created mark stays set, so a layout can add new decorations straight afterwards.
void SDMSchemePart::removeAllDecorations()
{
    pathObjects_.clear();
    glyphObjects_.clear();
}

// Glyphs, child rectangles and paths share the part's coordinates and have to move together, or
// the decorations would drift away from the children.
void SDMSchemePart::translateXBy(float dx, float dy)
{
    for (const Ref<SDMGlyphObject>& glyph : glyphObjects_) {
        const Point location = glyph->location();
        glyph->setLocation(Point {location.x + dx, location.y + dy});
    }
    for (const Ref<SDMRectObject>& rect : rects_) {
        Rect moved = rect->rect();
        moved.origin.x += dx;
        moved.origin.y += dy;
        rect->setRect(moved);
    }
    for (const Ref<SDMPathObject>& path : pathObjects_)
        path->translateXBy(dx, dy);
}

void SDMSchemePart::drawWithFrame(Rect frame, Object* view)
{
    if (isFocused())
        drawBackground(frame, view);
    Color::blackColor()->set();
    // Stops at the shorter of the two lists, so a child without a rectangle is not drawn.
    for (size_t index = 0; index < rects_.size() && index < parts_.size(); ++index) {
        // Works on a copy, since the stored rectangle is relative to the part: origin (3, 4) in a
        // frame at (10, 20) is drawn at (13, 24), and the next drawing starts from (3, 4) again.
        Rect placed = rects_[index]->rect();
        placed.origin.x += frame.origin.x;
        placed.origin.y += frame.origin.y;
        if (placed.size.width > 0)
            parts_[index]->drawWithFrame(placed, view);
    }
    for (const Ref<SDMGlyphObject>& glyph : glyphObjects_)
        glyph->drawWithFrame(frame, view);
    for (const Ref<SDMPathObject>& path : pathObjects_)
        path->drawWithFrame(frame, view);
}

// The suppressed operator is ignored here; whether the content is wrapped depends on the tag
// alone.
Ref<String> SDMSchemePart::mathmlWithSuppressApplyForOperator(OVObject*)
{
    std::u16string content;
    std::vector<size_t> written;
    for (std::string_view qualifier : qualifiers()) {
        std::optional<int32_t> index = indexForQualifier(qualifier);
        if (!index) {
            SRLog("indexForQualifier %@ should not return nil", String::withUTF8(qualifier));
            continue;
        }
        SDMPart* child = partAtIndex(*index);
        Ref<String> childMathML = child ? child->mathml() : nullptr;
        if (childMathML && childMathML->length() > 0) {
            const std::u16string name = String::withUTF8(qualifier)->characters();
            content += u"<" + name + u">" + childMathML->characters() + u"</" + name + u">";
        }
        // Recorded even when the child gave no text, so an empty qualified slot is left out
        // altogether and does not return in the loop over the remaining slots. With qualifiers on
        // slots 1 and 2, those two are written first and slot 0 follows, bare.
        written.push_back(static_cast<size_t>(*index));
    }
    for (size_t index = 0; index < parts_.size(); ++index) {
        if (std::find(written.begin(), written.end(), index) != written.end())
            continue;
        Ref<String> childMathML = parts_[index]->mathml();
        // Only a null result is logged and skipped; an empty string passes and adds nothing.
        if (!childMathML) {
            SRLog("%@ Ups, should %@ contribute some mathml?", this, parts_[index]);
            continue;
        }
        content += childMathML->characters();
    }
    // A kind without an element name of its own (a derivative's numerator, a plain stack) stands
    // for what its slots hold.
    if (tag().empty())
        return String::withCharacters(content);
    const std::u16string name = String::withUTF8(tag())->characters();
    return String::withCharacters(u"<apply><" + name + u"/>" + content + u"</apply>");
}
