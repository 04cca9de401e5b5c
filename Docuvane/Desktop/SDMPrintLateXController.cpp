// The LaTeX export form: the document's LaTeX in a work folder, typeset and opened.
#include "Docuvane/Desktop/SDMPrintLateXController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Printing/PrintWorkDirectories.h"
#include "Appterra/Printing/TypesettingScript.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Docuvane/Desktop/SDMExportSupport.h"
#include "Docuvane/Desktop/SDMTitleAuthorsController.h"
#include "Docuvane/Documents/SDMImage.h"
#include "Docuvane/Documents/SDMLatexRepresentation.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Documents/SDMStoredBodyText.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/UserAccounts.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Text/TextView.h"

DEFINE_CLASS(SDMPrintLateXController, Object, c.adopts<GSMarkupMadeObject>(); c.method("createLaTeX", &SDMPrintLateXController::createLaTeX);
             c.method("titlePageClicked", &SDMPrintLateXController::titlePageClicked);
             c.keySetter("setDocumentClassPopUp:", &setPanelOutlet<SDMPrintLateXController, PopUpButton, &SDMPrintLateXController::documentClassPopUp_>);
             c.keySetter("setBibliographyStylePopUp:",
                 &setPanelOutlet<SDMPrintLateXController, PopUpButton, &SDMPrintLateXController::bibliographyStylePopUp_>);
             c.keySetter("setReferencedSectionsPopUp:",
                 &setPanelOutlet<SDMPrintLateXController, PopUpButton, &SDMPrintLateXController::referencedSectionsPopUp_>);
             c.keySetter("setTitlePageButton:", &setPanelOutlet<SDMPrintLateXController, Button, &SDMPrintLateXController::titlePageButton_>);
             c.keySetter("setTableOfContentsButton:", &setPanelOutlet<SDMPrintLateXController, Button, &SDMPrintLateXController::tableOfContentsButton_>);
             c.keySetter("setBibliographyButton:", &setPanelOutlet<SDMPrintLateXController, Button, &SDMPrintLateXController::bibliographyButton_>);
             c.keySetter("setIndexButton:", &setPanelOutlet<SDMPrintLateXController, Button, &SDMPrintLateXController::indexButton_>);
             c.keySetter("setListOfFiguresButton:", &setPanelOutlet<SDMPrintLateXController, Button, &SDMPrintLateXController::listOfFiguresButton_>);
             c.keySetter("setListOfTablesButton:", &setPanelOutlet<SDMPrintLateXController, Button, &SDMPrintLateXController::listOfTablesButton_>);
             c.keySetter("setTextView:", &setPanelOutlet<SDMPrintLateXController, TextView, &SDMPrintLateXController::textView_>););

namespace {

std::string textOf(Object* value)
{
    auto* text = as<String>(value);
    return text ? text->utf8() : std::string();
}

// The record's value for the key when its entity has that attribute; nil otherwise.
Ref<Object> attributeValue(OVObject& record, const char* key)
{
    return recordHasAttribute(record, key) ? nilForNull(record.valueForKey(*String::withUTF8(key))) : nullptr;
}

std::string latexOf(const std::string& text) { return text.empty() ? text : latexRepresentation(*String::withUTF8(text))->utf8(); }

Ref<Array> documentClassRecords(OVObject& subject)
{
    OVEditingContext* context = subject.editingContext();
    if (!context || !context->entityNamed(*"SDM_DocumentClass"_s, false))
        return Array::array();
    Ref<Array> byName = Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"name"_s, true).get()});
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName("SDM_DocumentClass"_s.get(), nullptr, byName.get());
    Ref<Array> found = context->objectsWithFetchSpecification(*specification);
    return found ? found : Array::array();
}

} // namespace

const std::vector<SDMPrintLateXController::BibliographyStyle>& SDMPrintLateXController::bibliographyStyles()
{
    static const std::vector<BibliographyStyle> styles = {
        {"plainnat", "", ""},
        {"unsrt", "", ""},
        {"alpha", "", ""},
        {"abbrv", "", ""},
        {"nature", "\\usepackage{citesupernumber}", "citesupernumber.sty"},
        {"naturemag", "\\usepackage[numbers]{natbib}", ""},
        {"gcb", "\\usepackage{natbib}", ""},
        {"heredity", "\\usepackage{natbib}", ""},
        {"jtb", "\\usepackage{jtb}", "jtb.sty"},
        {"nar", "\\usepackage{nar}", "nar.sty"},
        {"namedplus", "\\usepackage{namedplus}", "namedplus.sty"},
        {"openmind", "\\usepackage{openmind}", "openmind.sty"},
        {"proteins", "\\usepackage{proteins}", "proteins.sty"},
        {"protsci", "\\usepackage{protsci}", "protsci.sty"},
        {"spec", "\\usepackage{spec}", "spec.sty"},
        {"vancouver-authoryear", "", ""},
    };
    return styles;
}

