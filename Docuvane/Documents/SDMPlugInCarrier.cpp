/*
 * Shows a picture stored in a record's `imageData` as an attachment in document text. The
 * registered factory builds a carrier from a given record or a newly made one, then observes that
 * record and loads its picture into the cell, which supplies both the drawing and the size. When
 * the picture changes, objectDidChange schedules one delayed refresh, which reloads the cell and
 * then asks the observer for a new layout. The carrier must have its record before observation and
 * loading start, since both read it.
 */
#include "Docuvane/Documents/SDMPlugInCarrier.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <cmath>

DEFINE_CLASS(SDMPlugInCell, Object);
// The selector names given here are the strings observeRecord and objectDidChange use to reach
// these methods, so a renaming has to touch both places.
DEFINE_CLASS(SDMPlugInCarrier, SDMFigureCarrier, c.method("objectDidChange:", &SDMPlugInCarrier::objectDidChange);
             c.method("populateImageDataToTextView", &SDMPlugInCarrier::populateImageDataToTextView););

namespace {

// A stored tag's class is outside input: only the entity of a text plug-in (a record keeping a
// picture) may be made from it, never a meta, user or other record.
Ref<OVEntity> textPlugInEntityNamedByClass(OVEditingContext& context, const String* className)
{
    // The class name leads to a description, its prefixed entity name and then the entity; a miss
    // at one step leaves null for the next, and the check below ends it.
    TXClassDescription* description = className ? context.classNamed(*className, nullptr) : nullptr;
    auto entityName = description ? description->entityNameWithModulePrefix() : nullptr;
    auto entity = entityName ? context.entityNamed(*entityName, false) : nullptr;
    if (!entity || !entity->attributeNamed(*"imageData"_s) || entity->name()->hasPrefix(*"TX"_s) || entity->name()->isEqualToString(&*"_User_"_s))
        return nullptr;
    return entity;
}

Ref<OVObject> newPlugInOfSection(OVObject& section, const Dictionary* attributes)
{
    OVEditingContext* context = section.editingContext();
    auto* className = attributes ? as<String>(attributes->objectForKey("class")) : nullptr;
    auto entity = context ? textPlugInEntityNamedByClass(*context, className) : nullptr;
    if (!entity) {
        SRLog("No text plug-in of the class %@: the plug-in stays without record", className);
        return nullptr;
    }
    // The record enters the context before the section takes it, so a failed insertion leaves
    // `textObjects` untouched.
    auto record = context->createObjectForEntity(entity.get());
    if (!record || !context->insertObject(*record))
        return nullptr;
    section.addObjectToBothSidesOfRelationshipWithKey(record.get(), *"textObjects"_s);
    return record;
}

// The constant exists for its initialiser, which registers the factory for "plugIn" during static
// initialisation; a request without a section gets no carrier.
const bool plugInCarrierRegistered = [] {
    SDMCarrierRegistry::registerCarrier("plugIn", [](const SDMCarrierRequest& request) -> Ref<SDMTextAttachment> {
        return request.section ? SDMPlugInCarrier::carrierWithSection(*request.section, request.record, request.createCopy, request.attributes) : nullptr;
    });
    return true;
}();

} // namespace

// A null image removes the picture but keeps the last size, so the empty box fills the same room.
void SDMPlugInCell::setImage(Ref<Image> image)
{
    image_ = std::move(image);
    if (image_)
        size_ = image_->size();
}

void SDMPlugInCell::drawWithFrame(Rect frame, Object* controlView)
{
    Color::whiteColor()->set();
    BezierPath::fillRect(frame);
    if (image_) {
        // Only the left edge is rounded down, the size stays: x 10.7 with width 50 is drawn from
        // 10 to 60.
        const Rect drawn {Point {std::floor(frame.origin.x), frame.origin.y}, frame.size};
        // An image is drawn upright in unflipped coordinates; a text view's are flipped, so the
        // picture is turned over within its frame there.
        GraphicsContext& context = GraphicsContext::requireCurrentContext("drawing a picture");
        const bool flipped = context.isFlipped();
        GraphicsContext::saveGraphicsState();
        // Maps y to minY + maxY - y: for a frame from 20 to 120 the sum is 140, so 20 and 120
        // change places and the picture stays inside its frame. The saved state keeps this
        // transform from later drawing.
        if (flipped)
            context.concatTransform(AffineTransformStruct {1, 0, 0, -1, 0, drawn.minY() + drawn.maxY()});
        image_->drawInRect(drawn, Rect {}, CompositingOperation::SourceOver, 1.0);
        GraphicsContext::restoreGraphicsState();
        return;
    }
    Color::grayColor()->set();
    BezierPath::strokeRect(frame);
}

