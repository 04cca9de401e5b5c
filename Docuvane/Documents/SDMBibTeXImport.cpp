// BibTeX files read into bibliography entries.
#include "Docuvane/Documents/SDMBibTeXImport.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Docuvane/Documents/SDMBibliography.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <set>
#include <tuple>

namespace {

// Changes only A to Z and keeps the length, so a position found in the lowered text is valid in
// the original too; entriesInText relies on this.
std::u16string lowercaseASCII(std::u16string text)
{
    for (char16_t& each : text)
        if (each >= u'A' && each <= u'Z')
            each = char16_t(each - u'A' + u'a');
    return text;
}

// The text to remove must not be empty: an empty one is found at every position and the loop would
// not end.
std::u16string without(std::u16string text, const std::u16string& removed)
{
    for (size_t at = text.find(removed); at != std::u16string::npos; at = text.find(removed, at))
        text.erase(at, removed.size());
    return text;
}

// The second argument is a set of single characters, not a word.
std::u16string withoutAny(const std::u16string& text, const std::u16string& characters)
{
    std::u16string kept;
    for (char16_t each : text)
        if (characters.find(each) == std::u16string::npos)
            kept += each;
    return kept;
}

std::u16string plainValue(const std::u16string& value)
{
    Ref<String> plain = stringFromLatexRepresentation(*String::withCharacters(without(value, u"\\url")));
    return withoutAny(plain ? plain->characters() : value, u"{}\\");
}

// The fields of an entry's body; reading stops at the first malformed field.
Ref<MutableDictionary> fieldsOfBody(const std::u16string& body)
{
    auto fields = MutableDictionary::dictionary();
    // Only this exact spelling, with one space on each side of the sign, starts a value.
    const std::u16string assignment = u" = {";
    for (size_t from = 0;;) {
        const size_t equals = body.find(assignment, from);
        if (equals == std::u16string::npos)
            break;
        const size_t valueStart = equals + assignment.size();
        const std::optional<size_t> valueEnd = SDMBibTeXImport::closingBrace(body, valueStart);
        if (!valueEnd) {
            SRLog("Missing closing bracket a ! :-(");
            break;
        }
        // The name lies between the nearest comma on the left and the assignment. In "k1, Author =
        // {Ann}" the comma is at 2 and the assignment at 10, so the seven characters from 3 give
        // "author". The test for 0 keeps equals - 1 from wrapping around.
        const size_t comma = equals == 0 ? std::u16string::npos : body.rfind(u',', equals - 1);
        if (comma == std::u16string::npos) {
            SRLog("Missing left comma! :-(");
            break;
        }
        const std::u16string name = lowercaseASCII(withoutAny(body.substr(comma + 1, equals - comma - 1), u" \n\r\t"));
        fields->setObjectForKey(String::withCharacters(plainValue(body.substr(valueStart, *valueEnd - valueStart))).get(), *String::withCharacters(name));
        // Goes on behind the closing brace, so an assignment nested inside a value is not read as
        // a field.
        from = *valueEnd + 1;
    }
    return fields;
}

// A missing value and a stored null both give the empty text. Other objects give their
// description, so a year stored as a number can match one read as text.
std::string importedText(Object* value)
{
    value = nilForNull(value);
    auto* text = as<String>(value);
    return text ? text->utf8() : value ? value->description()->utf8() : std::string();
}

using Identity = std::tuple<std::string, std::string, std::string>;

// Two entries are the same when author, year and title agree exactly, including upper and lower
// case.
Identity identityOf(Object* author, Object* year, Object* title) { return {importedText(author), importedText(year), importedText(title)}; }

} // namespace

// Expects the position just behind an opening brace, hence the depth of 1 at the start. In
// "a{b}c}" from 0 the depth goes to 2, back to 1 and reaches 0 at position 5. A brace after a
// backslash counts like any other.
std::optional<size_t> SDMBibTeXImport::closingBrace(const std::u16string& text, size_t from)
{
    if (from >= text.size())
        return std::nullopt;
    int depth = 1;
    for (size_t at = text.find_first_of(u"{}", from); at != std::u16string::npos; at = text.find_first_of(u"{}", at + 1)) {
        depth += text[at] == u'{' ? 1 : -1;
        if (depth == 0)
            return at;
    }
    return std::nullopt;
}