void SDMPrintLateXController::awakeFromSleep()
{
    for (Button* button : {titlePageButton(), tableOfContentsButton(), bibliographyButton(), indexButton(), listOfFiguresButton(), listOfTablesButton()})
        if (button)
            button->setState(0);
    if (bibliographyStylePopUp_) {
        bibliographyStylePopUp_->removeAllItems();
        for (const BibliographyStyle& style : bibliographyStyles())
            bibliographyStylePopUp_->addItemWithTitle(*String::withUTF8(style.name));
    }
    if (referencedSectionsPopUp_ && referencedSectionsPopUp_->numberOfItems() == 0)
        for (const char* mode : {"Title only", "Main matter", "Appendix"})
            referencedSectionsPopUp_->addItemWithTitle(*String::withUTF8(mode));
    if (documentClassPopUp_ && subject_) {
        documentClassPopUp_->removeAllItems();
        Ref<Array> classes = documentClassRecords(*subject_);
        for (const Ref<Object>& each : *classes)
            if (auto* record = as<OVObject>(each.get()); record && !textOf(nilForNull(record->valueForKey(*"name"_s)).get()).empty())
                documentClassPopUp_->addItemWithTitle(*as<String>(record->valueForKey(*"name"_s).get()));
    }
}

void SDMPrintLateXController::titlePageClicked()
{
    if (subject_ && isOn(titlePageButton()))
        SDMTitleAuthorsController::runForRecord(*subject_);
}

void SDMPrintLateXController::printString(const String& text)
{
    if (textView_)
        appendToExportLog(*textView_.get(), text);
}

bool SDMPrintLateXController::isOn(Button* button) const { return button && button->state() != 0; }

Ref<String> SDMPrintLateXController::preambleWithStyle(const BibliographyStyle* style)
{
    std::string preamble;
    Ref<String> chosen = documentClassPopUp_ ? documentClassPopUp_->titleOfSelectedItem() : nullptr;
    Ref<Array> classes = documentClassRecords(*subject_);
    for (const Ref<Object>& each : *classes)
        if (auto* record = as<OVObject>(each.get()); record && chosen && textOf(nilForNull(record->valueForKey(*"name"_s)).get()) == chosen->utf8())
            preamble = textOf(nilForNull(record->valueForKey(*"preamble"_s)).get());
    if (style && *style->preambleLine && preamble.find(style->preambleLine) == std::string::npos)
        preamble += std::string(style->preambleLine) + "\n";
    return String::withUTF8(preamble);
}

std::string SDMPrintLateXController::abstractLatex(Dictionary* identifiers)
{
    if (!recordHasAttribute(*subject_, "abstract")) {
        SRLog("%@ has no abstract: the export has neither abstract nor table of contents", subject_->entity() ? subject_->entity()->name().get() : nullptr);
        return {};
    }
    std::string latex;
    auto* stored = as<String>(nilForNull(subject_->valueForKey(*"abstract"_s)).get());
    Ref<MutableAttributedString> text = stored ? SDMSection::attributedStringFromXMLRepresentation(stored, nullptr, identifiers) : nullptr;
    if (text && text->length() > 0) {
        const std::string body = latexRepresentationWithLaTeXGenerator(*text, *this, identifiers)->utf8();
        latex += isSectionRecord(*subject_) ? "\\begin{abstract}" + body + "\\end{abstract}" : "\\frontmatter\n" + body + "\n\\mainmatter\n";
    }
    if (isOn(tableOfContentsButton()))
        latex += "\\tableofcontents\n\n";
    return latex;
}

