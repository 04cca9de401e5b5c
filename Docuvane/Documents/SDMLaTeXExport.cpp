// The LaTeX export's generator side: figure files, collected sections and citations, and the
// LaTeX of the exported record.
#include "Docuvane/Documents/SDMLaTeXExport.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Docuvane/Documents/SDMBibliography.h"
#include "Docuvane/Documents/SDMImage.h"
#include "Docuvane/Documents/SDMLatexRepresentation.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>

namespace {

// Nil and values that are not strings give an empty text, so callers need no type check of their
// own.
std::string textOf(Object* value)
{
    auto* text = as<String>(value);
    return text ? text->utf8() : std::string();
}

// Asks the model, not the record, so it tells whether the attribute exists at all; its value may
// still be null.
bool entityHas(const OVObject& record, const char* attribute)
{
    const OVEntity* entity = record.entity();
    return entity && entity->findAttributeNamed(*String::withUTF8(attribute));
}

bool isKindOf(const OVObject& record, const char* entityName)
{
    const OVEntity* entity = record.entity();
    return entity && entity->isKindOfEntityNamed(*String::withUTF8(entityName));
}

// A missing, null or non-numeric value reads as 0, so records without a sortIndex sort together
// with those at 0.
long long numberOf(OVObject& record, const char* key)
{
    auto* number = as<Number>(nilForNull(record.valueForKey(*String::withUTF8(key))).get());
    return number ? number->longLongValue() : 0;
}

// Gives 0 for a key that is not a number.
long long keyOf(OVObject& record)
{
    Ref<Number> key = as<Number>(record.primaryKey());
    return key ? key->longLongValue() : 0;
}

// The records of the to-many relationship by ascending sortIndex, ties by ascending key.
std::vector<Ref<OVObject>> sortedRecords(OVObject& owner, const char* relationship)
{
    std::vector<Ref<OVObject>> records;
    Ref<Object> value = nilForNull(owner.valueForKey(*String::withUTF8(relationship)));
    if (auto* many = as<Array>(value.get()))
        for (const Ref<Object>& each : *many)
            if (auto* record = as<OVObject>(each.get()))
                records.emplace_back(record);
    // Records as (sortIndex, key) of (2, 9), (1, 12), (2, 4) come out with keys 12, 4, 9. The sort
    // is stable, so records equal in both numbers, such as those whose keys read as 0, keep the
    // order of the relationship.
    std::stable_sort(records.begin(), records.end(), [](const Ref<OVObject>& a, const Ref<OVObject>& b) {
        const long long left = numberOf(*a, "sortIndex"), right = numberOf(*b, "sortIndex");
        return left != right ? left < right : keyOf(*a) < keyOf(*b);
    });
    return records;
}

// Compares by identity and appends at the end, so a section keeps the place of its first mention.
void addOnce(std::vector<Ref<OVObject>>& sections, OVObject& section)
{
    if (std::none_of(sections.begin(), sections.end(), [&](const Ref<OVObject>& each) { return each.get() == &section; }))
        sections.emplace_back(&section);
}

} // namespace

const std::vector<SDMLaTeXExport::BibliographyStyle>& SDMLaTeXExport::bibliographyStyles()
{
    // Built at the first call and shared by reference afterwards. natbibOptions is filled in
    // exactly those rows that name an extraFile; the rows that load natbib by their preamble line
    // alone leave it empty.
    static const std::vector<BibliographyStyle> styles = {
        {"plainnat", "", "", "", ""},
        {"unsrt", "", "", "", ""},
        {"alpha", "", "", "", ""},
        {"abbrv", "", "", "", ""},
        {"nature", "\\usepackage{citesupernumber}", "citesupernumber.sty", "unsrt", "super,numbers,sort&compress"},
        {"naturemag", "\\usepackage[numbers]{natbib}", "", "unsrt", ""},
        {"gcb", "\\usepackage{natbib}", "", "plainnat", ""},
        {"heredity", "\\usepackage{natbib}", "", "plainnat", ""},
        {"jtb", "\\usepackage{jtb}", "jtb.sty", "plainnat", "round"},
        {"nar", "\\usepackage{nar}", "nar.sty", "unsrt", "numbers,square,sort&compress"},
        {"namedplus", "\\usepackage{namedplus}", "namedplus.sty", "plainnat", "round"},
        {"openmind", "\\usepackage{openmind}", "openmind.sty", "plainnat", "round"},
        {"proteins", "\\usepackage{proteins}", "proteins.sty", "unsrt", "super,numbers,sort&compress"},
        {"protsci", "\\usepackage{protsci}", "protsci.sty", "unsrt", "super,numbers,sort&compress"},
        {"spec", "\\usepackage{spec}", "spec.sty", "unsrt", "numbers,square"},
        {"vancouver-authoryear", "", "", "plainnat", ""},
    };
    return styles;
}

