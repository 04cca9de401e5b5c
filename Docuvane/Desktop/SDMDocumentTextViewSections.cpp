// The document text view's section commands: a line made the title of a new section, and the
// section of a title moved one level up or down. Records (parents, sort indexes, text objects,
// links) and the text's section and title attributes change together, in one editing bracket.
#include "Docuvane/Desktop/SDMDocumentTextView.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMCharacterAttributes.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMDocumentStyling.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/Panels/GetObjectNameController.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Window.h"

namespace {

// Null comes back both for a null section and for one without a parent. The commands below rely on
// this: a section with no parent counts as a root, which cannot be moved.
OVObject* parentOfSection(OVObject* section)
{
    return section ? as<OVObject>(nilForNull(section->valueForKey(*"backTo_Section_subsections"_s)).get()) : nullptr;
}

long long sortIndexOf(OVObject& section) { return section.integerForKey(*"sortIndex"_s); }

void setSortIndex(OVObject& section, long long sortIndex)
{
    section.takeValueForKey(Number::numberWithLongLong(sortIndex).get(), "sortIndex"_s.get());
}

// Moves the records from the section that holds the last of them to the new owner (both sides,
// nothing deleted).
void moveRecords(const std::vector<OVObject*>& records, const char* ownerKey, const char* relationshipKey, OVObject& newOwner)
{
    // An empty list has no last record to ask for its owner, so it must leave here.
    if (records.empty())
        return;
    // The owner is read once, before the loop, while the last record still points at the section
    // it came from.
    Ref<OVObject> owner(as<OVObject>(nilForNull(records.back()->valueForKey(*String::withUTF8(ownerKey))).get()));
    const Ref<String> key = String::withUTF8(relationshipKey);
    for (OVObject* record : records) {
        // Between the removal and the addition neither section holds the record, so this reference
        // keeps it alive.
        Ref<OVObject> keep(record);
        if (owner)
            owner->removeObjectFromBothSidesOfRelationshipWithKey(record, *key, true);
        newOwner.addObjectToBothSidesOfRelationshipWithKey(record, *key);
    }
}

// Changes only the parent link. The section's sort index is still the one it had under the old
// parent, so callers set or renumber it afterwards.
void moveSection(OVObject& section, OVObject& from, OVObject& to)
{
    Ref<OVObject> keep(&section);
    from.removeObjectFromBothSidesOfRelationshipWithKey(&section, *"subsections"_s, true);
    to.addObjectToBothSidesOfRelationshipWithKey(&section, *"subsections"_s);
}

// The fonts are corrected in a separate attributes object built from the text, and nothing reaches
// the text until applyTo writes them back.
void restyleFonts(MutableAttributedString& text, Range range)
{
    SDMCharacterAttributes attributes(text);
    fixFontAttributesInRange(attributes, range);
    attributes.applyTo(text);
}

// Writes only the level shown by the text. It does not look at the records, so the caller has to
// pass a level that fits the section's new parent.
void setTitleLevel(MutableAttributedString& text, int level, Range titleLine)
{
    text.addAttribute(SDMSectionTitleAttributeName(), Number::numberWithInt(level).get(), titleLine);
}

// The section whose title holds the index, to be moved a level up or down.
struct TitledSection {
    int level = 0;
    Range titleLine;
    // The stretch of text around the index that belongs to the section, title and body together.
    // The titleLine range covers the title only.
    Range run;
    Ref<OVObject> section;
    // Null for a root section. Both references keep the records alive while a command takes them
    // out of their relationships.
    Ref<OVObject> parent;
};

// Nothing when the index is in no title (logged with the mark when one is given).
std::optional<TitledSection> titledSectionAtIndex(const AttributedString& text, size_t index, const char* mark)
{
    TitledSection found;
    // The call also fills titleLine, which is meaningful only when a level came back.
    std::optional<int> level = sectionLevelAtIndex(text, index, found.titleLine);
    if (!level) {
        if (mark)
            SRLog("%@", String::withUTF8(mark).get());
        return std::nullopt;
    }
    found.level = *level;
    found.section = sectionAtIndexLongestEffectiveRange(text, index, found.run);
    found.parent = parentOfSection(found.section.get());
    return found;
}

// The titled section at the caret that an up or down command moves: a beep without a title there;
// nothing, silently, for a root section or where the view refuses the change.
std::optional<TitledSection> sectionToMove(SDMDocumentTextView& view, const char* mark)
{
    const size_t location = view.selectedRange().location;
    std::optional<TitledSection> titled = titledSectionAtIndex(view.textStorage(), location, mark);
    if (!titled) {
        Application::beep();
        return std::nullopt;
    }
    // The view is asked about an empty range because a move up or down changes attributes and
    // records but no characters.
    if (!titled->parent || !view.shouldChangeTextInRange(Range {location, 0}, nullptr))
        return std::nullopt;
    return titled;
}

} // namespace