std::string SDMPrintLateXController::linkedSectionsLatex(Dictionary* identifiers)
{
    std::string latex;
    const auto sectionText = [&](OVObject& section) {
        return latexRepresentationWithLaTeXGenerator(*SDMSection::attributedStringForLevel(0, true, section, identifiers), *this, identifiers)->utf8();
    };
    // The conversions may collect further sections: walk by index.
    for (size_t index = 0; index < mainMatterSections_.size(); ++index)
        latex += sectionText(*Ref<OVObject>(mainMatterSections_[index]));
    if (appendixSections_.empty())
        return latex;
    latex += "\\begin{appendix}\n";
    for (size_t index = 0; index < appendixSections_.size(); ++index)
        latex += sectionText(*Ref<OVObject>(appendixSections_[index]));
    return latex + "\\end{appendix}\n";
}

std::string SDMPrintLateXController::bibliographyText()
{
    std::string bibliography;
    OVEditingContext* context = subject_->editingContext();
    for (const Ref<Object>& key : bibliographyKeys_) {
        Ref<OVObject> entry = context ? context->objectWithPrimaryKey(key.get(), *"SDM_Bibliography"_s) : nullptr;
        const std::string text = entry ? textOf(nilForNull(entry->valueForKey(*"latexRep"_s)).get()) : std::string();
        if (text.empty())
            SRLog("No bibliography text for the entry %@", key.get());
        bibliography += text;
    }
    return bibliography;
}

std::string SDMPrintLateXController::titlePage()
{
    const auto value = [&](const char* key) { return textOf(attributeValue(*subject_, key).get()); };
    const std::string title = latexOf(value("title"));
    const std::string thanks = latexOf(value("thanks"));
    std::string authors = value("authors");
    if (UserAccount account; authors.empty() && lookUpUserAccount("", account))
        authors = account.loginName;
    std::string page = "\\title{" + title + (thanks.empty() ? "" : "\\thanks{" + thanks + "}") + "}\n";
    page += "\\author{" + latexOf(authors) + " \\\\ " + latexOf(value("organization")) + "}\n";
    auto* creation = as<Date>(attributeValue(*subject_, "creation").get());
    page += "\\date{" + (creation ? latexOf(creation->description()->utf8()) : std::string()) + "}\n";
    return page + "\\maketitle\n\n";
}

void SDMPrintLateXController::copyStyleFiles(const BibliographyStyle& style)
{
    FileManager& files = FileManager::defaultManager();
    const auto copy = [&](const std::string& name, const std::string& extension) {
        Ref<String> source = pathForResource(*String::withUTF8(name), String::withUTF8(extension).get());
        if (source)
            files.copyItemAtPath(*source, *latexPath_->stringByAppendingPathComponent(*source->lastPathComponent()));
    };
    copy(style.name, "bst");
    if (const std::string extra = style.extraFile; !extra.empty())
        copy(extra.substr(0, extra.rfind('.')), extra.substr(extra.rfind('.') + 1));
}

