/*
 * Runs two imports over the mailing service's lists, changing company contacts and their persons
 * in the editing context. Both split the text into lines, turn each into a NewsLine, find the
 * marked contacts through newsContacts and set titles through Titles. The correction insists on a
 * single match and collects lines without one for the report, which is read before the loop and
 * written back whole after it. The removal instead handles every fitting contact of a line and
 * writes no report. The texts' entry points do the work; the file variants only supply the bytes.
 */
#include "TessarineBundle/Contacts/Logic/NewsletterImport.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Strings/SpecialExtension.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "TessarineBundle/Contacts/Logic/ContactsImportFile.h"
#include "TessarineBundle/Contacts/Logic/ContactsQualifiers.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One usable line of the list, its texts copied so that they do not depend on the buffer being
// read.
struct NewsLine {
    Ref<String> company;
    Ref<String> salutation;
    Ref<String> lastname;
    Ref<String> firstname;
    Ref<String> title;
};

std::string_view trimmedOfBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Field 7 is the highest one read, so a line needs 8 fields even if the last is empty. Only the
// title is trimmed, because it is later compared for equality with the title objects: " Dr. " has
// to find "Dr.".
std::optional<NewsLine> newsLine(std::string_view line)
{
    auto fields = ContactsImportFile::tabFields(line);
    if (fields.size() < 8)
        return std::nullopt;
    return NewsLine {String::withUTF8(fields[0]), String::withUTF8(fields[4]), String::withUTF8(fields[5]), String::withUTF8(fields[6]),
        String::withUTF8(trimmedOfBlanks(fields[7]))};
}

Ref<Object> textObject(const Ref<String>& text) { return Ref<Object>(text.get()); }

Ref<String> companyNameOf(Object& companyContact)
{
    return as<String>(companyContact.valueForKeyPath(*"backTo_Company_company_contacts.name"_s));
}

// The company contacts marked for the news whose person has the names; with a company word only
// those whose company's name begins with it, the case of letters aside, as the database's pattern
// that narrows the fetch reads it — but with "*" and "?" taken as written, not as wildcards.
Ref<Array> newsContacts(OVEditingContext& context, const NewsLine& line, const String* companyWord)
{
    auto conditions = MutableArray::array();
    conditions->addObject(OVKeyValueQualifier::qualifierWithKey(*"person.firstname"_s, Selector("isEqualTo:"), textObject(line.firstname)).get());
    conditions->addObject(OVKeyValueQualifier::qualifierWithKey(*"person.lastname"_s, Selector("isEqualTo:"), textObject(line.lastname)).get());
    conditions->addObject(OVKeyValueQualifier::qualifierWithKey(*"execNews"_s, Selector("isEqualTo:"), Number::numberWithInt(1)).get());
    // The pattern narrows the fetch but may let too much through: the word "A*B" could also bring
    // "AxB GmbH", which the comparison of beginnings further down drops.
    if (companyWord)
        conditions->addObject(contactsLikeQualifier(*"backTo_Company_company_contacts.name"_s, "%@*", *companyWord).get());
    auto found = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(
        &*"Contacts_CompanyContact"_s, OVAndQualifier::qualifierWithQualifierArray(*conditions), nullptr));
    if (!companyWord)
        return found;
    auto beginning = MutableArray::array();
    // A contact without a company name cannot be compared and is left out. Both sides are lowered,
    // so "MUSTER" finds "Muster GmbH".
    for (const auto& contact : found->elements())
        if (auto company = companyNameOf(*contact); company && company->lowercaseString()->hasPrefix(*companyWord->lowercaseString()))
            beginning->addObject(contact.get());
    return beginning;
}

// The text up to its first blank.
Ref<String> firstWord(const String& text)
{
    // Without a blank, find answers npos and substr returns the whole text, so a one-word company
    // is used in full.
    std::string utf8 = text.utf8();
    return String::withUTF8(utf8.substr(0, utf8.find(' ')));
}

