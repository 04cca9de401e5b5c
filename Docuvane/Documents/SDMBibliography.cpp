/*
 * Turns a bibliography entry's stored attributes into a list of editable field records and back,
 * and into BibTeX text. One static table of entry types drives this: `inputType` picks a row, and
 * the row's field names tell which fields are still missing. Reading splits `fieldString` into
 * pieces and then fills up from the row. Both ways of writing go through FieldWriter, which builds
 * `fieldString` anew from the fields it is given. The BibTeX text is made from the records, so it
 * follows the same reading rules.
 */
#include "Docuvane/Documents/SDMBibliography.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct EntryType {
    const char* denotation;
    std::vector<const char*> mandatory;
    std::vector<const char*> optional;
};

// Built on the first call and kept from then on, so pointers to its rows stay valid. A row's
// position is what entries store as `inputType` (0 is article, 8 is misc): a new type belongs at
// the end, since a row put in earlier or moved would give stored entries another type.
const std::vector<EntryType>& entryTypes()
{
    static const std::vector<EntryType> types {
        {"article", {"author", "title", "journal", "year"}, {"volume", "number", "pages", "month", "note"}},
        {"book", {"author", "title", "publisher", "year"}, {"editor", "volume", "number", "series", "address", "edition", "month", "note"}},
        {"booklet", {"title"}, {"author", "howpublished", "address", "month", "year", "note"}},
        {"inbook", {"author", "title", "chapter", "publisher", "type", "year"},
            {"editor", "pages", "volume", "number", "series", "address", "edition", "month", "note"}},
        {"incollection", {"author", "title", "booktitle", "publisher", "year"},
            {"editor", "volume", "number", "type", "series", "edition", "chapter", "pages", "address", "month", "note"}},
        {"inproceedings", {"author", "title", "booktitle", "year"},
            {"editor", "volume", "number", "organization", "series", "pages", "publisher", "address", "month", "note"}},
        {"manual", {"title"}, {"author", "organization", "address", "edition", "month", "year", "note"}},
        {"masterthesis", {"author", "title", "school", "year"}, {"address", "month", "note", "type"}},
        {"misc", {}, {"author", "title", "howpublished", "month", "year", "note"}},
        {"phdthesis", {"author", "title", "school", "year"}, {"address", "month", "note", "type"}},
        {"proceedings", {"title", "year"}, {"editor", "publisher", "volume", "number", "organization", "series", "address", "month", "note"}},
        {"techreport", {"author", "title", "institution", "year"}, {"type", "number", "address", "month", "note"}},
        {"unpublished", {"author", "title", "note"}, {"month", "year"}},
    };
    return types;
}

// Both separators belong to the stored format: volume 12 and pages 3-9 are kept as
// `volume!=!12!#!pages!=!3-9`. After a change here, text stored before would no longer split.
constexpr std::string_view KeySeparator = "!=!";
constexpr std::string_view PieceSeparator = "!#!";

// The sign is tested before the cast, which would turn a negative index into a huge size_t.
const EntryType* entryTypeAt(int index) { return index >= 0 && static_cast<size_t>(index) < entryTypes().size() ? &entryTypes()[index] : nullptr; }

Ref<Array> fieldNames(const std::vector<const char*>& names)
{
    Array::Elements elements;
    for (const char* name : names)
        elements.push_back(String::withUTF8(name));
    return Array::withElements(std::move(elements));
}

// Compares exactly, so a key such as `Author` counts as an ordinary field and goes into
// `fieldString`.
bool isStaticField(std::string_view key) { return key == "author" || key == "title" || key == "year"; }

// Nil and a null object both give the empty string, which the callers take as "no value"; an
// object that is not a String gives its description.
std::string textValue(Object* value)
{
    value = nilForNull(value);
    if (!value)
        return {};
    auto* text = as<String>(value);
    return text ? text->utf8() : value->description()->utf8();
}

