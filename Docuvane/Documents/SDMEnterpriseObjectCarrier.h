#pragma once

#include "Docuvane/Documents/SDMTextAttachment.h"
#include "Platform/Graphics/Images/Image.h"

struct Rect;
struct Size;
class SDMEnterpriseObjectCarrier;

// What the record cell asks the window layer for: the desktop's icon of a file type and a
// record's picture of itself. Operations answer nil unless the adopter overrides them.
class SDMPictureProvider {
public:
    virtual ~SDMPictureProvider() = default;
    virtual Ref<Image> iconForFileType(const String& extension) { return nullptr; }
    virtual Ref<Image> imageRepresentationOfRecord(OVObject& record) { return nullptr; }
};

// The 32 × 32 picture of a record reference: a white box, its frame and the record's icon. It is
// the carrier's attachment cell, so text views lay it out and draw it.
class SDMEnterpriseObjectCell : public Object, public TextAttachmentCell {
    OBJECT_CLASS(SDMEnterpriseObjectCell)
public:
    SDMEnterpriseObjectCell() = default;
    explicit SDMEnterpriseObjectCell(SDMEnterpriseObjectCarrier& carrier) : carrier_(&carrier) {}

    // The window layer installs the provider; an object that does not adopt SDMPictureProvider
    // is refused with a log line. nil removes it.
    static void setPictureProvider(Object* provider);

    Size cellSize() const override;
    // The icon: the provider's icon of a stored file's type, else the record's picture, else the
    // default picture "EnterpriseObject.tiff"; nil when there is none.
    Ref<Image> icon() const;
    // Into the current graphics context.
    void drawWithFrame(Rect frame) const;
    void drawWithFrame(Rect frame, Object* controlView) override { drawWithFrame(frame); }

private:
    // The carrier owns the cell.
    SDMEnterpriseObjectCarrier* carrier_ = nullptr;
};

// A reference to any database record standing in document text: an `SDM_EnterpriseObject` text
// object whose `object` is the referenced record, written as "<eo txobjectId=...></eo>".
class SDMEnterpriseObjectCarrier : public SDMTextAttachment {
    OBJECT_CLASS(SDMEnterpriseObjectCarrier)
public:
    // nil without a record. With copy, a new `SDM_EnterpriseObject` of the section on the same
    // referenced record; nil when the user may not read that record.
    static Ref<SDMEnterpriseObjectCarrier> carrierWithSection(OVObject& section, OVObject* enterpriseObject, bool createCopy);
    // A new `SDM_EnterpriseObject` of the section referring to the record, and its carrier; nil
    // when the user may not read the record or the reference cannot be inserted.
    static Ref<SDMEnterpriseObjectCarrier> carrierReferencingRecord(OVObject& section, OVObject& record);

    OVObject* textObject() const override { return record_.get(); }
    OVObject* object() const { return record_.get(); }
    // The referenced record's `extension` when it is a stored file (`Contacts_File`).
    Ref<String> fileExtension() const;
    SDMEnterpriseObjectCell& cell() const { return *cell_; }

    std::string elementName() const override { return "eo"; }
    const String* kindAttributeName() const override;
    std::vector<ElementAttribute> elementAttributes() const override;
    bool centresItsParagraph() const override { return false; }

private:
    Ref<OVObject> record_;
    Ref<SDMEnterpriseObjectCell> cell_;
};