// Holds all title objects, fetched once per import rather than once per line; titles added to the
// database during a run are not seen.
class Titles {
public:
    explicit Titles(OVEditingContext& context)
        : titles_(context.objectsWithFetchSpecification(
              *OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_PersonTitle"_s, nullptr, nullptr)))
    {
    }

    // The title object of the text, else the text as academic degree where the person has none.
    void give(OVObject& person, const String& text) const
    {
        if (text.length() == 0)
            return;
        // A known title goes into "title", and an academic degree of the same text is cleared so
        // that "Dr." is not kept twice; a different degree stays. An unknown title fills the
        // degree only when that has no text, so existing entries are not overwritten.
        if (OVObject* title = titleNamed(text)) {
            person.takeValueForKey(title, *"title"_s);
            if (auto degree = person.valueForKey(*"academicDegree"_s); degree && degree->isEqual(&text))
                person.takeValueForKey(nullptr, *"academicDegree"_s);
        } else if (!contactsHasText(person.valueForKey(*"academicDegree"_s).get()))
            person.takeValueForKey(const_cast<String*>(&text), *"academicDegree"_s);
    }

private:
    OVObject* titleNamed(const String& text) const
    {
        // The search does not stop at the first fit: of several titles with the same denotation
        // the last one fetched is used.
        OVObject* last = nullptr;
        for (const auto& title : titles_->elements())
            if (auto denotation = title->valueForKey(*"denotation"_s); denotation && denotation->isEqual(&text))
                last = as<OVObject>(title.get());
        return last;
    }

    Ref<Array> titles_;
};

OVObject* personOf(Object& companyContact) { return as<OVObject>(companyContact.valueForKey(*"person"_s).get()); }

// The lines the report file holds, to which this run adds its own.
std::vector<std::string> reportLines(const fs::path& path)
{
    std::vector<std::string> lines;
    auto contents = Data::withContentsOfFile(*String::withUTF8(path.string()));
    if (!contents)
        return lines;
    // The lines are views into the file's contents, which go away on return, so each is copied.
    // Empty lines are dropped and do not pile up over the runs.
    for (std::string_view line : ContactsImportFile::lines(contents->view()))
        if (!line.empty())
            lines.emplace_back(line);
    return lines;
}

// Replaces the whole file, so the caller must pass the earlier lines along with the new ones.
// False can also mean that the text was written but the file's permissions could not be set.
bool writeReport(const fs::path& path, const std::vector<std::string>& lines)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    fs::permissions(path.parent_path(), fs::perms::owner_all, error);
    // One test serves both calls: if the folder could not be created and does not exist, setting
    // its permissions fails as well.
    if (error)
        return false;
    std::string text;
    // The line feed goes between lines only, so the file ends without one.
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    // The folder is the user's alone before the file is written, so no one else reads it meanwhile.
    if (!Data::withString(text)->writeToFile(*String::withUTF8(path.string()), true))
        return false;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, error);
    return !error;
}

bool takeText(std::string_view& text, NewsletterImport& result)
{
    if (ContactsImportFile::takeUTF8Text(text))
        return true;
    result.refusal = String::withUTF8("the file is no UTF-8 text");
    return false;
}

} // namespace

Ref<String> NewsletterImport::reportPath()
{
    return String::withUTF8((fs::path(FileManager::defaultManager().homeDirectory()->utf8()) / "Library" / "Tessarine" / "NewsletterCorrection.txt").string());
}

NewsletterImport NewsletterImport::correctFile(const String& path, OVEditingContext& context)
{
    return ContactsImportFile::importFile<NewsletterImport>(path, [&](std::string_view text) { return correctText(text, context); });
}

