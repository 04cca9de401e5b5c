#pragma once

#include "Docuvane/Documents/SDMFigureCarrier.h"

// What an image carrier asks of the text view showing it when its file changed.
class SDMImageRelayoutProtocol {
public:
    virtual ~SDMImageRelayoutProtocol() = default;
    virtual void relayoutTextAttachment(SDMTextAttachment& attachment) = 0;
};

// A picture of a document (an `SDM_Image` record keeping its file) standing in its text, written
// as "<image txobjectId=...></image>". The carrier holds the record's file.
class SDMImageCarrier : public SDMFigureCarrier {
    OBJECT_CLASS(SDMImageCarrier)
public:
    using SDMFigureCarrier::SDMFigureCarrier;

    // A new image record of the section made from the file (figure options "width=12cm"); nil
    // without a file or without the section's editing context.
    static Ref<SDMImageCarrier> carrierWithFile(OVObject& section, Ref<FileWrapper> fileWrapper);
    // The record's carrier, or with copy a new record of the section with the record's file,
    // extension, caption and files (not its options); nil without a record or a readable file.
    static Ref<SDMImageCarrier> carrierWithImage(OVObject& section, OVObject* image, bool createCopy = false);

    // Shows the file and stores it in the record; the observer lays the character out again.
    void setFileWrapper(Ref<FileWrapper> fileWrapper) override;
    // The image record.
    OVObject* imageRecord() const { return figure(); }
    // The picture of the file, nil when it is none.
    Ref<Image> image() const override;
    Size imageSize() const override;

    std::string elementName() const override { return "image"; }
    const String* kindAttributeName() const override;
    std::vector<ElementAttribute> elementAttributes() const override;
};
