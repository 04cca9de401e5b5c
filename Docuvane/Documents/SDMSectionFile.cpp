// The document file: a section tree as XML text, texts unescaped. A text that would end its
// element early, or be taken for a section, makes the write fail instead of a file that reads
// back otherwise; the reader undoes what it inserted when the file cannot be read whole.

#include "Docuvane/Documents/SDMSection.h"

#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/XMLExtension.h"
#include "Docuvane/Documents/SDMStoredBodyText.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVDictionaryExtraction.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Model/OVValueClass.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Base64.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/StringEncoding.h"
#include "Platform/Core/Values/TimeZone.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int MaximumSectionNesting = 256;

const std::pair<const char*, const char*> textObjectElements[] = {
    {"SDM_Formula", "formula"},
    {"SDM_Image", "image"},
    {"SDM_FunctionGraph2D", "functionGraph2D"},
    {"SDM_DifferentialSimulation", "diffSimulation"},
};

// The element name of the entity or of the nearest entity above it.
const char* elementNameOfEntity(const OVEntity* entity)
{
    for (; entity; entity = entity->parentEntity())
        for (const auto& [entityName, elementName] : textObjectElements)
            if (entity->name()->utf8() == entityName)
                return elementName;
    return nullptr;
}

const char* entityNameOfElement(const String& elementName)
{
    for (const auto& [entityName, name] : textObjectElements)
        if (elementName.utf8() == name)
            return entityName;
    return nullptr;
}

Object* storedValue(OVObject& record, const char* key) { return nilForNull(record.valueForKey(*String::withUTF8(key))).get(); }

std::u16string u16(const char* text) { return String::withUTF8(text)->characters(); }

std::u16string keyText(OVObject& record)
{
    auto key = record.primaryKey();
    return key ? key->description()->characters() : u"0";
}

bool containsRecord(const MutableArray& records, const OVObject& record)
{
    return std::any_of(records.elements().begin(), records.elements().end(), [&](const Ref<Object>& element) { return element.get() == &record; });
}


// Where the text would end or open an element of the name: "</name", or "<name" followed by the
// end, a blank, "/" or ">".
bool holdsTagOf(std::u16string_view text, const std::u16string& name)
{
    if (text.find(u"</" + name) != std::u16string_view::npos)
        return true;
    const std::u16string opening = u"<" + name;
    for (size_t found = text.find(opening); found != std::u16string_view::npos; found = text.find(opening, found + 1)) {
        const size_t after = found + opening.size();
        if (after >= text.size() || text[after] == u' ' || text[after] == u'/' || text[after] == u'>' || text[after] == u'\n' || text[after] == u'\t')
            return true;
    }
    return false;
}

class DocumentFileWriter {
public:
    explicit DocumentFileWriter(MutableArray& exported) : exported_(exported) {}

    std::u16string section(OVObject& section)
    {
        if (containsRecord(exported_, section))
            return u"<section txobjectId=" + keyText(section) + u"/>\n";
        exported_.addObject(&section);
        std::u16string text = u"<section txobjectId=" + keyText(section) + u">\n";
        auto* title = as<String>(storedValue(section, "title"));
        auto* body = as<String>(storedValue(section, "body"));
        if (title)
            text += element("title", title->characters(), section, {u"section"});
        if (body)
            text += element("body", storedBodyWithoutControlCharacters(body->characters()), section, {u"section"});
        auto* textObjects = as<Array>(storedValue(section, "textObjects"));
        if (textObjects && !textObjects->isEmpty()) {
            for (const auto& object : textObjects->elements())
                if (auto* record = as<OVObject>(object.get()); record && record->isKindOfEntityNamed(*"SDM_Formula"_s) && !containsRecord(exported_, *record))
                    exported_.addObject(record);
            text += u"<textObjects>\n";
            for (const auto& object : textObjects->elements())
                if (auto* record = as<OVObject>(object.get()))
                    text += textObject(*record, section);
            text += u"</textObjects>\n";
        }
        for (OVObject* subsection : SDMSection::sortedSubsections(section))
            text += this->section(*subsection);
        return text + u"</section>\n";
    }