// Splits the section at the caret. The new one takes the text from the caret's line to the end of
// the surrounding section's run, with the text objects and links in it. With a run of 0 to 100 and
// the line starting at 40, it gets the range of location 40 and length 60, and the old section
// keeps 0 to 40.
void SDMDocumentTextView::createSection(Object*)
{
    const size_t location = selectedRange().location;
    TextStorage& text = textStorage();
    OVObject* root = section();
    // The length is tested first because an empty text has no character whose title could be
    // looked up. A line that is already a title cannot start another section.
    if (!root || !changeAllowed(Range {location, 0}) || (text.length() > 0 && sectionTitleAtIndex(text, location)))
        return;
    Range line = SDMDocumentTextView::lineRangeAtIndex(text.string()->characters(), location);
    text.beginEditing();
    // A length of 0 or 1 means a line with no text of its own, at most its line break, so a title
    // has to be asked for. A longer line becomes the title as it stands.
    if (line.length <= 1) {
        Ref<String> title = SRErrorManager::messageForErrorIdent(*"SDM_1"_s, *"TessarineBundle"_s);
        auto* answer = as<String>(GetObjectNameController::controller().runWithTitle(title.get()).get());
        // Editing was already begun above, so leaving without a title has to close the bracket
        // too.
        if (!answer || answer->length() == 0) {
            text.endEditing();
            return;
        }
        // At length 0 there is no line break to end the title, so one is added. At length 1 the
        // existing break ends it.
        Ref<String> inserted = line.length == 0 ? answer->stringByAppendingString(*"\n"_s) : Ref<String>(answer);
        // The title takes over the attributes of the character where it goes in. On a last, empty
        // line that position is past the end: in a text of 12 characters, location 12 is lowered
        // to 11. An empty text has no character to copy from and uses the typing attributes.
        Ref<Dictionary> attributes = text.length() > 0 ? Ref<Dictionary>(text.attributesAtIndex(std::min(line.location, text.length() - 1), nullptr)) : typingAttributes();
        text.replaceCharactersInRange(Range {line.location, 0}, *make<AttributedString>(inserted, attributes.get()));
        // The line is measured again because it now contains the inserted title. All ranges below
        // are taken from this new state of the text.
        line = SDMDocumentTextView::lineRangeAtIndex(text.string()->characters(), line.location);
    }
    Range siblingRun;
    Ref<OVObject> found(sectionAtIndexLongestEffectiveRange(text, line.location, siblingRun));
    OVObject* parent = parentOfSection(found.get());
    // Text found in a section without a parent gives no sibling, and the new section then goes
    // directly under the root.
    Ref<OVObject> sibling = parent ? found : nullptr;
    const size_t start = found ? siblingRun.location : line.location;
    const size_t end = found ? siblingRun.end() : text.length();
    const Range newText {line.location, end - line.location};
    // Collected before any record or attribute changes, while the text still shows what belongs to
    // the part being split off.
    const std::vector<OVObject*> textObjects = textObjectsInRange(text, newText);
    const std::vector<OVObject*> links = linksInRange(text, newText);

    OVEditingContext* context = root->editingContext();
    auto newSection = context->createObjectForEntity(context->entityNamed(*"SDM_Section"_s, false).get());
    if (!newSection || !context->insertObject(*newSection)) {
        text.endEditing();
        return;
    }
    OVObject& owner = parent ? *parent : *root;
    owner.addObjectToBothSidesOfRelationshipWithKey(newSection.get(), *"subsections"_s);
    // Without a sibling, -1 lies below any index counted from zero, so the new section comes ahead
    // of such subsections. The value is provisional, as the owner's subsections are renumbered
    // below.
    setSortIndex(*newSection, sibling ? sortIndexOf(*sibling) : -1);
    moveRecords(textObjects, "backTo_Section_textObjects", "textObjects", *newSection);
    moveRecords(links, "backTo_Section_links", "links", *newSection);
    SDMSection::updateSortIndexesForSubsectionsOfSection(owner);

    text.addAttribute(SDMSectionAttributeName(), newSection.get(), newText);
    // The level is asked for only now, when the section already hangs under its owner.
    setTitleLevel(text, SDMSection::levelForSection(*newSection), line);
    restyleFonts(text, newText);
    // Encodes the whole former run, not just the new part, since the old section has lost its tail
    // as well.
    SDMSection::encodeAttributedString(text, Range {start, end - start});
    text.endEditing();
    // The caret goes to the start of the line after the title, ready for the body.
    setSelectedRange(Range {line.end(), 0});
    if (Window* shown = window())
        shown->makeFirstResponder(this);
}

