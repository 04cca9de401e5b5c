/*
 * Ties a picture in the text to its image record. A carrier starts either from a file, which is
 * written to a new record, or from a record, whose file is read back; setFileWrapper later passes
 * a new file to both and asks the view for a new layout. The carrier is also registered under
 * "image", which lets the registry make one from a section and a record.
 */
#include "Docuvane/Documents/SDMImageCarrier.h"

#include "Docuvane/Documents/SDMBodyTextRecords.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMImage.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"

DEFINE_CLASS(SDMImageCarrier, SDMFigureCarrier);

namespace {

Ref<OVObject> newImageOfSection(OVObject& section) { return newRecordOfSection(section, "SDM_Image", "textObjects"); }

// The constant exists for its initializer, which registers the maker during static initialization.
// A request without a section gets nil here, one without a record gets it from carrierWithImage.
const bool imageCarrierRegistered = [] {
    SDMCarrierRegistry::registerCarrier("image", [](const SDMCarrierRequest& request) -> Ref<SDMTextAttachment> {
        return request.section ? SDMImageCarrier::carrierWithImage(*request.section, request.record, request.createCopy) : nullptr;
    });
    return true;
}();

} // namespace

Ref<SDMImageCarrier> SDMImageCarrier::carrierWithFile(OVObject& section, Ref<FileWrapper> fileWrapper)
{
    if (!fileWrapper || !section.editingContext())
        return nullptr;
    auto image = newImageOfSection(section);
    if (!image)
        return nullptr;
    auto carrier = make<SDMImageCarrier>(fileWrapper);
    carrier->setFigure(image);
    image->takeValueForKey("width=12cm"_s.get(), &*"figureOptions"_s);
    // Written to the record directly, since the carrier already holds the file from its
    // construction.
    SDMImage::setFileWrapper(*fileWrapper, *image);
    return carrier;
}

Ref<SDMImageCarrier> SDMImageCarrier::carrierWithImage(OVObject& section, OVObject* image, bool createCopy)
{
    if (!image)
        return nullptr;
    // Read before a copy is begun, so that a picture that does not read leaves no empty record in
    // the section.
    auto fileWrapper = SDMImage::fileWrapperForImage(*image);
    if (!fileWrapper)
        return nullptr;
    Ref<OVObject> shown(image);
    if (createCopy) {
        shown = newImageOfSection(section);
        if (!shown)
            return nullptr;
        // Keys that the source's entity has neither as relationship nor as attribute are passed
        // over, so a model without "caption" still copies the rest.
        for (const Ref<String>& key : {"associatedFile"_s, "imageData"_s, "extension"_s, "representedFile"_s, "caption"_s})
            if (image->entity()->findRelationshipNamed(*key) || image->entity()->attributeNamed(*key))
                shown->takeValueForKey(nilForNull(image->valueForKey(*key)).get(), key.get());
    }
    auto carrier = make<SDMImageCarrier>(fileWrapper);
    carrier->setFigure(shown);
    return carrier;
}

void SDMImageCarrier::setFileWrapper(Ref<FileWrapper> fileWrapper)
{
    // The view is told last, when attachment and record both have the new file. A nil file goes to
    // the attachment only; the record keeps its data.
    SDMFigureCarrier::setFileWrapper(fileWrapper);
    if (fileWrapper && imageRecord())
        SDMImage::setFileWrapper(*fileWrapper, *imageRecord());
    if (auto* view = dynamic_cast<SDMImageRelayoutProtocol*>(observer()))
        view->relayoutTextAttachment(*this);
}

Ref<Image> SDMImageCarrier::image() const
{
    auto file = TextAttachment::fileWrapper();
    Data* contents = file ? file->regularFileContents() : nullptr;
    return contents ? Image::imageWithData(*contents) : nullptr;
}

Size SDMImageCarrier::imageSize() const
{
    auto file = TextAttachment::fileWrapper();
    Data* contents = file ? file->regularFileContents() : nullptr;
    return contents ? BitmapImageRep::decodableSizeOfData(*contents).value_or(Size {}) : Size {};
}

const String* SDMImageCarrier::kindAttributeName() const { return &SDMImageAttributeName(); }

std::vector<SDMTextAttachment::ElementAttribute> SDMImageCarrier::elementAttributes() const
{
    // A carrier without a record, or whose record has no identifier, gives "0".
    auto identifier = imageRecord() ? nilForNull(imageRecord()->valueForKey(*"txobjectId"_s)) : nullptr;
    return {{"txobjectId", identifier ? identifier->description() : "0"_s, false}};
}
