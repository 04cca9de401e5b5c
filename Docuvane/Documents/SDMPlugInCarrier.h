#pragma once

#include "Docuvane/Documents/SDMFigureCarrier.h"

class Dictionary;
class Image;
class Notification;
class SDMPlugInCarrier;

// What a plug-in carrier asks of the text view showing it when its picture changed.
class SDMPlugInRelayoutProtocol {
public:
    virtual ~SDMPlugInRelayoutProtocol() = default;
    virtual void relayoutTextAttachment(SDMTextAttachment& attachment) = 0;
};

// The cell of a plug-in: its picture on white, or a white box outlined in grey (200 × 200) while
// there is none.
class SDMPlugInCell : public Object, public TextAttachmentCell {
    OBJECT_CLASS(SDMPlugInCell)
public:
    Size cellSize() const override { return size_; }
    void setCellSize(Size size) { size_ = size; }
    Image* image() const { return image_.get(); }
    // The cell takes the picture's size.
    void setImage(Ref<Image> image);
    void drawWithFrame(Rect frame, Object* controlView) override;

private:
    Size size_ {};
    Ref<Image> image_;
};

// A picture another module keeps in a record of its own (a text plug-in: a record with
// `imageData`) standing in document text, written as "<plugIn txobjectId=...></plugIn>". The
// carrier follows the record's picture: changes of `imageData` within one event refresh it once.
//
// Ownership: the carrier owns its cell and keeps its record; the observer is not retained.
class SDMPlugInCarrier : public SDMFigureCarrier {
    OBJECT_CLASS(SDMPlugInCarrier)
public:
    SDMPlugInCarrier();
    ~SDMPlugInCarrier() override;

    // The record's carrier; without a record, or for a copy, a new record of the class the
    // attribute `class` names, when that is a text plug-in's (else none, logged).
    static Ref<SDMPlugInCarrier> carrierWithSection(OVObject& section, OVObject* plugIn, bool createCopy, const Dictionary* attributes);

    OVObject* textPlugIn() const { return figure(); }
    SDMPlugInCell& cell() const { return *cell_; }
    Ref<Image> image() const override;
    Size imageSize() const override { return cell_->cellSize(); }

    // The record's picture into the cell; 200 × 200 without one.
    void populateImageDataToCell();
    // The refresh the record's change asked for: the new picture, and the observer lays the
    // attachment out again.
    void populateImageDataToTextView();
    void objectDidChange(Notification* notification);

    std::string elementName() const override { return "plugIn"; }
    const String* kindAttributeName() const override;
    std::vector<ElementAttribute> elementAttributes() const override;

private:
    void observeRecord();

    Ref<SDMPlugInCell> cell_;
    bool refreshPending_ = false;
};