Ref<String> SDMBibTeXImport::textOfFile(const Data& contents)
{
    if (contents.length() > LargestFile) {
        SRLog("The BibTeX file has %lu bytes, more than the %lu read", static_cast<unsigned long>(contents.length()), static_cast<unsigned long>(LargestFile));
        return nullptr;
    }
    const std::string_view bytes = contents.view();
    // The first two bytes of UTF-16 text in either byte order; with them UTF-8 is not tried.
    const bool byteOrderMark = bytes.size() >= 2 && ((bytes[0] == '\xff' && bytes[1] == '\xfe') || (bytes[0] == '\xfe' && bytes[1] == '\xff'));
    if (!byteOrderMark)
        if (Ref<String> text = String::withData(contents, StringEncoding::UTF8))
            return text;
    if (byteOrderMark)
        if (Ref<String> text = String::withData(contents, StringEncoding::UTF16))
            return text;
    // Has to come after UTF-8: Mac OS Roman gives every byte a character, so tried earlier it
    // would take UTF-8 text and garble its accents.
    if (Ref<String> text = String::withData(contents, StringEncoding::MacOSRoman))
        return text;
    return String::withData(contents, StringEncoding::ASCII);
}

// The result is grouped by type in the order of inputTypes, not in the order of the file. The
// position in that list becomes the entry's inputType, which importEntries stores, so reordering
// the list changes what stored numbers mean.
std::vector<SDMBibTeXImport::Entry> SDMBibTeXImport::entriesInText(const String& text)
{
    const std::u16string& characters = text.characters();
    const std::u16string lowered = lowercaseASCII(characters);
    std::vector<Entry> entries;
    Ref<Array> types = SDMBibliography::inputTypes();
    for (size_t type = 0; type < types->count(); ++type) {
        // The brace is part of the search, so "@book{" does not match "@booklet{".
        const std::u16string opening = u"@" + lowercaseASCII(as<String>(types->objectAtIndex(type))->characters()) + u"{";
        for (size_t at = lowered.find(opening); at != std::u16string::npos;) {
            const size_t bodyStart = at + opening.size();
            const std::optional<size_t> bodyEnd = closingBrace(characters, bodyStart);
            if (!bodyEnd) {
                SRLog("Missing closing bracket b ! :-(");
                // Ends the search for this type only; the remaining types are still looked for.
                break;
            }
            entries.push_back({static_cast<int>(type), fieldsOfBody(characters.substr(bodyStart, *bodyEnd - bodyStart))});
            at = lowered.find(opening, *bodyEnd + 1);
        }
    }
    return entries;
}

// Returns how many records were inserted, and 0 for an unknown entity. It does not save the
// context; that is left to the caller.
size_t SDMBibTeXImport::importEntries(const std::vector<Entry>& entries, OVEditingContext& context, const String& entityName, MutableArray* inserted)
{
    Ref<OVEntity> entity = context.entityNamed(entityName, false);
    if (!entity)
        return 0;
    std::set<Identity> known;
    Ref<Array> stored = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&entityName, nullptr, nullptr));
    for (const Ref<Object>& each : stored ? stored->elements() : Array::Elements {})
        if (auto* entry = as<OVObject>(each.get()))
            known.insert(identityOf(entry->valueForKey(*"author"_s).get(), entry->valueForKey(*"year"_s).get(), entry->valueForKey(*"title"_s).get()));
    size_t count = 0;
    for (const Entry& each : entries) {
        // The set holds the stored entries and grows with each imported one, so a repeat within
        // the same file is skipped too. Entries lacking author, year and title all share one
        // identity, and only the first gets in.
        if (!known.insert(identityOf(each.fields->objectForKey("author"), each.fields->objectForKey("year"), each.fields->objectForKey("title"))).second)
            continue;
        Ref<OVObject> record = context.createObjectForEntity(entity.get());
        if (!record || !context.insertObject(*record))
            continue;
        // Values are set only once the context has accepted the record.
        record->takeValueForKey(Number::numberWithInt(each.inputType).get(), *"inputType"_s);
        SDMBibliography::setDictionaryForBibliography(*each.fields, *record);
        if (inserted)
            inserted->addObject(record.get());
        ++count;
    }
    return count;
}