NewsletterImport NewsletterImport::correctText(std::string_view bytes, OVEditingContext& context)
{
    NewsletterImport result;
    if (!takeText(bytes, result))
        return result;
    const fs::path report(reportPath()->utf8());
    // Read before the loop because the report is rewritten completely at the end; without this the
    // entries of earlier runs would be lost.
    auto unmatched = reportLines(report);
    const Titles titles(context);
    // A quoted cell may hold line feeds; they are removed before splitting, or one record would
    // break into several short lines and be skipped.
    auto text = stringAfterRemovingLinesfeedsInQuotedCells(*String::withBytes(bytes.data(), bytes.size(), StringEncoding::UTF8))->utf8();
    long number = 0;
    for (std::string_view line : ContactsImportFile::lines(text)) {
        // Counted before the line is judged, so skipped lines count too. The number in the report
        // refers to the text after the line feeds in quoted cells were removed.
        ++number;
        auto fields = newsLine(line);
        if (!fields)
            continue;
        auto found = newsContacts(context, *fields, firstWord(*fields->company).get());
        // With several matches it is unclear whose data the line gives, so it is only logged; it
        // counts neither as changed nor as unmatched.
        if (found->count() > 1) {
            SRLog("ACHTUNG: %@ - %@ %@ ist %d mal gespeichert! Bitte pruefen!", fields->company.get(), fields->lastname.get(),
                fields->firstname.get(), static_cast<int>(found->count()));
            continue;
        }
        // A single contact without a person object is treated like no match, as there is nobody to
        // correct.
        OVObject* person = found->count() == 1 ? personOf(*found->objectAtIndex(0)) : nullptr;
        if (!person) {
            // The format's %d takes an int, so the long is narrowed to fit it.
            auto missing = String::format("%d\t%@\t%@\t%@", static_cast<int>(number), fields->firstname.get(), fields->lastname.get(), fields->company.get());
            SRLog("%@", missing.get());
            unmatched.push_back(missing->utf8());
            ++result.unmatched;
            continue;
        }
        // Any other salutation, an empty one included, leaves the stored sex as it is.
        if (fields->salutation->isEqualToString(&*"Herr"_s))
            person->takeValueForKey(Number::numberWithInt(0).get(), *"sex"_s);
        else if (fields->salutation->isEqualToString(&*"Frau"_s))
            person->takeValueForKey(Number::numberWithInt(1).get(), *"sex"_s);
        titles.give(*person, *fields->title);
        // Counts the line once its person is found, even if neither salutation nor title gave
        // anything to set.
        ++result.changed;
    }
    // A report that cannot be written is only logged: the changes to the persons stay and the
    // result carries no refusal.
    if (!writeReport(report, unmatched))
        SRLog("the report %@ could not be written", reportPath().get());
    return result;
}

NewsletterImport NewsletterImport::removeFile(const String& path, OVEditingContext& context)
{
    return ContactsImportFile::importFile<NewsletterImport>(path, [&](std::string_view text) { return removeText(text, context); });
}

NewsletterImport NewsletterImport::removeText(std::string_view bytes, OVEditingContext& context)
{
    NewsletterImport result;
    if (!takeText(bytes, result))
        return result;
    const Titles titles(context);
    for (std::string_view line : ContactsImportFile::lines(bytes)) {
        auto fields = newsLine(line);
        if (!fields)
            continue;
        // Fetched by the names alone, because the company is compared the other way round here,
        // which the company word of newsContacts cannot express.
        auto found = newsContacts(context, *fields, nullptr);
        SRLog("%@ %@ found %d", fields->lastname.get(), fields->firstname.get(), static_cast<int>(found->count()));
        if (found->count() == 0)
            continue;
        SRLog("ACHTUNG: %@ - %@ %@ ist %d mal gespeichert! Haken wird zuruck gesetzt!", fields->company.get(), fields->lastname.get(),
            fields->firstname.get(), static_cast<int>(found->count()));
        for (const auto& object : found->elements()) {
            auto* contact = as<OVObject>(object.get());
            auto company = companyNameOf(*contact);
            // The stored name must begin the line's company, with letter case counting: "Muster
            // GmbH" fits a line with "Muster GmbH Berlin", but a stored "Muster GmbH Berlin" does
            // not fit a line with "Muster GmbH". A contact without a company name keeps its mark.
            if (!contact || !company || !fields->company->hasPrefix(*company))
                continue;
            SRLog("changing %@", company.get());
            auto remark = as<String>(contact->valueForKey(*"remark"_s));
            // An existing remark is kept and the note put behind it: "calls back" becomes "calls
            // back; Newsletter abbestellt".
            auto note = contactsHasText(remark.get()) ? String::format("%@; %@", remark.get(), String::withUTF8(removalNote).get()) : String::withUTF8(removalNote);
            contact->takeValueForKey(note.get(), *"remark"_s);
            contact->takeValueForKey(Number::numberWithInt(0).get(), *"execNews"_s);
            if (OVObject* person = personOf(*contact))
                titles.give(*person, *fields->title);
            // Counts contacts, not lines: one line that fits two contacts adds 2, and a contact
            // without a person counts as well.
            ++result.changed;
        }
    }
    return result;
}