SDMPlugInCarrier::SDMPlugInCarrier() : cell_(make<SDMPlugInCell>()) { setAttachmentCell(cell_.get()); }

SDMPlugInCarrier::~SDMPlugInCarrier()
{
    // The delayed refresh and the observation both name this carrier as their target, so both are
    // withdrawn before it goes.
    cancelPreviousPerformRequestsWithTarget(*this);
    NotificationCenter::defaultCenter().removeObserver(this);
}

Ref<SDMPlugInCarrier> SDMPlugInCarrier::carrierWithSection(OVObject& section, OVObject* plugIn, bool createCopy, const Dictionary* attributes)
{
    auto carrier = make<SDMPlugInCarrier>();
    if (plugIn && createCopy)
        SRLog("Fix this ...: a copied plug-in takes no values of %@", plugIn);
    // Without a usable class the figure is null; the carrier is still returned, observes nothing
    // and shows the empty box.
    carrier->setFigure(plugIn && !createCopy ? Ref<OVObject>(plugIn) : newPlugInOfSection(section, attributes));
    carrier->observeRecord();
    carrier->populateImageDataToCell();
    return carrier;
}

void SDMPlugInCarrier::observeRecord()
{
    if (OVObject* record = textPlugIn())
        NotificationCenter::defaultCenter().addObserver(this, Selector("objectDidChange:"), &OVObjectDidChangeNotification, record);
}

Ref<Image> SDMPlugInCarrier::image() const { return cell_->image(); }

void SDMPlugInCarrier::populateImageDataToCell()
{
    // No record, a null value, a value that is not data and data that gives no picture all end in
    // the default size below.
    auto* data = textPlugIn() ? as<Data>(nilForNull(textPlugIn()->valueForKey(*"imageData"_s)).get()) : nullptr;
    auto picture = data ? Image::imageWithData(*data) : nullptr;
    if (picture) {
        cell_->setImage(picture);
        return;
    }
    SRLog("Ups, no imageData for plugInCarrier, setting to default cel size");
    cell_->setCellSize(Size {200, 200});
}

void SDMPlugInCarrier::objectDidChange(Notification* notification)
{
    Dictionary* userInfo = notification ? notification->userInfo().get() : nullptr;
    auto* property = userInfo ? as<String>(userInfo->objectForKey("propertyName")) : nullptr;
    // Several changes in one event cost one refresh: the first sets the flag and schedules it, the
    // next ones return here, and the refresh reads the value as it stands by then.
    if (!property || !property->isEqualToString(&*"imageData"_s) || refreshPending_)
        return;
    refreshPending_ = true;
    performSelector(*this, Selector("populateImageDataToTextView"), nullptr, 0);
}

void SDMPlugInCarrier::populateImageDataToTextView()
{
    // Cleared before the work, so a change arriving during the new layout can schedule another
    // refresh.
    refreshPending_ = false;
    auto* data = textPlugIn() ? as<Data>(nilForNull(textPlugIn()->valueForKey(*"imageData"_s)).get()) : nullptr;
    // A record without a readable picture leaves the cell's image and size as they are; the layout
    // is still asked for.
    if (auto picture = data ? Image::imageWithData(*data) : nullptr)
        cell_->setImage(picture);
    // Comes after the cell is updated, because imageSize answers the cell's size.
    if (auto* observer = dynamic_cast<SDMPlugInRelayoutProtocol*>(this->observer()))
        observer->relayoutTextAttachment(*this);
    else
        SRLog("Puff, no observer set! :-(");
}

const String* SDMPlugInCarrier::kindAttributeName() const { return &SDMPlugInAttributeName(); }

std::vector<SDMTextAttachment::ElementAttribute> SDMPlugInCarrier::elementAttributes() const
{
    // A missing record or a null number is written as "0".
    auto identifier = textPlugIn() ? nilForNull(textPlugIn()->valueForKey(*"txobjectId"_s)) : nullptr;
    return {{"txobjectId", identifier ? identifier->description() : "0"_s, false}};
}
