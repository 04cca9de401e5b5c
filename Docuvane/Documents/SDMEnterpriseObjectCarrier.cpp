/*
 * Lets document text refer to database records and shows each reference as a small framed picture.
 * A carrier wraps a reference record, which in turn points to the referenced record. New
 * references are made only after the user's read access is checked, and then go through
 * carrierWithSection like existing ones. For its picture the cell asks one provider shared by the
 * whole process and falls back to a default image; both are kept behind the same lock.
 */
#include "Docuvane/Documents/SDMEnterpriseObjectCarrier.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMBodyTextRecords.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <mutex>

DEFINE_CLASS(SDMEnterpriseObjectCell, Object);
DEFINE_CLASS(SDMEnterpriseObjectCarrier, SDMTextAttachment);

namespace {

struct RecordPictures {
    std::mutex lock;
    Ref<Object> provider;
    bool defaultLoaded = false;
    Ref<Image> defaultPicture;
};

// Built at the first call, so it can be used even while other static objects are still being set
// up.
RecordPictures& recordPictures()
{
    static RecordPictures pictures;
    return pictures;
}

Ref<Image> defaultRecordPicture()
{
    RecordPictures& pictures = recordPictures();
    std::lock_guard guard(pictures.lock);
    if (!pictures.defaultLoaded) {
        // Set before the attempt, so a missing or unreadable image is not looked for again at each
        // drawing; the answer then stays nil.
        pictures.defaultLoaded = true;
        auto bundle = docuvaneResourcesBundle();
        auto path = bundle ? bundle->pathForResource(*"EnterpriseObject"_s, &*"tiff"_s) : nullptr;
        pictures.defaultPicture = path ? Image::imageWithContentsOfFile(*path) : nullptr;
    }
    return pictures.defaultPicture;
}

// Hands out its own reference, so the provider stays alive for the caller if another is installed
// meanwhile, and is called without the lock held.
Ref<Object> installedPictureProvider()
{
    RecordPictures& pictures = recordPictures();
    std::lock_guard guard(pictures.lock);
    return pictures.provider;
}

// A new reference record of the section, inserted, referring to the record when one is given.
Ref<OVObject> newReferenceOfSection(OVObject& section, OVObject* referenced)
{
    Ref<OVObject> reference = newRecordOfSection(section, "SDM_EnterpriseObject", "textObjects");
    if (reference && referenced)
        reference->takeValueForKey(referenced, &*"object"_s);
    return reference;
}

// With `object` the referenced record that a copy refers to again.
bool userMayReadRecord(OVObject& section, OVObject& record)
{
    // Without an editing context there is nobody to ask, and access counts as refused.
    OVEditingContext* context = section.editingContext();
    if (!context)
        return false;
    auto user = context->currentUser();
    return context->readAccessGranted(record, user.get());
}

// The constant exists for its initialiser, which registers the element name "eo" during static
// initialisation. A request without a section gets no carrier.
const bool recordCarrierRegistered = [] {
    SDMCarrierRegistry::registerCarrier("eo", [](const SDMCarrierRequest& request) -> Ref<SDMTextAttachment> {
        return request.section ? SDMEnterpriseObjectCarrier::carrierWithSection(*request.section, request.record, request.createCopy) : nullptr;
    });
    return true;
}();

} // namespace

void SDMEnterpriseObjectCell::setPictureProvider(Object* provider)
{
    // The provider must derive from both Object and SDMPictureProvider for this cast to succeed. A
    // refused object leaves the installed provider in place.
    if (provider && !dynamic_cast<SDMPictureProvider*>(provider)) {
        SRLog("%@ is no picture provider: not installed", provider);
        return;
    }
    RecordPictures& pictures = recordPictures();
    std::lock_guard guard(pictures.lock);
    pictures.provider = provider;
}

Size SDMEnterpriseObjectCell::cellSize() const { return Size {32, 32}; }