    std::u16string textObject(OVObject& record, OVObject& section)
    {
        const char* name = elementNameOfEntity(record.entity());
        if (!name) {
            SRLog("Entity %@ is not yet supported!", record.entity() ? record.entity()->name().get() : nullptr);
            return {};
        }
        const std::u16string tag = u16(name);
        if (containsRecord(exported_, record))
            return u"<" + tag + u" txobjectId=" + keyText(record) + u"/>\n";
        exported_.addObject(&record);
        std::u16string text = u"<" + tag + u" txobjectId=" + keyText(record) + u">\n";
        for (const auto& attribute : record.entity()->attributes()) {
            if (attribute->isPrimaryKey() || attribute->isForeignKey() || attribute->isDerived())
                continue;
            // An empty value reads back as none: it is left out like one.
            Object* value = storedValue(record, attribute->name()->utf8().c_str());
            const std::u16string valueString = value ? valueText(*value) : std::u16string();
            if (!valueString.empty())
                text += element(attribute->name()->utf8().c_str(), valueString, section, {tag, u"textObjects", u"section"});
        }
        for (const auto& relationship : record.entity()->relationships()) {
            if (relationship->isDerived())
                continue;
            Object* value = storedValue(record, relationship->name()->utf8().c_str());
            auto* records = as<Array>(value);
            if (!records) {
                if (value)
                    SRLog("Skipping %@", relationship->name().get());
                continue;
            }
            if (records->isEmpty())
                continue;
            text += u"<" + relationship->name()->characters() + u">\n";
            for (const auto& member : records->elements())
                if (auto* memberRecord = as<OVObject>(member.get()))
                    text += textObject(*memberRecord, section);
            text += u"</" + relationship->name()->characters() + u">\n";
        }
        return text + u"</" + tag + u">\n";
    }

    // The first text that would not read back, as "<name> of section <key>"; empty when none.
    const std::string& failure() const noexcept { return failure_; }

private:
    std::u16string element(const char* name, const std::u16string& value, OVObject& section, std::vector<std::u16string> enclosing)
    {
        const std::u16string tag = u16(name);
        enclosing.push_back(tag);
        for (const auto& outer : enclosing) {
            if (failure_.empty() && holdsTagOf(value, outer))
                failure_ = "the " + std::string(name) + " of section " + String::withCharacters(keyText(section))->utf8();
        }
        return u"<" + tag + u">" + value + u"</" + tag + u">\n";
    }

    static std::u16string valueText(Object& value)
    {
        if (auto* data = as<Data>(&value))
            return String::withUTF8(encodeBase64(data->span(), 64))->characters();
        if (auto* date = as<Date>(&value))
            return date->dateWithTimeZone(TimeZone::timeZoneForSecondsFromGMT(0).get())->descriptionWithCalendarFormat(*"%Y-%m-%d %H:%M:%S"_s)->characters();
        if (auto* text = as<String>(&value))
            return text->characters();
        return value.description()->characters();
    }

    MutableArray& exported_;
    std::string failure_;
};

// A date written by the writer ("%Y-%m-%d %H:%M:%S", UTC), or with a zone offset ("+0100").
Ref<Date> fileDate(const String& text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char sign = 0;
    int offset = 0;
    const std::string utf8 = text.utf8();
    const int read = std::sscanf(utf8.c_str(), "%d-%d-%d %d:%d:%d %c%4d", &year, &month, &day, &hour, &minute, &second, &sign, &offset);
    if (read < 6)
        return nullptr;
    int seconds = 0;
    if (read == 8 && (sign == '+' || sign == '-'))
        seconds = (sign == '-' ? -1 : 1) * ((offset / 100) * 3600 + (offset % 100) * 60);
    return Date::dateWithYear(year, month, day, hour, minute, second, TimeZone::timeZoneForSecondsFromGMT(seconds).get());
}