// Has to run before the abstract and content are converted, because those conversions advance the
// counter and fill both lists through the generator callbacks.
void SDMLaTeXExport::beginExport()
{
    imageCounter_ = 0;
    mainMatterSections_.clear();
    appendixSections_.clear();
}

std::string SDMLaTeXExport::abstractLatex(Dictionary* identifiers, bool contents)
{
    // An entity without the attribute ends here even when contents is set, so the table of
    // contents goes missing along with the abstract.
    if (!subject_ || !entityHas(*subject_, "abstract")) {
        SRLog("%@ has no abstract: the export has neither abstract nor table of contents", subject_ && subject_->entity() ? subject_->entity()->name().get() : nullptr);
        return {};
    }
    std::string latex;
    auto* stored = as<String>(nilForNull(subject_->valueForKey(*"abstract"_s)).get());
    Ref<MutableAttributedString> text = stored ? SDMSection::attributedStringFromXMLRepresentation(stored, nullptr, identifiers) : nullptr;
    if (text && text->length() > 0) {
        const std::string body = latexRepresentationWithLaTeXGenerator(*text, *this, identifiers)->utf8();
        // Sections get the abstract environment and any other kind of record the book form. An
        // empty abstract skips this line, so "\frontmatter" and "\mainmatter" appear together or
        // not at all.
        latex += isKindOf(*subject_, "SDM_Section") ? "\\begin{abstract}" + body + "\\end{abstract}" : "\\frontmatter\n" + body + "\n\\mainmatter\n";
    }
    if (contents)
        latex += "\\tableofcontents\n\n";
    return latex;
}

std::string SDMLaTeXExport::contentLatex(Dictionary* identifiers)
{
    if (!subject_)
        return {};
    if (isKindOf(*subject_, "SDM_Book"))
        return bookLatex(*subject_, identifiers);
    // The highest tag is set on SDMSection itself, not passed to the conversion, so it must be set
    // before the text is converted. The book branch sets its own, "chapter", in the same way.
    SDMSection::setHighestSectionTag(*"section"_s);
    return SDMSection::latexRepresentationWithLaTeXGenerator(*this, *subject_, identifiers)->utf8();
}

std::string SDMLaTeXExport::bookLatex(OVObject& book, Dictionary* identifiers)
{
    SDMSection::setHighestSectionTag(*"chapter"_s);
    Ref<String> titlesSetting = UserDefaults::standardUserDefaults().stringForKey(*"BookLaTeXSectionTitles"_s);
    // Only "yes" in any case turns the titles on; an unset value or "1" leaves them off.
    const bool withTitles = titlesSetting && titlesSetting->uppercaseString()->utf8() == "YES";
    std::string latex;
    for (const Ref<OVObject>& chapter : sortedRecords(book, "chapters")) {
        Ref<String> title = String::withUTF8(textOf(nilForNull(chapter->valueForKey(*"title"_s)).get()));
        // The label is made from the chapter's key: key 12 gives "\chapter{\label{section12}...}".
        // A chapter without a title still gets its heading and label, with empty text.
        latex += "\\chapter{\\label{section" + std::to_string(keyOf(*chapter)) + "}" + latexRepresentation(*title)->utf8() + "}\n";
        registerDoneObjectID(*chapter);
        // The entries are records of their own that point to a section and carry its order within
        // the chapter; one whose section is null is passed over. With titles the section is
        // converted at level 1, below its chapter, otherwise at level 0.
        for (const Ref<OVObject>& entry : sortedRecords(*chapter, "chapter_sections"))
            if (Ref<OVObject> section = as<OVObject>(nilForNull(entry->valueForKey(*"section"_s)))) {
                auto text = SDMSection::attributedStringForLevel(withTitles ? 1 : 0, withTitles, *section, identifiers);
                latex += latexRepresentationWithLaTeXGenerator(*text, *this, identifiers)->utf8();
            }
    }
    return latex;
}

