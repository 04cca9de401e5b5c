// The records of deleted document text: titles dissolve their sections, links and attachments
// leave their sections.

#include "Docuvane/Documents/SDMSection.h"

#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMTextAttachment.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Entavo/Objects/OVObject.h"

// Returns what the title removal reports; links and attachments are then detached from their
// sections without adding to that result.
std::vector<OVObject*> SDMSection::removeDatabaseObjectsInAttributedString(SDMTextStorage& storage, Range range, SDMViewerCloser* viewerCloser)
{
    std::vector<OVObject*> targets = storage.removeSectionTitlesInRange(range);
    const size_t start = std::min(range.location, storage.length());
    // Clamped to the text as it stands after the titles are handled: with length 10, a range of 5
    // from 8 becomes 2 from 8, and a start of 12 becomes an empty range at 10.
    const Range clipped {start, std::min(range.end(), storage.length()) - start};
    // A link whose text starts before the range keeps its record.
    for (size_t index = clipped.location; index < clipped.end();) {
        Range run;
        auto* link = as<OVObject>(attributeAtIndexLongestEffectiveRange(storage, SDMLinkAttributeName(), index, run));
        index = run.end();
        // The run can reach back before the index: if the range starts at 10, a link over 7 to 14
        // reports 7 and is passed over.
        OVObject* section = link && run.location >= clipped.location ? sectionAtIndex(storage, run.location) : nullptr;
        if (section)
            section->removeObjectFromBothSidesOfRelationshipWithKey(Ref<OVObject>(link).get(), *"links"_s);
    }
    for (size_t index = clipped.location; index < clipped.end(); ++index) {
        if (storage.string()->characters()[index] != SDMAttachmentCharacter)
            continue;
        SDMTextAttachment* attachment = textAttachementAtIndex(storage, index);
        // The Ref keeps the record alive while its viewer closes and the section lets go of it.
        const Ref<OVObject> record = attachment ? attachment->textObject() : nullptr;
        if (!record)
            continue;
        if (viewerCloser)
            viewerCloser->closeViewerForObject(*record);
        if (OVObject* section = sectionAtIndex(storage, index))
            section->removeObjectFromBothSidesOfRelationshipWithKey(record.get(), *"textObjects"_s);
    }
    return targets;
}