// The text with the number of every "txobjectId=" inside a tag replaced by the key the file's id
// was given; an id the file gives no record stays as it is, naming nothing, as before.
std::u16string textWithKeysOfFile(const std::u16string& text, const std::map<long long, long long>& keys)
{
    static const std::u16string attribute = u"txobjectId=";
    std::u16string result;
    result.reserve(text.size());
    size_t copied = 0;
    for (size_t open = text.find(u'<'); open != std::u16string::npos; open = text.find(u'<', open + 1)) {
        const size_t close = text.find(u'>', open);
        if (close == std::u16string::npos)
            break;
        const std::u16string_view tag(text.data() + open, close - open);
        for (size_t inTag = tag.find(attribute); inTag != std::u16string_view::npos; inTag = tag.find(attribute, inTag + 1)) {
            const size_t digits = open + inTag + attribute.size();
            size_t end = digits;
            long long identifier = 0;
            while (end < close && text[end] >= u'0' && text[end] <= u'9' && end - digits < 18)
                identifier = identifier * 10 + (text[end++] - u'0');
            // No digits, or more than any key has.
            if (end == digits || (end < close && text[end] >= u'0' && text[end] <= u'9'))
                continue;
            const auto key = keys.find(identifier);
            if (key == keys.end())
                continue;
            result.append(text, copied, digits - copied);
            result += String::withUTF8(std::to_string(key->second))->characters();
            copied = end;
        }
        open = close;
    }
    result.append(text, copied, std::u16string::npos);
    return result;
}

// A text object as the file names it: its entity and the file's id.
using TextObjectOfFile = std::pair<std::string, long long>;

// What the file says of a text object: the section that holds it last, when it joined that
// section (it leaves one that named it before, and comes last in one it joins again), and the
// contents of each of its elements.
struct NamedTextObject {
    OVObject* section = nullptr;
    size_t joined = 0;
    std::vector<Ref<String>> contents;
};

class DocumentFileReader {
public:
    explicit DocumentFileReader(OVEditingContext& context) : context_(context) {}

    // The file's records have keys of their own in the context: the tags of the titles and bodies
    // name them by those keys from now on.
    void giveTagsTheKeysOfTheirRecords()
    {
        for (const Ref<OVObject>& section : sections_)
            for (const Ref<String>& key : {"title"_s, "body"_s})
                if (auto* stored = as<String>(nilForNull(section->valueForKey(*key)).get()))
                    if (stored->rangeOfString(*"txobjectId="_s).length > 0)
                        section->takeValueForKey(String::withCharacters(textWithKeysOfFile(stored->characters(), keysOfFile_)).get(), key.get());
    }

    // The records of the text objects, made in the order the writer writes them: section by
    // section as the tree runs (sections_ is in file order, which is the order of their sort
    // indexes), each section's objects in the order they joined it. The keys of the context then
    // follow the file as it is written, so a file read and written again gives the same text
    // whatever order its text objects were named in. Another file open in the same context may
    // use the same ids: each file's records get keys of their own.
    void makeTextObjects()
    {
        std::map<OVObject*, std::vector<std::pair<size_t, TextObjectOfFile>>> objectsOfSection;
        for (const auto& [identity, named] : namedTextObjects_)
            objectsOfSection[named.section].emplace_back(named.joined, identity);
        std::map<TextObjectOfFile, long long> keys;
        for (const Ref<OVObject>& section : sections_) {
            std::vector<std::pair<size_t, TextObjectOfFile>>& objects = objectsOfSection[section.get()];
            std::sort(objects.begin(), objects.end());
            for (const auto& [joined, identity] : objects) {
                auto record = newRecord(identity.first.c_str());
                const Ref<Object> primaryKey = record ? record->primaryKey() : nullptr;
                auto* key = as<Number>(primaryKey.get());
                if (!key)
                    continue;
                record->takeValueForKey(key, &*"txobjectId"_s);
                keys.emplace(identity, key->longLongValue());
                section->addObjectToBothSidesOfRelationshipWithKey(record.get(), *"textObjects"_s);
                for (const Ref<String>& contents : namedTextObjects_[identity].contents)
                    setValues(*record, *contents);
            }
        }
        // An id that names objects of several kinds stands, in titles and bodies, for the kind
        // the file named first.
        for (const auto& [identifier, entityName] : firstEntityOfIdentifier_)
            if (auto made = keys.find({entityName, identifier}); made != keys.end())
                keysOfFile_.emplace(identifier, made->second);
    }