// Places the section behind the nearest earlier one of a higher rank. With titles A (1), B (2), C
// (3), D (2) and E (2), raising D passes over C and B and stops at A. D goes under A's parent
// right after A, and E, which followed D under A, becomes D's subsection, so the order of the text
// stays as it was.
void SDMDocumentTextView::upSection(Object*)
{
    std::optional<TitledSection> titled = sectionToMove(*this, nullptr);
    if (!titled)
        return;
    TextStorage& text = textStorage();
    const Range run = titled->run;
    const Ref<OVObject> moved = titled->section;
    const Ref<OVObject> formerParent = titled->parent;
    Range ignored;
    const std::optional<int> ownLevel = sectionLevelAtIndex(text, run.location, ignored);
    OVObject* newParent = nullptr;
    OVObject* before = nullptr;
    // Walks back run by run: index - 1 is the last character of the run before, and index then
    // jumps to that run's start, so the loop ends at 0 at the latest. A run that has no title
    // level at its start stops the search too.
    for (size_t index = run.location; index > 0;) {
        Range beforeRun;
        before = sectionAtIndexLongestEffectiveRange(text, index - 1, beforeRun);
        const std::optional<int> beforeLevel = sectionLevelAtIndex(text, beforeRun.location, ignored);
        if (beforeLevel && ownLevel && *beforeLevel >= *ownLevel) {
            index = beforeRun.location;
            continue;
        }
        newParent = parentOfSection(before);
        break;
    }
    // Reached when the text begins before a suitable section is found, or when that section is
    // itself a root. Nothing has been changed yet.
    if (!newParent || !before) {
        Application::beep();
        return;
    }
    Ref<OVObject> target(newParent);
    text.beginEditing();
    // These siblings are picked while the moved section still has its old sort index, which the
    // steps below replace.
    const std::vector<OVObject*> followers = SDMSection::subsectionsWithSortIndexGreaterThanOrEqualTo(sortIndexOf(*moved) + 1, *formerParent);
    const long long sortIndex = sortIndexOf(*before) + 1;
    // Opens a gap for the section. If the one before has index 2, those from 3 up are raised by
    // one and the moved section takes 3.
    SDMSection::incrementSortIndexOfSubsectionsWithSortIndexGreaterThanOrEqualTo(sortIndex, *target);
    moveSection(*moved, *formerParent, *target);
    // The followers stand after the moved title in the text, so they go under it. Their title
    // level can stay: a sibling at level 3 is still at 3 below a title raised from 3 to 2.
    for (OVObject* follower : followers)
        moveSection(*follower, *formerParent, *moved);
    setSortIndex(*moved, sortIndex);
    // All three lists changed: the former parent lost sections, the target gained one and the
    // moved section took over the followers.
    SDMSection::updateSortIndexesForSubsectionsOfSection(*formerParent);
    SDMSection::updateSortIndexesForSubsectionsOfSection(*target);
    SDMSection::updateSortIndexesForSubsectionsOfSection(*moved);
    setTitleLevel(text, titled->level - 1, titled->titleLine);
    restyleFonts(text, run);
    text.endEditing();
}

// Makes the section a subsection of the sibling before it. With A (2), its subsection B (3) and
// then C (2), lowering C finds B just before it, climbs from B to A and puts C under A. If B has
// sort index 0, C gets 1.
void SDMDocumentTextView::downSection(Object*)
{
    std::optional<TitledSection> titled = sectionToMove(*this, "c");
    if (!titled)
        return;
    TextStorage& text = textStorage();
    const Range run = titled->run;
    const Ref<OVObject> moved = titled->section;
    const Ref<OVObject> formerParent = titled->parent;
    // Looks at the character just before the run. A section at the very start of the text has
    // nothing to go under.
    OVObject* preceding = run.location > 0 ? sectionAtIndex(text, run.location - 1) : nullptr;
    if (!preceding) {
        SRLog("b");
        Application::beep();
        return;
    }
    OVObject* newParent = preceding;
    // Climbs until it reaches a section with the same parent as the moved one. For a first
    // subsection the text before belongs to the parent itself, so the climb runs out at the root
    // and ends with null.
    while (newParent && parentOfSection(newParent) != formerParent.get())
        newParent = parentOfSection(newParent);
    if (!newParent) {
        SRLog("a");
        Application::beep();
        return;
    }
    Ref<OVObject> target(newParent);
    text.beginEditing();
    moveSection(*moved, *formerParent, *target);
    if (target.get() == preceding) {
        // The text just before is the target's own, so no subsection's text lies between the two,
        // and the moved section goes first.
        setSortIndex(*moved, -1);
    } else {
        const long long after = sortIndexOf(*preceding) + 1;
        SDMSection::incrementSortIndexOfSubsectionsWithSortIndexGreaterThanOrEqualTo(after, *target);
        setSortIndex(*moved, after);
    }
    SDMSection::updateSortIndexesForSubsectionsOfSection(*formerParent);
    SDMSection::updateSortIndexesForSubsectionsOfSection(*target);
    setTitleLevel(text, titled->level + 1, titled->titleLine);
    restyleFonts(text, run);
    text.endEditing();
}