Ref<Image> SDMEnterpriseObjectCell::icon() const
{
    Ref<Object> providerObject = installedPictureProvider();
    auto* provider = dynamic_cast<SDMPictureProvider*>(providerObject.get());
    // A cell made without a carrier goes straight to the default picture. A stored file whose type
    // yields no icon still gets the chance of its record's own picture.
    if (provider && carrier_) {
        if (auto extension = carrier_->fileExtension()) {
            if (auto icon = provider->iconForFileType(*extension))
                return icon;
        }
        auto* referenced = carrier_->object() ? as<OVObject>(nilForNull(carrier_->object()->valueForKey(*"object"_s)).get()) : nullptr;
        if (referenced) {
            if (auto picture = provider->imageRepresentationOfRecord(*referenced))
                return picture;
        }
    }
    return defaultRecordPicture();
}

// The picture is drawn last, over box and frame; without one the framed white box still marks the
// reference.
void SDMEnterpriseObjectCell::drawWithFrame(Rect frame) const
{
    Color::whiteColor()->setFill();
    BezierPath::fillRect(frame);
    Color::blackColor()->setStroke();
    BezierPath::strokeRect(frame);
    if (auto picture = icon())
        picture->drawInRect(frame, Rect {}, CompositingOperation::SourceOver, 1.0);
}

Ref<SDMEnterpriseObjectCarrier> SDMEnterpriseObjectCarrier::carrierWithSection(OVObject& section, OVObject* enterpriseObject, bool createCopy)
{
    if (!enterpriseObject)
        return nullptr;
    // A copy is a new reference to the same referenced record; that record itself is not
    // duplicated.
    if (createCopy) {
        auto* referenced = as<OVObject>(nilForNull(enterpriseObject->valueForKey(*"object"_s)).get());
        // A reference that points to nothing is copied as an empty one, with no access to check.
        // The inner call passes false, so it wraps the new record and does not copy again.
        if (!referenced)
            return carrierWithSection(section, newReferenceOfSection(section, nullptr).get(), false);
        if (!userMayReadRecord(section, *referenced)) {
            SRLog("%@ may not be read: the reference is not copied", referenced);
            return nullptr;
        }
        return carrierReferencingRecord(section, *referenced);
    }
    // `record_` is set here and used without a test by fileExtension and elementAttributes, so
    // carriers must be made through this method. The cell keeps a plain pointer back to the
    // carrier.
    auto carrier = make<SDMEnterpriseObjectCarrier>();
    carrier->record_ = enterpriseObject;
    carrier->cell_ = make<SDMEnterpriseObjectCell>(*carrier);
    carrier->setAttachmentCell(carrier->cell_.get());
    return carrier;
}

Ref<SDMEnterpriseObjectCarrier> SDMEnterpriseObjectCarrier::carrierReferencingRecord(OVObject& section, OVObject& record)
{
    // Checked before the reference record is made, so a refusal leaves no inserted record behind.
    if (!userMayReadRecord(section, record)) {
        SRLog("%@ may not be read: no reference is made", &record);
        return nullptr;
    }
    return carrierWithSection(section, newReferenceOfSection(section, &record).get(), false);
}

Ref<String> SDMEnterpriseObjectCarrier::fileExtension() const
{
    auto* referenced = as<OVObject>(nilForNull(record_->valueForKey(*"object"_s)).get());
    // The entity is tested first because `extension` is asked only of stored files.
    if (!referenced || !referenced->isKindOfEntityNamed(*"Contacts_File"_s))
        return nullptr;
    return as<String>(nilForNull(referenced->valueForKey(*"extension"_s)));
}

const String* SDMEnterpriseObjectCarrier::kindAttributeName() const { return &SDMEnterpriseObjectAttributeName(); }

// Without an identifier "0" is given, so the attribute is present either way.
std::vector<SDMTextAttachment::ElementAttribute> SDMEnterpriseObjectCarrier::elementAttributes() const
{
    auto identifier = nilForNull(record_->valueForKey(*"txobjectId"_s));
    return {{"txobjectId", identifier ? identifier->description() : "0"_s, false}};
}
