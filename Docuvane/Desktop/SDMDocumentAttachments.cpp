// The document controller as delegate of its text view for attachments: what an attachment is
// written to a pasteboard as, and what a double click on one opens.
#include "Docuvane/Desktop/SDMDocumentController.h"

#include "Appterra/Desktop/Interface/NSViewExtension.h"
#include "Baserik/Images/ImageConversion.h"
#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMImage.h"
#include "Docuvane/Documents/SDMImageCarrier.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Graphics/Drawing/PDFDrawing.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"

namespace {

// Returns Ref<Object> rather than Ref<String> so that the results can stand directly in the lists
// given to Array::withObjects.
Ref<Object> typeName(const char* name) { return String::withUTF8(name); }

// "tiff", "png" or "pdf" for the platform's picture types; nil for the others.
Ref<String> pictureExtensionOfType(const String& type)
{
    if (type.isEqualToASCII(PasteboardType::TIFF))
        return "tiff"_s;
    if (type.isEqualToASCII(PasteboardType::PNG))
        return "png"_s;
    if (type.isEqualToASCII(PasteboardType::PDF))
        return "pdf"_s;
    return nullptr;
}

// A page of the picture's size showing it, drawn here: the outside converter's policy may forbid
// writing PDF.
bool writePDFOfPicture(const Data& picture, const String& path)
{
    Ref<Image> image = Image::imageWithData(picture);
    // Data that is no readable picture, or one without an area, gives no page; the caller then
    // reports the conversion as failed.
    if (!image || image->size().width <= 0 || image->size().height <= 0)
        return false;
    const Rect page {{0, 0}, image->size()};
    Ref<Data> pdf = dataWithPDFInsideRect(page, [&] { image->drawInRect(page, Rect {}, CompositingOperation::SourceOver, 1); });
    return pdf && pdf->writeToFile(path, true);
}

// The picture data of the attachment: an image's file, a formula's or another figure's picture as PNG.
Ref<Data> pictureDataOfAttachment(SDMTextAttachment& attachment)
{
    // An image gives the bytes of its stored file, in whatever format that has, so the caller must
    // find out the format itself. Without a record or file the result is nil; the picture on
    // screen is not used instead.
    if (auto* image = as<SDMImageCarrier>(&attachment)) {
        OVObject* record = image->imageRecord();
        Ref<FileWrapper> file = record ? SDMImage::fileWrapperForImage(*record) : nullptr;
        return file ? Ref<Data>(file->regularFileContents()) : nullptr;
    }
    Ref<Image> picture = attachment.image();
    return picture ? PNGRepresentation(*picture) : nullptr;
}

// The record the relationship leads to; nil when the entity has no such relationship.
Ref<OVObject> destination(OVObject& record, const char* relationship)
{
    Ref<String> key = String::withUTF8(relationship);
    // Checked first because the key is asked for by name, and an entity need not have it. An empty
    // relationship may come as a Null object, which nilForNull turns into nil before the cast.
    if (!record.entity() || !record.entity()->findRelationshipNamed(*key))
        return nullptr;
    return Ref<OVObject>(as<OVObject>(nilForNull(record.valueForKey(*key)).get()));
}

bool isEntityNamed(const OVObject& record, const char* name)
{
    const OVEntity* entity = record.entity();
    return entity && entity->name()->isEqualToASCII(name);
}

} // namespace

// Each type offered here is one that textViewWriteCellAtIndexToPasteboardType can write, the
// document's own type before the picture. Nil means the attachment offers nothing.
Ref<Array> SDMDocumentController::textViewWritablePasteboardTypesForCellAtIndex(SDMDocumentTextView&, SDMTextAttachment& attachment, size_t)
{
    if (as<SDMImageCarrier>(&attachment))
        return Array::withObjects({typeName(SDMImagePboardType), typeName(PasteboardType::PNG)});
    if (auto* formula = as<SDMFormulaCarrier>(&attachment)) {
        // Writing a formula without its record makes one: not in a document the user may not change.
        section();
        // documentEditable_ is read only after the section() call, whose result is not needed; the
        // writing method keeps the same order. A formula that already has its record can be
        // offered in full even when the document is not editable, as writing it changes nothing.
        if (!formula->formula() && !documentEditable_)
            return Array::withObjects({typeName(PasteboardType::PNG)});
        return Array::withObjects({typeName(SDMFormulaPboardType), typeName(PasteboardType::PNG)});
    }
    if (as<SDMFigureCarrier>(&attachment))
        return Array::withObjects({typeName(PasteboardType::PNG)});
    return nullptr;
}

