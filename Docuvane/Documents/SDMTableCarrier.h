#pragma once

#include "Docuvane/Documents/SDMTextAttachment.h"
#include "Platform/Core/Runtime/WeakRef.h"

// The cell of a table placeholder: a purple rectangle of its size (70 × 30 when made).
class SDMTableCell : public Object, public TextAttachmentCell {
    OBJECT_CLASS(SDMTableCell)
public:
    Size cellSize() const override { return size_; }
    void setCellSize(Size size) { size_ = size; }
    void drawWithFrame(Rect frame, Object* controlView) override;

private:
    Size size_ {70, 30};
};

// A placeholder that reserves room for a table in document text, written as
// "<table><tr><td></td></tr></table>" without record identifier: table records hold no contents
// yet, so none is made, and a copy keeps none either.
//
// Ownership: the carrier owns its cell and keeps its record; the observer (the text view) is not
// retained.
class SDMTableCarrier : public SDMTextAttachment {
    OBJECT_CLASS(SDMTableCarrier)
public:
    SDMTableCarrier();
    // With a record and no copy the carrier holds it; otherwise it has none.
    static Ref<SDMTableCarrier> carrierWithSection(OVObject& section, OVObject* table, bool createCopy = false);

    OVObject* table() const { return table_.get(); }
    OVObject* object() const { return table_.get(); }
    Object* observer() const { return observer_.get(); }
    void setObserver(Object* observer) { observer_ = observer; }
    SDMTableCell& cell() const { return *cell_; }
    // The contents of its element.
    static Ref<String> mathml();

    // Placed in text it takes the room of a table, 400 × 250.
    bool awakeInRange(Range range, MutableAttributedString& text, size_t& length) override;
    void takeTheRoomOfATable();

    std::string elementName() const override { return "table"; }
    const String* kindAttributeName() const override;
    Ref<String> elementContents() const override { return mathml(); }

private:
    Ref<OVObject> table_;
    WeakRef<Object> observer_;
    Ref<SDMTableCell> cell_;
};
