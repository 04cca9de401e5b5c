/*
 * Shows a function graph's stored PDF picture in document text. A maker registered for
 * "functionGraph2D" elements creates carriers on the graph's record or on a copy of it; the
 * carrier hands the record's image data to its cell and observes the record for a changed picture.
 * The cell takes the page size at once, because layout needs it, but makes the image only when it
 * is drawn or asked for. After a change the cell gets the new data first, and then the observer is
 * asked for a new layout.
 */
#include "Docuvane/Documents/SDMFunctionGraph2DCarrier.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMRecordCopies.h"
#include "Docuvane/FunctionGraphs/SDMPDFPicture.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Graphics/Images/Image.h"

DEFINE_NOTIFICATION_NAME(SDMFunctionGraphPDFModifiedNotification);

DEFINE_CLASS(SDMFunctionGraph2DCell, SDMPlugInCell);
DEFINE_CLASS(SDMFunctionGraph2DCarrier, SDMFigureCarrier,
             c.method("handleFunctionGraphPDFModified:", &SDMFunctionGraph2DCarrier::handleFunctionGraphPDFModified););

namespace {

using namespace SDMFigureRecords;

// What a copy of a graph takes over, in this order; the curve rows and traces follow.
constexpr const char* CopiedGraphKeys[] = {"abzisseLabel", "intervalString", "ordinateLabel", "coefficientList", "imageData", "absciassaValues",
    "abscissaKey", "autocaption", "ordinateKey"};
constexpr const char* CopiedCurveKeys[] = {"formula", "label", "draw", "factor", "colorString"};
constexpr const char* CopiedTraceKeys[] = {"colorString", "draw", "factor", "label", "ordinateKey", "ordinateValues"};

Ref<OVObject> copyOfGraph(OVObject& section, OVObject* source)
{
    OVEditingContext* context = section.editingContext();
    auto graph = context ? insertRecordOfEntity(*context, context->entityNamed(*"SDM_FunctionGraph2D"_s, false).get()) : nullptr;
    if (!graph)
        return nullptr;
    // The new record joins the section's text objects before anything is copied, so a call without
    // a source still gives an empty graph that belongs to the section.
    section.addObjectToBothSidesOfRelationshipWithKey(graph.get(), *"textObjects"_s);
    if (!source)
        return graph;
    copyValues(*source, *graph, CopiedGraphKeys);
    Ref<OVEntity> curveEntity = context->entityNamed(*"SDM_FunctionGraph2DFormula"_s, false);
    // Curve rows are created from the entity looked up by name, whereas each trace row below takes
    // the entity of the row it is copied from.
    copyRows(*source, *graph, "functiongraph2d_formulas", CopiedCurveKeys, [&](OVObject&) { return curveEntity.get(); });
    copyRows(*source, *graph, "pointTraces", CopiedTraceKeys, [](OVObject& trace) { return trace.entity(); });
    return graph;
}

// The constant exists for its initializer, which registers the maker while the program's static
// objects are set up, without any explicit call.
const bool functionGraphCarrierRegistered = [] {
    SDMCarrierRegistry::registerCarrier("functionGraph2D", [](const SDMCarrierRequest& request) -> Ref<SDMTextAttachment> {
        // Without its record the element stays text and keeps its identifier.
        if (!request.section || (!request.record && !request.createCopy))
            return nullptr;
        return SDMFunctionGraph2DCarrier::carrierWithSection(*request.section, request.record, request.createCopy);
    });
    return true;
}();

} // namespace

// This size holds until a PDF with a readable page size arrives.
SDMFunctionGraph2DCell::SDMFunctionGraph2DCell() { setCellSize(Size {300, 300}); }

SDMFunctionGraph2DCell::~SDMFunctionGraph2DCell() = default;