Ref<MutableDictionary> fieldRecord(const std::string& key, const std::string* value)
{
    auto record = MutableDictionary::dictionary();
    record->setObjectForKey(String::withUTF8(key).get(), *"key"_s);
    if (value)
        record->setObjectForKey(String::withUTF8(*value).get(), *"value"_s);
    return record;
}

// Gives one piece more than there are separators: `a!#!b` has the separator at 1, so `a` is taken,
// the search goes on at 4 and `b` is the rest. Empty text therefore yields one empty piece, not
// none.
std::vector<std::string> splitAt(const std::string& text, std::string_view separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t found = text.find(separator); found != std::string::npos; found = text.find(separator, start)) {
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// Writes the fields: author, title and year into their attributes, every other one as a piece of
// `fieldString`. A separator inside a key or value would split its neighbours when read back.
class FieldWriter {
public:
    explicit FieldWriter(OVObject& entry)
        : entry_(entry)
    {
    }
    // Author, title and year reach the entry at once, the other fields only with `finish`, which
    // has to follow the last `add`.
    void add(const std::string& key, const std::string& value)
    {
        // This test comes before the choice of where the field goes, so author, title and year are
        // refused for a separator too.
        for (std::string_view separator : {KeySeparator, PieceSeparator}) {
            if (key.find(separator) != std::string::npos || value.find(separator) != std::string::npos) {
                SRLog("The bibliography field %@ holds the separator %@ and is not stored", String::withUTF8(key).get(),
                    String::withUTF8(separator).get());
                return;
            }
        }
        if (isStaticField(key)) {
            entry_.takeValueForKey(String::withUTF8(value).get(), String::withUTF8(key).get());
            return;
        }
        // The separator goes in front of each piece but the first, so no empty piece arises at
        // either end.
        fieldString_ += (fieldString_.empty() ? "" : std::string(PieceSeparator)) + key + std::string(KeySeparator) + value;
    }
    // Replaces the whole attribute, with an empty string when no piece was added: packed fields
    // that were not added again are gone.
    void finish() { entry_.takeValueForKey(String::withUTF8(fieldString_).get(), "fieldString"_s.get()); }

private:
    OVObject& entry_;
    std::string fieldString_;
};

} // namespace

Ref<Array> SDMBibliography::inputTypes()
{
    std::vector<const char*> denotations;
    for (const EntryType& type : entryTypes())
        denotations.push_back(type.denotation);
    return fieldNames(denotations);
}

std::optional<int> SDMBibliography::indexForInputType(const String& denotation)
{
    const auto& types = entryTypes();
    for (size_t index = 0; index < types.size(); ++index)
        if (denotation.isEqualToASCII(types[index].denotation))
            return static_cast<int>(index);
    return std::nullopt;
}

Ref<String> SDMBibliography::inputTypeAtIndex(int index)
{
    const EntryType* type = entryTypeAt(index);
    return type ? String::withUTF8(type->denotation) : nullptr;
}

Ref<Array> SDMBibliography::mandatoryFieldsForInputType(int index)
{
    const EntryType* type = entryTypeAt(index);
    return fieldNames(type ? type->mandatory : std::vector<const char*> {});
}

Ref<Array> SDMBibliography::optionalFieldsForInputType(int index)
{
    const EntryType* type = entryTypeAt(index);
    return fieldNames(type ? type->optional : std::vector<const char*> {});
}