// Image and formula types put only the record's identity on the pasteboard, as a string; picture
// types put data there, converted if need be. The result does not tell whether something was
// written: a missing record, an unknown type or an absent picture also return true. False is
// returned only when a formula would need a new record in a document that is not editable.
bool SDMDocumentController::textViewWriteCellAtIndexToPasteboardType(
    SDMDocumentTextView& textView, SDMTextAttachment& attachment, size_t index, Pasteboard& pasteboard, const String& type)
{
    if (type.isEqualToASCII(SDMImagePboardType)) {
        auto* image = as<SDMImageCarrier>(&attachment);
        OVObject* record = image ? image->imageRecord() : nullptr;
        OVObjectID* identity = record ? record->objectID() : nullptr;
        if (identity)
            pasteboard.setString(*identity->stringRepresentation(), type);
        return true;
    }
    if (type.isEqualToASCII(SDMFormulaPboardType)) {
        auto* formula = as<SDMFormulaCarrier>(&attachment);
        if (!formula)
            return true;
        if (!formula->formula()) {
            section();
            // Tested again although the type is not offered in this case, because creating the
            // record below changes the document.
            if (!documentEditable_)
                return false;
            SRLog("%@ has no formula (database representation) yet. We create one ...", formula);
            // The index is compared with the length first, since an attribute can be read only at
            // an existing character. Past the end, or where no section is set, the owner is null.
            auto* owner = index < textStorage_->length() ? as<OVObject>(textStorage_->attributeAtIndex(SDMSectionAttributeName(), index, nullptr)) : nullptr;
            formula->createFormulaInSection(owner, &textView);
        }
        // The record is asked for again because it may just have been created; if there still is
        // none, the pasteboard is left as it was.
        OVObjectID* identity = formula->formula() ? formula->formula()->objectID() : nullptr;
        if (identity)
            pasteboard.setString(*identity->stringRepresentation(), type);
        return true;
    }
    Ref<String> wanted = pictureExtensionOfType(type);
    if (!wanted)
        return true;
    Ref<Data> data = pictureDataOfAttachment(attachment);
    if (!data)
        return true;
    Ref<String> kind = imageType(*data);
    // An image file may have another format than the one asked for: with "tiff" data and "png"
    // wanted, a conversion is tried. Data of a format that imageType does not recognise is passed
    // on unchanged.
    if (kind && !kind->isEqualToString(wanted.get())) {
        Ref<String> converted = convertedPictureFile(*data, *kind, *wanted);
        if (Ref<Data> convertedData = converted ? Data::withContentsOfFile(*converted) : nullptr) {
            data = convertedData;
            // The converted file is offered by its path beside the data, so it has to stay on disk
            // after this method returns. The type is added before its value is set.
            pasteboard.addTypes(*Array::withObjects({typeName(PasteboardType::Filenames)}), nullptr);
            pasteboard.setPropertyList(Array::withObjects({converted}).get(), *String::withUTF8(PasteboardType::Filenames));
            SRLog("Successfully converted to %@ data now %d bytes", wanted.get(), static_cast<int>(data->length()));
        } else {
            SRLog("Kept data in %@ format with %d bytes", kind.get(), static_cast<int>(data->length()));
        }
    }
    pasteboard.setData(data.get(), type);
    return true;
}

// Gives the path of the converted file, or nil on failure. The folder is made at first use and
// kept for later conversions. File names differ only by extension, so a later conversion to the
// same format writes over the earlier file.
Ref<String> SDMDocumentController::convertedPictureFile(const Data& data, const String& fromExtension, const String& toExtension)
{
    FileManager& files = FileManager::defaultManager();
    if (!conversionFolder_)
        conversionFolder_ = files.createPrivateTemporaryDirectory();
    if (!conversionFolder_)
        return nullptr;
    Ref<String> from = conversionFolder_->stringByAppendingPathComponent(*String::withUTF8("TempFile." + fromExtension.utf8()));
    Ref<String> to = conversionFolder_->stringByAppendingPathComponent(*String::withUTF8("TempFile." + toExtension.utf8()));
    // PDF is drawn directly from the data and needs no source file. For other formats the
    // converter reads from disk, so it runs only once the source has been written.
    const bool converted = toExtension.isEqualToASCII("pdf") ? writePDFOfPicture(data, *to)
                                                             : data.writeToFile(*from, true) && convertImageFrom(*from, *to);
    // Success needs both the reported result and the file: an old file of the same name alone
    // would not prove that this conversion worked.
    if (!converted || !files.fileExistsAtPath(*to))
        return nullptr;
    return to;
}

// Tries in turn a new graph for a function formula, the viewer of a graph or simulation, and the
// object or file that the record refers to. A formula in a document that is not editable goes on
// to the record like other attachments.
void SDMDocumentController::textViewDoubleClickedOnCellAtIndex(SDMDocumentTextView& textView, SDMTextAttachment& attachment, size_t index)
{
    // A formula defining a function is drawn in a new graph after it.
    if (auto* formula = as<SDMFormulaCarrier>(&attachment); formula && formula->hasMappingPart() && documentEditable_) {
        textView.createFunctionGraphForFormula(*formula, index);
        return;
    }
    Ref<OVObject> record(attachment.textObject());
    if (!record)
        return;
    // Stays nil for a record of another entity, or when the relationship is missing or empty; the
    // double click then does nothing.
    Ref<OVObject> target;
    if (isEntityNamed(*record, "SDM_EnterpriseObject"))
        target = destination(*record, "object");
    else if (isEntityNamed(*record, "SDM_Image"))
        target = destination(*record, "associatedFile");
    else if (isEntityNamed(*record, "SDM_FunctionGraph2D") || isEntityNamed(*record, "SDM_DifferentialSimulation")) {
        // Set before the viewer opens, so that the text view is already observing the figure when
        // work in the viewer begins.
        if (auto* figure = as<SDMFigureCarrier>(&attachment))
            figure->setObserver(&textView);
        textView.openViewerForRecord(*record);
        return;
    }
    if (!target)
        return;
    // A stored file opens through the blob manager; one it cannot open, or any other record, in its viewer.
    if (isEntityNamed(*target, "Contacts_File") && openFile(SRBlobServiceClient::defaultManager(), *target))
        return;
    // Without a markup controller of its own, the document uses the window's delegate if that is
    // one. The cast gives nil for any other delegate, and then no viewer opens.
    FBMarkupController* controller = markupController();
    if (!controller && textView.window())
        controller = as<FBMarkupController>(textView.window()->delegate());
    if (controller)
        controller->openViewerForObject(target.get());
}
