#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Range.h"

#include <string>
#include <vector>

class Array;
class AttributedString;
class Dictionary;
class MutableArray;
class MutableAttributedString;
class OVEditingContext;
class OVGlobalID;
class OVObject;
class SDMCountCenter;
class SDMHTMLGenerator;
class SDMLaTeXGenerator;
class SDMTextStorage;
class String;

// What removing deleted text asks of the form layer: the window showing a record closes. Nothing
// unless overridden.
class SDMViewerCloser {
public:
    virtual ~SDMViewerCloser() = default;
    virtual void closeViewerForObject(OVObject& record) {}
};

// What a document text view does when a person ends a link whose source they marked in it: the
// marked text with a link to the address, or to the record of the identity.
class SDMLinkCreationView {
public:
    virtual ~SDMLinkCreationView() = default;
    virtual void completeLinkCreationWithURL(const String& url) = 0;
    virtual void completeLinkCreationForTargetWithObjectID(OVGlobalID& objectID) = 0;
};

// The section class: operations on the section records of a document (`SDM_Section`, the root
// `SDM_Document`) and the document file, a section tree as XML text. Class operations only.
class SDMSection {
public:
    // The root of the section's tree (nil for nil), following the parents.
    static OVObject* rootSectionForSection(OVObject* section);
    // The number of ancestors: 0 for a root.
    static int levelForSection(OVObject& section);
    // Whether `subSection` is the section itself or lies below it.
    static bool sectionHasSubSection(OVObject& section, OVObject& subSection);
    // The section that takes over a removed section's content: its preceding sibling, else its
    // parent (nil for a root).
    static OVObject* targetSectionForDismantlingSection(OVObject& section);
    // The records of the owner's to-many key by ascending `sortIndex`, equal ones by ascending
    // `txobjectId` (a missing number counts as 0).
    static std::vector<OVObject*> sortedMembers(OVObject& owner, const String& key);
    static std::vector<OVObject*> sortedSubsections(OVObject& section);
    static long long sortIndexOf(OVObject& record);
    // Sets the record's `sortIndex` unless it holds that number already.
    static void setSortIndex(OVObject& record, long long sortIndex);
    // Numbers the sub-sections 0, 1, 2, ... in that order.
    static void updateSortIndexesForSubsectionsOfSection(OVObject& section);
    static std::vector<OVObject*> subsectionsWithSortIndexGreaterThanOrEqualTo(long long sortIndex, OVObject& section);
    static void incrementSortIndexOfSubsectionsWithSortIndexGreaterThanOrEqualTo(long long sortIndex, OVObject& section);
    // The document's count centre, made on first request and kept for the process; nil for a root
    // without global identity. The root is read on the thread that owns it.
    static Ref<SDMCountCenter> countCenterForDocument(OVObject& root);
    // The same by the root's global identity (its string representation), on any thread.
    static Ref<SDMCountCenter> countCenterForDocumentIdentity(const String& identity);
    // Identifier name (or single character of a range such as "a-e") to `SDM_IdentifierClass`
    // record, from the section's `identifiers`; the standard classes under their own names.
    static Ref<Dictionary> buildIdentifierDicForSection(OVObject& section);

    // Document text: every character carries its section, title lines their level.
    static Ref<Dictionary> attributesForText();
    static Ref<Dictionary> attributesForTitleAtLevel(unsigned level);
    // The text of the section and all its sub-sections, the section's title (when asked for) at
    // `level`, each sub-section's one level deeper; styled.
    static Ref<MutableAttributedString> attributedStringForLevel(unsigned level, bool includeTitle, OVObject& section, Dictionary* identifierDic);
    // Stored body text as document text of the section (none for nil).
    static Ref<MutableAttributedString> attributedStringFromXMLRepresentation(const String* stored, OVObject* section, Dictionary* identifierDic,
        bool createTextObjectCopies = false);
    // Writes the titles and bodies of the section runs starting in the range back into the records.
    static void encodeAttributedString(const AttributedString& text, Range range);
    // The stored body text of the range; titles as "<title>...</title>" with keepTitles, else as
    // ordinary text.
    static Ref<String> xmlForAttributedString(const AttributedString& text, Range range, bool keepTitles);
    // Before the range's characters are replaced: dissolves the sections whose titles it covers,
    // takes its links and attachments' records out of their sections and closes the viewers of
    // those records. Answers the sections that took content over.
    static std::vector<OVObject*> removeDatabaseObjectsInAttributedString(SDMTextStorage& storage, Range range, SDMViewerCloser* viewerCloser = nullptr);
    // The first run of the section ({0, 0} when none).
    static Range rangeOfSection(OVObject* section, const AttributedString& text);
    // With sub-sections: to the end of the last sub-section's range; the whole text for a section
    // without text of its own that is the parent of the first character's section.
    static Range rangeOfSection(OVObject* section, bool includingSubsections, const AttributedString& text);

    // The document file: the section element of the tree, with the records of `exported` written
    // as references and every record written added to it. Texts are written unescaped.
    static Ref<String> xmlForSection(OVObject& section, MutableArray& exported);
    // One text object's element; empty text for an entity without element name.
    static Ref<String> xmlForDatabaseObject(OVObject& textObject, MutableArray& exported);
    // The new root section read into the context; nil when the text does not start with a section
    // element, nests deeper than 256 sections or cannot be read, and then nothing stays inserted.
    static Ref<OVObject> sectionForFileXMLRepresentation(const String& text, OVEditingContext& context);
    // The document file of the section; nil with a message when a title, body or value would
    // not read back whole.
    static Ref<String> documentFileText(OVObject& section, std::string& message);
    // Writes the section's document file to the path as UTF-8 in one atomic write. NO with a
    // message when a title, body or value would not read back whole (the old file stays) or the
    // write failed.
    static bool writeDocumentFile(OVObject& section, const String& path, std::string& message);

    // The exports: the tree's text at level 0 without the section's own title, as LaTeX and as
    // HTML. The HTML has the style text of `GenerateHTMLDefaultStyle` in front when no frame
    // (`GenerateHTMLDefaultFrame`) is set.
    static Ref<String> latexRepresentationWithLaTeXGenerator(SDMLaTeXGenerator& generator, OVObject& section, Dictionary* identifierDic);
    static Ref<String> htmlRepresentationWithHTMLGenerator(SDMHTMLGenerator& generator, OVObject& section, Dictionary* identifierDic);

    // The LaTeX sectioning command of level 0, which the LaTeX export sets ("section" until then).
    static void setHighestSectionTag(const String& tag);
    static Ref<String> highestSectionTag();

    // The text view in which a person marked a link's source (an object adopting
    // SDMLinkCreationView; not retained). The link is made there when the person chooses the target.
    static void setMarkedTextView(Object* view);
    // Clears the marked view only when it is this one.
    static void unsetMarkedTextView(Object* view);
    static void createLinkWithURL(const String& url);
    static void createLinkForTargetWithObjectID(OVGlobalID& objectID);

    SDMSection() = delete;
};