    Ref<OVObject> section(const String& text, int depth)
    {
        if (depth > MaximumSectionNesting) {
            SRLog("Sections nest deeper than %d: the file is not read", MaximumSectionNesting);
            return nullptr;
        }
        Ref<String> tag;
        auto contents = contentsForTag(text, &tag, nullptr, 0);
        if (!contents || !tag || !tag->isEqualToString(&*"section"_s)) {
            if (depth == 0)
                SRLog("XML shouild start with section tag!");
            return nullptr;
        }
        auto section = newRecord("SDM_Section");
        if (!section)
            return nullptr;
        sections_.push_back(section);
        int sortIndex = 0;
        for (size_t position = 0; position < contents->length();) {
            Ref<String> childTag;
            Ref<String> left;
            size_t stop = 0;
            auto child = contentsForTag(*contents, &childTag, nullptr, position, &stop, nullptr, &left);
            if (!child || !childTag || stop <= position)
                break;
            if (childTag->isEqualToString(&*"title"_s)) {
                section->takeValueForKey(child.get(), &*"title"_s);
            } else if (childTag->isEqualToString(&*"body"_s)) {
                section->takeValueForKey(child.get(), &*"body"_s);
            } else if (childTag->isEqualToString(&*"section"_s)) {
                const size_t start = position + (left ? left->length() : 0);
                auto subsection = this->section(*contents->substringWithRange(Range {start, stop - start}), depth + 1);
                if (!subsection)
                    return nullptr;
                section->addObjectToBothSidesOfRelationshipWithKey(subsection.get(), *"subsections"_s);
                subsection->takeValueForKey(Number::numberWithInt(sortIndex++).get(), &*"sortIndex"_s);
            } else if (childTag->isEqualToString(&*"textObjects"_s)) {
                readTextObjects(*child, *section);
            } else {
                break;
            }
            position = stop;
        }
        return section;
    }

    // Removes every record the reading inserted.
    void undo()
    {
        for (auto it = inserted_.rbegin(); it != inserted_.rend(); ++it)
            context_.deleteObjectForce(**it, true);
    }

private:
    // A new record inserted into the context, under a key of the context's.
    Ref<OVObject> newRecord(const char* entityName)
    {
        auto entity = context_.entityNamed(*String::withUTF8(entityName), false);
        auto record = entity ? context_.createObjectForEntity(entity.get()) : nullptr;
        if (!record)
            return nullptr;
        if (!context_.insertObject(*record))
            return nullptr;
        inserted_.push_back(record);
        return record;
    }

    void readTextObjects(const String& block, OVObject& section)
    {
        for (size_t position = 0; position < block.length();) {
            Ref<String> tag;
            Ref<Dictionary> attributes;
            size_t stop = 0;
            auto contents = contentsForTag(block, &tag, &attributes, position, &stop);
            if (!contents || !tag || stop <= position)
                break;
            position = stop;
            const char* entityName = entityNameOfElement(*tag);
            auto identifier = attributes ? intNumberForKey(*attributes, *"txobjectId"_s) : nullptr;
            if (!entityName) {
                SRLog("No entityName for tag %@", tag.get());
                continue;
            }
            if (!identifier) {
                SRLog("attributes %@", attributes.get());
                continue;
            }
            if (context_.entityNamed(*String::withUTF8(entityName), false))
                nameTextObject(section, {entityName, identifier->longLongValue()}, std::move(contents));
        }
    }