std::string SDMLaTeXExport::linkedSectionsLatex(Dictionary* identifiers)
{
    std::string latex;
    // The loops below pass the record out of a temporary Ref copy. It keeps the reference valid
    // when a conversion adds a section and the vector moves its elements.
    const auto sectionText = [&](OVObject& section) {
        return latexRepresentationWithLaTeXGenerator(*SDMSection::attributedStringForLevel(0, true, section, identifiers), *this, identifiers)->utf8();
    };
    // The conversions may collect further sections: walk by index.
    for (size_t index = 0; index < mainMatterSections_.size(); ++index)
        latex += sectionText(*Ref<OVObject>(mainMatterSections_[index]));
    // Tested only after the main matter is converted, since that conversion can itself collect the
    // first appendix section.
    if (appendixSections_.empty())
        return latex;
    latex += "\\begin{appendix}\n";
    for (size_t index = 0; index < appendixSections_.size(); ++index)
        latex += sectionText(*Ref<OVObject>(appendixSections_[index]));
    return latex + "\\end{appendix}\n";
}

std::string SDMLaTeXExport::bibliographyText()
{
    std::string bibliography;
    OVEditingContext* context = subject_ ? subject_->editingContext() : nullptr;
    // A stored latexRep wins over the entry built from the record. A key without a record, or a
    // subject without an editing context, adds nothing but a log line, so one lost entry does not
    // stop the others.
    for (const Ref<Object>& key : bibliographyKeys_) {
        Ref<OVObject> entry = context ? context->objectWithPrimaryKey(key.get(), *"SDM_Bibliography"_s) : nullptr;
        std::string text = entry ? textOf(nilForNull(entry->valueForKey(*"latexRep"_s)).get()) : std::string();
        if (entry && text.empty())
            text = SDMBibliography::bibtexEntry(*entry)->utf8();
        if (text.empty())
            SRLog("No bibliography text for the entry %@", key.get());
        bibliography += text;
    }
    return bibliography;
}

void SDMLaTeXExport::printString(const String& text) { SRLog("%@", &text); }

// Climbs from the section through its parents until it meets the subject. The subject counts as
// part of itself, and without a subject the climb ends at the top with false.
bool SDMLaTeXExport::isSectionPartOfDocument(OVObject& section)
{
    for (OVObject* each = &section; each; each = as<OVObject>(nilForNull(each->valueForKey(*"backTo_Section_subsections"_s)).get()))
        if (each == subject_.get())
            return true;
    return false;
}

// Duplicates are kept out of each list separately, so a section collected for both the main matter
// and the appendix stands in both.
void SDMLaTeXExport::addMainMatterSection(OVObject& section) { addOnce(mainMatterSections_, section); }

void SDMLaTeXExport::addAppendixSection(OVObject& section) { addOnce(appendixSections_, section); }

// Compares with isEqual because equal keys may arrive as different objects. The first citation
// fixes the place of the entry in bibliographyText().
void SDMLaTeXExport::addBibliographyId(Object& entryKey)
{
    if (std::none_of(bibliographyKeys_.begin(), bibliographyKeys_.end(), [&](const Ref<Object>& each) { return each->isEqual(&entryKey); }))
        bibliographyKeys_.emplace_back(&entryKey);
}

Ref<String> SDMLaTeXExport::writePDFRepresentationForImage(OVObject& figure)
{
    if (!latexPath_)
        return nullptr;
    // The file gets the ending ".pdf" but the caller receives the bare name, for example
    // "figure0", and adds the extension itself.
    const std::string name = "figure" + std::to_string(imageCounter_);
    Ref<String> path = latexPath_->stringByAppendingPathComponent(*String::withUTF8(name + ".pdf"));
    // Graphs and simulations keep their picture; an image is converted from its file.
    Ref<Data> pdf = entityHas(figure, "pdfRepresentation") ? as<Data>(nilForNull(figure.valueForKey(*"pdfRepresentation"_s)).get()) : nullptr;
    // Empty data counts as no picture, so such a record goes through the conversion too.
    if (!pdf || pdf->length() == 0)
        pdf = SDMImage::convertImage(figure, "pdf"_s.get());
    // The work folder is the export's own: no one reads a figure before the export ends.
    if (!pdf || !pdf->writeToFile(*path, false)) {
        printString(*String::withFormat("%@ could not be written!", {path.get()}));
        return nullptr;
    }
    // Advances only after a successful write: when "figure3" fails, the next figure takes that
    // name and the numbering has no gap.
    ++imageCounter_;
    return String::withUTF8(name);
}

// Keeps the bare address, which does not hold the record alive, so an entry serves to recognise a
// record and not to reach it.
void SDMLaTeXExport::registerDoneObjectID(OVObject& section) { doneObjects_.insert(&section); }

void SDMLaTeXExport::registerReferencedObject(OVObject& record) { referencedObjects_.insert(&record); }
