/*
 * Represents a table in document text as an attachment whose cell fills its frame with purple. The
 * reader obtains the carrier through the maker registered here for "table" elements. The
 * constructor sets no cell size, so both that maker and awakeInRange set it to 400 by 250.
 */
#include "Docuvane/Documents/SDMTableCarrier.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Paths/BezierPath.h"

DEFINE_CLASS(SDMTableCell, Object);
DEFINE_CLASS(SDMTableCarrier, SDMTextAttachment);

namespace {

// Initialised for its side effect: without the registration, the reader's hasCarrier test would
// fail and table elements would stay text.
const bool tableCarrierRegistered = [] {
    SDMCarrierRegistry::registerCarrier("table", [](const SDMCarrierRequest& request) -> Ref<SDMTextAttachment> {
        // Null makes the reader keep the element as text.
        if (!request.section)
            return nullptr;
        auto carrier = SDMTableCarrier::carrierWithSection(*request.section, request.record, request.createCopy);
        carrier->takeTheRoomOfATable();
        return carrier;
    });
    return true;
}();

} // namespace

void SDMTableCell::drawWithFrame(Rect frame, Object*)
{
    Color::purpleColor()->set();
    BezierPath::fillRect(frame);
}

SDMTableCarrier::SDMTableCarrier() : cell_(make<SDMTableCell>()) { setAttachmentCell(cell_.get()); }

Ref<SDMTableCarrier> SDMTableCarrier::carrierWithSection(OVObject& section, OVObject* table, bool createCopy)
{
    auto carrier = make<SDMTableCarrier>();
    if (table && !createCopy)
        carrier->table_ = Ref<OVObject>(table);
    else if (table)
        SRLog("%@ created with %@! Creating new ...", carrier.get(), table);
    return carrier;
}

Ref<String> SDMTableCarrier::mathml() { return "<tr><td></td></tr>"_s; }

void SDMTableCarrier::takeTheRoomOfATable() { cell_->setCellSize(Size {400, 250}); }

bool SDMTableCarrier::awakeInRange(Range range, MutableAttributedString& text, size_t& length)
{
    takeTheRoomOfATable();
    return SDMTextAttachment::awakeInRange(range, text, length);
}

// The writer looks for a table's carrier under this same key.
const String* SDMTableCarrier::kindAttributeName() const { return &SDMTableAttributeName(); }