// For an article whose `fieldString` is `volume!=!12!#!doi!=!x`, the records are volume and doi as
// stored, then author, title, journal, year, number, pages, month and note from the row. A stored
// field the type does not list still gets its record.
Ref<MutableArray> SDMBibliography::recordsForBibliography(OVObject& entry)
{
    auto* inputType = as<Number>(nilForNull(entry.valueForKey(*"inputType"_s).get()));
    std::vector<std::string> missing;
    // An entry without a numeric `inputType` counts as row 0, article. For a number outside the
    // table `missing` stays empty, so only the fields of `fieldString` come out.
    if (const EntryType* type = entryTypeAt(inputType ? inputType->intValue() : 0)) {
        missing.assign(type->mandatory.begin(), type->mandatory.end());
        missing.insert(missing.end(), type->optional.begin(), type->optional.end());
    }
    auto records = MutableArray::array();
    const std::string fields = textValue(entry.valueForKey(*"fieldString"_s).get());
    for (const std::string& piece : fields.empty() ? std::vector<std::string> {} : splitAt(fields, PieceSeparator)) {
        // The first separator divides key from value. A piece without one, or with an empty key or
        // value, is passed over, so a field stored with an empty value comes back below as a
        // missing one if the type lists it.
        const size_t separator = piece.find(KeySeparator);
        if (separator == std::string::npos)
            continue;
        const std::string key = piece.substr(0, separator);
        const std::string value = piece.substr(separator + KeySeparator.size());
        if (key.empty() || value.empty())
            continue;
        records->addObject(fieldRecord(key, &value).get());
        // Keeps a stored field from being listed a second time by the loop over the missing ones.
        missing.erase(std::remove(missing.begin(), missing.end(), key), missing.end());
    }
    for (const std::string& key : missing) {
        // Only these three have an attribute to look in. An empty one gets a record without
        // `value`, just like a packed field that is not stored.
        const std::string value = isStaticField(key) ? textValue(entry.valueForKey(*String::withUTF8(key)).get()) : std::string();
        records->addObject(fieldRecord(key, value.empty() ? nullptr : &value).get());
    }
    SRLog("recordsForBibliography result %@", records.get());
    return records;
}

void SDMBibliography::setRecordsForBibliography(const Array& records, OVObject& entry)
{
    FieldWriter writer(entry);
    for (const Ref<Object>& each : records) {
        auto* record = as<Dictionary>(each.get());
        const std::string key = record ? textValue(record->objectForKey("key")) : std::string();
        const std::string value = record ? textValue(record->objectForKey("value")) : std::string();
        // An element that is not a dictionary has left both strings empty and is dropped here as
        // well.
        if (!key.empty() && !value.empty())
            writer.add(key, value);
    }
    writer.finish();
}

void SDMBibliography::setDictionaryForBibliography(const Dictionary& fields, OVObject& entry)
{
    constexpr size_t LongestImportedValue = 400;
    FieldWriter writer(entry);
    for (const auto& [key, value] : fields) {
        // Unlike in setRecordsForBibliography, a value that is not a String is dropped instead of
        // being replaced by its description. A length of exactly 400 still passes.
        auto* text = as<String>(nilForNull(value.get()));
        if (!text || text->length() > LongestImportedValue)
            continue;
        writer.add(textValue(key.get()), text->utf8());
    }
    writer.finish();
}

// An article with the primary key 12 and only volume 3 filled in becomes `@article{12,`, then `
// volume = {3},`, then `}` and an empty line that sets it apart from the next entry. BibTeX
// accepts the comma after the last field.
Ref<String> SDMBibliography::bibtexEntry(OVObject& entry)
{
    auto* inputType = as<Number>(nilForNull(entry.valueForKey(*"inputType"_s).get()));
    // A missing `inputType` gives article here too, while a number outside the table falls back to
    // misc.
    const EntryType* type = entryTypeAt(inputType ? inputType->intValue() : 0);
    std::string denotation = type ? type->denotation : "misc";
    if (denotation == "masterthesis")
        denotation = "mastersthesis"; // the name BibTeX styles know
    Ref<Object> key = entry.primaryKey();
    std::string text = "@" + denotation + "{" + (key ? key->description()->utf8() : std::string("0")) + ",\n";
    // Held in a local so that the array lives through the loop, which only takes a reference to
    // it.
    Ref<MutableArray> records = recordsForBibliography(entry);
    for (const Ref<Object>& each : *records) {
        auto* record = as<Dictionary>(each.get());
        const std::string value = record ? textValue(record->objectForKey("value")) : std::string();
        if (!value.empty())
            text += "  " + textValue(record->objectForKey("key")) + " = {" + value + "},\n";
    }
    return String::withUTF8(text + "}\n\n");
}
