/*
 * Finds files in two steps that belong together. `qualifier` turns the search into a condition the
 * database can answer from its stored keys, and this condition may let through more files than are
 * wanted. `matching` then goes through the fetched files and keeps those whose "filename" holds
 * the pieces of the text in their order. A caller that leaves out the second step shows files that
 * hold the right pieces in the wrong places.
 */
#include "TessarineBundle/Contacts/Logic/ContactsFileSearch.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Null.h"
#include "TessarineBundle/Contacts/Logic/ContactsQualifiers.h"

#include <string>
#include <vector>

namespace {

// The text's parts between its "*", lower case.
std::vector<std::string> fileNamePieces(const String& text)
{
    std::vector<std::string> pieces;
    std::string piece;
    // Splitting byte by byte is sound in UTF-8, where the byte of "*" never occurs inside a longer
    // character. Empty pieces are dropped: "Re**port*" gives "re" and "port", and "*" alone gives
    // none.
    for (char c : text.lowercaseString()->utf8()) {
        if (c == '*') {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

} // namespace

Ref<OVQualifier> contactsLinkedFromQualifier(OVObject& source)
{
    // The database is asked, not the source's relationship: links saved by other forms since the
    // source was fetched count too.
    auto keys = MutableArray::array();
    OVEditingContext* context = source.editingContext();
    Ref<Object> sourceKey = source.primaryKey();
    // A source without a context or a primary key has no links to ask for; the key list then stays
    // empty, as it does for a source without links.
    Ref<Array> links = context && sourceKey
        ? context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*"TXRelation"_s,
              OVKeyValueQualifier::qualifierWithKey(*"backToTXObjectsourcesId"_s, Selector("isEqualTo:"), sourceKey), nullptr))
        : nullptr;
    // Links without a destination are passed over, and a destination linked twice enters the list
    // once.
    for (const Ref<Object>& link : links ? links->elements() : Array::Elements {})
        if (Ref<Object> key = nilForNull(link->valueForKey(*"backToTXObjectdestinationsId"_s)); key && !keys->containsObject(key.get()))
            keys->addObject(key.get());
    return OVInQualifier::qualifierWithKey(*"txobjectId"_s, keys);
}

// All conditions must hold together, and each criterion that is not set adds none. A text of only
// "*" and "." adds none either.
Ref<OVQualifier> ContactsFileSearch::qualifier() const
{
    auto conditions = MutableArray::array();
    if (ownerKey)
        conditions->addObject(OVKeyValueQualifier::qualifierWithKey(*"ownerId"_s, Selector("isEqualTo:"), Ref<Object>(ownerKey)).get());
    if (categoryKey)
        conditions->addObject(OVKeyValueQualifier::qualifierWithKey(*"categoryId"_s, Selector("isEqualTo:"), Ref<Object>(categoryKey)).get());
    if (onlyInFolders)
        conditions->addObject(OVKeyIsNotNullQualifier::qualifierWithKey(*"backToFileFolderfilesId"_s).get());
    if (linkedFrom)
        conditions->addObject(contactsLinkedFromQualifier(*linkedFrom).get());
    // A part without "." lies wholly in the name or wholly in the extension of a file that matches.
    Ref<Array> starParts = text ? text->componentsSeparatedByString(*"*"_s) : Array::array();
    for (const auto& each : starParts->elements()) {
        // Name and extension are stored apart, so "report.pdf" as a whole would be found in
        // neither. "rep*t.pdf" asks for "rep", "t" and "pdf", each in one of the two; their order
        // is left to `matching`.
        Ref<Array> parts = static_cast<String&>(*each).componentsSeparatedByString(*"."_s);
        for (const auto& token : parts->elements()) {
            auto& part = static_cast<String&>(*token);
            if (part.length() == 0)
                continue;
            conditions->addObject(OVOrQualifier::qualifierWithQualifierArray(*Array::withObjects(
                {contactsLikeQualifier(*"name"_s, "*%@*", part), contactsLikeQualifier(*"extension"_s, "*%@*", part)})).get());
        }
    }
    return conditions->count() > 0 ? OVAndQualifier::qualifierWithQualifierArray(*conditions) : nullptr;
}

Ref<Array> ContactsFileSearch::matching(const Array& files) const
{
    const auto pieces = text ? fileNamePieces(*text) : std::vector<std::string> {};
    auto found = MutableArray::array();
    for (const auto& each : files.elements()) {
        auto* file = as<OVObject>(each.get());
        auto name = file ? as<String>(nilForNull(file->valueForKey(*"filename"_s))) : nullptr;
        // An entry that is no OVObject or has no text as its "filename" is left out, even when
        // there is no text to look for.
        if (!name)
            continue;
        const std::string lower = name->lowercaseString()->utf8();
        size_t at = 0;
        bool matches = true;
        for (const auto& piece : pieces) {
            // Each piece is looked for behind the end of the one before, so pieces neither overlap
            // nor change places: "ab*bc" finds "ab-bc.txt" but not "abc.txt", where after "ab"
            // only "c.txt" is left.
            at = lower.find(piece, at);
            if (at == std::string::npos) {
                matches = false;
                break;
            }
            at += piece.size();
        }
        if (matches)
            found->addObject(file);
    }
    return found;
}