void SDMFunctionGraph2DCell::setPDFData(const Data* pdf)
{
    const std::optional<Size> size = pdf ? SDMPDFPicture::pageSizeOfData(*pdf) : std::nullopt;
    // Missing or unreadable data leave the former picture and size in place.
    if (!size) {
        SRLog("The graph's picture is no PDF with a page size and is not shown");
        return;
    }
    pendingPDF_ = Data::withBytes(pdf->view().data(), pdf->length());
    // Setting the size here lets the text be laid out before the PDF has been turned into an
    // image.
    setCellSize(*size);
}

Ref<Image> SDMFunctionGraph2DCell::picture()
{
    if (pendingPDF_) {
        // Moving the data out first means each PDF is tried once: if no image comes of it, the
        // earlier one stays and later draws don't repeat the attempt.
        Ref<Data> pdf = std::move(pendingPDF_);
        if (Ref<Image> drawn = SDMPDFPicture::imageWithData(*pdf))
            setImage(drawn);
    }
    return Ref<Image>(image());
}

void SDMFunctionGraph2DCell::drawWithFrame(Rect frame, Object* controlView)
{
    // Called for its effect: it turns waiting data into the cell's image, which must happen before
    // the base class draws.
    picture();
    SDMPlugInCell::drawWithFrame(frame, controlView);
}

SDMFunctionGraph2DCarrier::SDMFunctionGraph2DCarrier() : cell_(make<SDMFunctionGraph2DCell>()) { setAttachmentCell(cell_.get()); }

SDMFunctionGraph2DCarrier::~SDMFunctionGraph2DCarrier() { NotificationCenter::defaultCenter().removeObserver(this); }

Ref<SDMFunctionGraph2DCarrier> SDMFunctionGraph2DCarrier::carrierWithSection(OVObject& section, OVObject* graph, bool createCopy)
{
    auto carrier = make<SDMFunctionGraph2DCarrier>();
    // A copy is made even without a graph and is then an empty record. With neither a copy nor a
    // graph the carrier has no figure and is returned below without observing anything.
    if (createCopy)
        carrier->setFigure(copyOfGraph(section, graph));
    else if (graph)
        carrier->setFigure(Ref<OVObject>(graph));
    OVObject* figure = carrier->functionGraph();
    if (!figure)
        return carrier;
    // The default width is given only to records whose entity has the key and which have no
    // options yet, so a stored choice is kept.
    if (entityHasKey(*figure->entity(), *"figureOptions"_s) && !carrier->figureOptions())
        carrier->setFigureOptions(&*"width=12cm"_s);
    // Limited to this carrier's own record, so changes of other graphs don't reach it; for a copy
    // that is the new record, not its source. The destructor ends the observation.
    NotificationCenter::defaultCenter().addObserver(carrier.get(), Selector("handleFunctionGraphPDFModified:"), &SDMFunctionGraphPDFModifiedNotification, figure);
    if (Ref<Data> pdf = imageDataOf(figure))
        carrier->cell_->setPDFData(pdf.get());
    else
        SRLog("set cell size ...");
    return carrier;
}

Ref<Image> SDMFunctionGraph2DCarrier::image() const { return cell_->picture(); }

void SDMFunctionGraph2DCarrier::handleFunctionGraphPDFModified(Notification*)
{
    // Without image data the cell keeps its picture and size, yet the layout is still requested.
    if (Ref<Data> pdf = imageDataOf(functionGraph()))
        cell_->setPDFData(pdf.get());
    // The observer is held as a plain object; one that doesn't implement the relayout protocol, or
    // none at all, is passed over.
    if (auto* observer = dynamic_cast<SDMFunctionGraphRelayoutProtocol*>(this->observer()))
        observer->relayoutFunctionGraph(*this);
}

const String* SDMFunctionGraph2DCarrier::kindAttributeName() const { return &SDMFunctionGraph2DAttributeName(); }

std::vector<SDMTextAttachment::ElementAttribute> SDMFunctionGraph2DCarrier::elementAttributes() const
{
    // A carrier without a record, or whose record has no identifier yet, writes "0".
    auto identifier = functionGraph() ? nilForNull(functionGraph()->valueForKey(*"txobjectId"_s)) : nullptr;
    return {{"txobjectId", identifier ? identifier->description() : "0"_s, false}};
}