    // A section names a text object: the object joins it, leaving the section that named it
    // before (a text object belongs to one section), and takes the values of every naming in file
    // order. Its record is made once the whole tree is read.
    void nameTextObject(OVObject& section, const TextObjectOfFile& identity, Ref<String> contents)
    {
        NamedTextObject& named = namedTextObjects_[identity];
        if (named.section != &section) {
            named.section = &section;
            named.joined = ++joinings_;
        }
        named.contents.push_back(std::move(contents));
        firstEntityOfIdentifier_.emplace(identity.second, identity.first);
    }

    void setValues(OVObject& record, const String& contents)
    {
        auto values = dictionaryFromXML(contents);
        for (const auto& [key, value] : *values) {
            auto* name = as<String>(key.get());
            auto attribute = name ? record.entity()->attributeNamed(*name) : nullptr;
            if (!attribute) {
                if (name && record.entity()->findRelationshipNamed(*name))
                    SRLog("We should do something with %@", name);
                continue;
            }
            if (attribute->isPrimaryKey())
                continue;
            Ref<Object> converted;
            if (valueClassNamed(attribute->valueClassName().get()) == OVValueClass::CalendarDate)
                converted = as<String>(value.get()) ? fileDate(*as<String>(value.get())) : nullptr;
            else
                converted = valueForKey(*values, *name, *record.entity());
            if (converted)
                record.takeValueForKey(converted.get(), name);
        }
    }

    OVEditingContext& context_;
    std::vector<Ref<OVObject>> inserted_;
    std::map<TextObjectOfFile, NamedTextObject> namedTextObjects_;
    size_t joinings_ = 0;
    std::map<long long, std::string> firstEntityOfIdentifier_;
    // The file's id of a text object → the key of the record made for it.
    std::map<long long, long long> keysOfFile_;
    std::vector<Ref<OVObject>> sections_;
};

} // namespace

Ref<String> SDMSection::xmlForSection(OVObject& section, MutableArray& exported)
{
    return String::withCharacters(DocumentFileWriter(exported).section(section));
}

Ref<String> SDMSection::xmlForDatabaseObject(OVObject& textObject, MutableArray& exported)
{
    return String::withCharacters(DocumentFileWriter(exported).textObject(textObject, textObject));
}

Ref<OVObject> SDMSection::sectionForFileXMLRepresentation(const String& text, OVEditingContext& context)
{
    DocumentFileReader reader(context);
    auto root = reader.section(text, 0);
    if (root) {
        reader.makeTextObjects();
        reader.giveTagsTheKeysOfTheirRecords();
    } else {
        reader.undo();
    }
    return root;
}

Ref<String> SDMSection::documentFileText(OVObject& section, std::string& message)
{
    auto exported = MutableArray::array();
    DocumentFileWriter writer(*exported);
    auto text = String::withCharacters(writer.section(section));
    if (!writer.failure().empty()) {
        message = "The document cannot be saved: " + writer.failure() + " holds text that would end its element early.";
        return nullptr;
    }
    return text;
}

bool SDMSection::writeDocumentFile(OVObject& section, const String& path, std::string& message)
{
    auto text = documentFileText(section, message);
    if (!text)
        return false;
    if (!text->writeToFile(path, true, StringEncoding::UTF8)) {
        message = "The document could not be written to " + path.utf8() + ".";
        return false;
    }
    return true;
}

std::u16string storedBodyWithoutControlCharacters(const std::u16string& text)
{
    std::u16string result = text;
    for (char16_t& character : result) {
        if (character == u'\r' || character == u'\u2028')
            character = u'\n';
        else if (character < 32 && character != u'\t' && character != u'\n')
            character = u' ';
    }
    return result;
}