void SDMPrintLateXController::createLaTeX()
{
    if (!subject_)
        return;
    latexPath_ = makePrintWorkDirectory(nullptr);
    if (textView_)
        textView_->setString(*""_s);
    if (!latexPath_) {
        printString(*"File tessarine could not be created!"_s);
        return;
    }
    const size_t styleIndex = bibliographyStylePopUp_ ? bibliographyStylePopUp_->indexOfSelectedItem() : 0;
    const BibliographyStyle& style = bibliographyStyles()[styleIndex < bibliographyStyles().size() ? styleIndex : 0];
    Ref<String> preamble = preambleWithStyle(&style);
    imageCounter_ = 0;
    printString(*String::withFormat("Generating LaTeX (%@) ... ", {latexPath_.get()}));
    Ref<Dictionary> identifiers = SDMSection::buildIdentifierDicForSection(*subject_);
    mainMatterSections_.clear();
    appendixSections_.clear();

    std::string text = abstractLatex(identifiers.get());
    SDMSection::setHighestSectionTag(*"section"_s);
    text += SDMSection::latexRepresentationWithLaTeXGenerator(*this, *subject_, identifiers.get())->utf8();
    printString(*"\n"_s);
    text += linkedSectionsLatex(identifiers.get());

    const bool cites = text.find("\\cite") != std::string::npos;
    if (cites && bibliographyButton())
        bibliographyButton()->setState(1);
    const bool withBibliography = cites || isOn(bibliographyButton());
    printString(*"CreatingBibliography\n"_s);
    const std::string bibliography = withBibliography ? bibliographyText() : std::string();

    printString(*"WritingFiles\n"_s);
    std::string head = preamble->length() > 0 ? preamble->utf8() + "\n" : std::string();
    if (isOn(indexButton()))
        head += "\\makeindex\n";
    head += "\\begin{document}\n";
    if (isOn(titlePageButton()))
        head += titlePage();
    text = head + text;
    if (isOn(listOfFiguresButton()))
        text += "\\listoffigures\n";
    if (isOn(listOfTablesButton()))
        text += "\\listoftables\n";
    if (withBibliography && !bibliographyKeys_.empty())
        text += "\\bibliographystyle{" + std::string(style.name) + "}\n\\bibliography{output}\n";
    if (isOn(indexButton()))
        text += "\\printindex\n";
    text += "\\end{document}\n\n";
    latexText_ = text;

    Ref<String> texPath = latexPath_->stringByAppendingPathComponent(*"output.tex"_s);
    if (!String::withUTF8(text)->writeToFile(*texPath, true, StringEncoding::UTF8)) {
        printString(*String::withFormat("FileSaveError %@", {texPath.get()}));
        return;
    }
    printString(*String::withUTF8(text));
    copyStyleFiles(style);
    if (!String::withUTF8(bibliography)->writeToFile(*latexPath_->stringByAppendingPathComponent(*"output.bib"_s), true, StringEncoding::UTF8)) {
        printString(*"bibString could not be saved!"_s);
        return;
    }
    printString(*"CompilingLaTeX ...\n"_s);
    const bool twoPasses = isOn(tableOfContentsButton()) || isOn(listOfFiguresButton()) || isOn(listOfTablesButton()) || text.find("\\ref{") != std::string::npos;
    Ref<String> script = typesettingScriptPath(nullptr, twoPasses);
    Ref<String> pdf = script ? runTypesettingScript(*script, *latexPath_, *"output"_s) : nullptr;
    if (!pdf) {
        Ref<String> reason = SRErrorManager::message();
        printString(reason ? *reason : *"The typesetting failed."_s);
        return;
    }
    printString(*String::withFormat("\n%@\n", {pdf.get()}));
    Workspace::openFile(*pdf);
}

bool SDMPrintLateXController::isSectionPartOfDocument(OVObject& section)
{
    for (OVObject* each = &section; each; each = as<OVObject>(nilForNull(each->valueForKey(*"backTo_Section_subsections"_s)).get()))
        if (each == subject_.get())
            return true;
    return false;
}

int SDMPrintLateXController::sectionIncludeMode()
{
    return referencedSectionsPopUp_ ? static_cast<int>(referencedSectionsPopUp_->indexOfSelectedItem()) : 0;
}

void SDMPrintLateXController::addMainMatterSection(OVObject& section)
{
    for (const Ref<OVObject>& each : mainMatterSections_)
        if (each.get() == &section)
            return;
    mainMatterSections_.push_back(&section);
}

void SDMPrintLateXController::addAppendixSection(OVObject& section)
{
    for (const Ref<OVObject>& each : appendixSections_)
        if (each.get() == &section)
            return;
    appendixSections_.push_back(&section);
}

void SDMPrintLateXController::addBibliographyId(Object& entryKey)
{
    for (const Ref<Object>& each : bibliographyKeys_)
        if (each->isEqual(&entryKey))
            return;
    bibliographyKeys_.push_back(&entryKey);
}

Ref<String> SDMPrintLateXController::writePDFRepresentationForImage(OVObject& figure)
{
    if (!latexPath_)
        return nullptr;
    const std::string name = "figure" + std::to_string(imageCounter_);
    Ref<String> path = latexPath_->stringByAppendingPathComponent(*String::withUTF8(name + ".pdf"));
    Ref<Data> pdf = SDMImage::convertImage(figure, "pdf"_s.get());
    if (!pdf || !pdf->writeToFile(*path, true)) {
        printString(*String::withFormat("%@ could not be written!", {path.get()}));
        return nullptr;
    }
    ++imageCounter_;
    return String::withUTF8(name);
}

void SDMPrintLateXController::registerDoneObjectID(OVObject& section) { doneObjects_.insert(&section); }

void SDMPrintLateXController::registerReferencedObject(OVObject& record) { referencedObjects_.insert(&record); }
