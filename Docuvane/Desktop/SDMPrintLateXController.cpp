// The LaTeX print form: the document's LaTeX in a work folder, typeset and opened.
#include "Docuvane/Desktop/SDMPrintLateXController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Printing/PrintWorkDirectories.h"
#include "Appterra/Printing/TypesettingScript.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Docuvane/Desktop/SDMExportSupport.h"
#include "Docuvane/Desktop/SDMTitleAuthorsController.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Processes/UserAccounts.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/StringEncoding.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Text/TextView.h"

// Registers the two actions and the outlet setters under string names. Whoever looks them up does
// so by these strings, so renaming a method or field here must leave its string unchanged unless
// the users of the name change too.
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
             c.keySetter("setButton:", &setPanelOutlet<SDMPrintLateXController, Button, &SDMPrintLateXController::button_>);
             c.keySetter("setTextView:", &setPanelOutlet<SDMPrintLateXController, TextView, &SDMPrintLateXController::textView_>););

namespace {

// Null and values that are not strings both become empty text, so callers test for emptiness
// alone.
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

// Empty text skips the conversion and stays empty.
std::string latexOf(const std::string& text) { return text.empty() ? text : latexRepresentation(*String::withUTF8(text))->utf8(); }

// A record without an entity counts as no book, so its class list is not narrowed.
bool isBook(OVObject& record) { return record.entity() && record.entity()->isKindOfEntityNamed(*"SDM_Book"_s); }

// The document classes by name; a book's only those whose name holds "Book".
Ref<Array> documentClassRecords(OVObject& subject)
{
    OVEditingContext* context = subject.editingContext();
    // A missing context or a model without the entity gives an empty array, not null, so callers
    // can loop over the result unchecked.
    if (!context || !context->entityNamed(*"SDM_DocumentClass"_s, false))
        return Array::array();
    Ref<Array> byName = Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"name"_s, true).get()});
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName("SDM_DocumentClass"_s.get(), nullptr, byName.get());
    Ref<Array> found = context->objectsWithFetchSpecification(*specification);
    auto classes = MutableArray::array();
    for (const Ref<Object>& each : found ? found->elements() : Array::Elements {})
        if (auto* record = as<OVObject>(each.get())) {
            const std::string name = textOf(nilForNull(record->valueForKey(*"name"_s)).get());
            // Records without a name are dropped, which the casts in awakeFromSleep rely on. The
            // search for "Book" is case-sensitive: a book is offered "My Book" but not "Notebook"
            // or "Report".
            if (!name.empty() && (!isBook(subject) || name.find("Book") != std::string::npos))
                classes->addObject(record);
        }
    return classes;
}

// The program the setting names when a file is there; nil otherwise.
Ref<String> scriptOfSetting(const char* key)
{
    // An unset key, an empty path and a path with no file give the same nil, so the caller can
    // fall back or report without telling them apart.
    Ref<String> path = UserDefaults::standardUserDefaults().stringForKey(*String::withUTF8(key));
    return path && path->length() > 0 && FileManager::defaultManager().fileExistsAtPath(*path) ? path : nullptr;
}

} // namespace

// Brings the form to its starting state: options off and pop-ups filled. Each outlet is tested
// first, so a form lacking some of the controls still works.
void SDMPrintLateXController::awakeFromSleep()
{
    for (Button* each : {titlePageButton(), tableOfContentsButton(), bibliographyButton(), indexButton(), listOfFiguresButton(), listOfTablesButton()})
        if (each)
            each->setState(0);
    if (button_) {
        // The button stays pushed in after a click, and createLaTeX takes that state as the
        // request to run. It pushes the button out again when it ends.
        button_->setButtonType(PushOnPushOffButton);
        button_->setState(0);
    }
    if (bibliographyStylePopUp_) {
        bibliographyStylePopUp_->removeAllItems();
        // Titles are added in the order of bibliographyStyles(), because createLaTeX uses the
        // selected index directly as an index into that list.
        for (const BibliographyStyle& style : bibliographyStyles())
            bibliographyStylePopUp_->addItemWithTitle(*String::withUTF8(style.name));
    }
    // Filled only when empty, so items the form already brings are kept. The position matters, not
    // the title: sectionIncludeMode answers 0 for "Title only", 1 for "Main matter" and 2 for
    // "Appendix" when these items are used.
    if (referencedSectionsPopUp_ && referencedSectionsPopUp_->numberOfItems() == 0)
        for (const char* mode : {"Title only", "Main matter", "Appendix"})
            referencedSectionsPopUp_->addItemWithTitle(*String::withUTF8(mode));
    // The classes offered depend on the document, so without a subject the pop-up is left as it
    // was.
    if (documentClassPopUp_ && subject()) {
        documentClassPopUp_->removeAllItems();
        Ref<Array> classes = documentClassRecords(*subject());
        for (const Ref<Object>& each : *classes)
            documentClassPopUp_->addItemWithTitle(*as<String>(as<OVObject>(each.get())->valueForKey(*"name"_s).get()));
    }
}

void SDMPrintLateXController::titlePageClicked()
{
    // The state is read after the click, so the title form opens when the option is switched on
    // and not when it is switched off.
    if (subject() && isOn(titlePageButton()))
        SDMTitleAuthorsController::runForRecord(*subject());
}

void SDMPrintLateXController::printString(const String& text)
{
    if (textView_)
        appendToExportLog(*textView_.get(), text);
}

int SDMPrintLateXController::sectionIncludeMode()
{
    // Without the pop-up the mode is 0, the first entry.
    return referencedSectionsPopUp_ ? static_cast<int>(referencedSectionsPopUp_->indexOfSelectedItem()) : 0;
}

bool SDMPrintLateXController::isOn(Button* each) const { return each && each->state() != 0; }

// Needs a subject, which createLaTeX checks beforehand. The class is found again by its title; if
// several records share the name, the last one's preamble is used, and with no match the preamble
// starts empty.
Ref<String> SDMPrintLateXController::preambleWithStyle(const BibliographyStyle& style)
{
    std::string preamble;
    Ref<String> chosen = documentClassPopUp_ ? documentClassPopUp_->titleOfSelectedItem() : nullptr;
    Ref<Array> classes = documentClassRecords(*subject());
    for (const Ref<Object>& each : *classes)
        if (auto* record = as<OVObject>(each.get()); chosen && textOf(nilForNull(record->valueForKey(*"name"_s)).get()) == chosen->utf8())
            preamble = textOf(nilForNull(record->valueForKey(*"preamble"_s)).get());
    // Ends the stored preamble with a line break, so the style's line or the text that follows
    // starts on a line of its own.
    if (!preamble.empty() && preamble.back() != '\n')
        preamble += "\n";
    // An empty style line adds nothing, and a line the preamble already contains is not repeated,
    // which keeps a package from being loaded twice.
    if (*style.preambleLine && preamble.find(style.preambleLine) == std::string::npos)
        preamble += std::string(style.preambleLine) + "\n";
    return String::withUTF8(preamble);
}

// Builds the title commands from the record, with empty text for attributes its entity lacks.
// Needs a subject. The result belongs after \begin{document}, since \maketitle typesets the page
// there.
std::string SDMPrintLateXController::titlePage()
{
    OVObject& record = *subject();
    const auto value = [&](const char* key) { return textOf(attributeValue(record, key).get()); };
    std::string thanks = value("thanks");
    // The record's own thanks win. Otherwise the setting must read "yes" in upper or lower case
    // before the standard message is used; the resource bundle is asked for first, for its effect
    // alone, ahead of the message lookup.
    if (Ref<String> footNote = UserDefaults::standardUserDefaults().stringForKey(*"TessarineFootNote"_s);
        thanks.empty() && footNote && footNote->uppercaseString()->utf8() == "YES") {
        docuvaneResourcesBundle();
        thanks = SRErrorManager::messageForErrorCode(8, docuvaneProjectKey())->utf8();
    }
    std::string authors = value("authors");
    // With no authors in the record, the account's login name is used, and if the lookup fails the
    // author stays empty.
    if (UserAccount account; authors.empty() && lookUpUserAccount("", account))
        authors = account.loginName;
    // The thanks go inside the title's braces: title "Sets" with thanks "Draft" gives
    // \title{Sets\thanks{Draft}}, and without thanks just \title{Sets}.
    std::string page = "\\title{" + latexOf(value("title")) + (thanks.empty() ? "" : "\\thanks{" + latexOf(thanks) + "}") + "}\n";
    page += "\\author{" + latexOf(authors) + " \\\\ " + latexOf(value("organization")) + "}\n";
    auto* creation = as<Date>(attributeValue(record, "creation").get());
    // An empty \date{} is written when there is no creation date, because LaTeX prints today's
    // date if the command is left out.
    page += "\\date{" + (creation ? latexOf(creation->description()->utf8()) : std::string()) + "}\n";
    return page + "\\maketitle\n\n";
}

// A style TeX Live lacks gets its base style's file under its own name, found where BibTeX finds
// it; its extra package loads natbib with the style's options.
void SDMPrintLateXController::copyStyleFiles(const BibliographyStyle& style)
{
    if (*style.baseStyle) {
        Ref<Data> found;
        const Ref<String> baseFile = String::format("%s.bst", style.baseStyle);
        if (Task::run(*"/usr/bin/kpsewhich"_s, Array::withObjects({baseFile}).get(), nullptr, &found, nullptr) == 0 && found) {
            std::string path(found->view());
            // kpsewhich ends its answer with a line break, which would become part of the file
            // name. For "/a/plain.bst" plus a line break, the last other character is at 11, so
            // erasing starts at 12.
            path.erase(path.find_last_not_of('\n') + 1);
            const Ref<String> target = latexPath()->stringByAppendingPathComponent(*String::format("%s.bst", style.name));
            FileManager::defaultManager().copyItemAtPath(*String::withUTF8(path), *target);
        } else {
            printString(*String::format("TeX Live has no %@: the style %s is not typeset.\n", baseFile.get(), style.name));
        }
    }
    if (const std::string extra = style.extraFile; !extra.empty()) {
        // The package name is the file name up to its last dot, "abc.sty" giving "abc", because
        // LaTeX expects \ProvidesPackage to name the file it was loaded from.
        const std::string package = extra.substr(0, extra.rfind('.'));
        const std::string text = "\\NeedsTeXFormat{LaTeX2e}\n\\ProvidesPackage{" + package + "}\n\\RequirePackage[" + style.natbibOptions +
            "]{natbib}\n\\endinput\n";
        String::withUTF8(text)->writeToFile(*latexPath()->stringByAppendingPathComponent(*String::withUTF8(extra)), true, StringEncoding::UTF8);
    }
}

// Runs the whole export before returning: work folder, body, head, files, then typesetting. Each
// path past the pushed-out check sets the button's state back to 0, so the next click starts a new
// run. A form without the button runs as well.
void SDMPrintLateXController::createLaTeX()
{
    // Pushed out while nothing runs: nothing to stop, the script runs while the form waits.
    if (!isOn(button()) && button())
        return;
    if (!subject()) {
        printString(*"There is no document to print.\n"_s);
        if (button_)
            button_->setState(0);
        return;
    }
    docuvaneResourcesBundle(); // the style files
    if (textView_)
        textView_->setString(*""_s);
    setLatexPath(makePrintWorkDirectory(nullptr));
    const size_t styleIndex = bibliographyStylePopUp_ ? bibliographyStylePopUp_->indexOfSelectedItem() : 0;
    // An index outside the list falls back to the first style. That covers -1 for no selection,
    // which becomes a very large size_t. The list must hold at least one style.
    const BibliographyStyle& style = bibliographyStyles()[styleIndex < bibliographyStyles().size() ? styleIndex : 0];
    if (!latexPath()) {
        printString(*"File tessarine could not be created!\n"_s);
    } else {
        printString(*String::withFormat("Generating LaTeX (%@) ... ", {latexPath()}));
        beginExport();
        Ref<Dictionary> identifiers = SDMSection::buildIdentifierDicForSection(*subject());
        // The body is generated before the head and the bibliography, since its text decides
        // whether a bibliography is needed. The same identifiers go to the abstract, the contents
        // and the linked sections.
        std::string text = abstractLatex(identifiers.get(), isOn(tableOfContentsButton()));
        text += contentLatex(identifiers.get());
        printString(*"\n"_s);
        text += linkedSectionsLatex(identifiers.get());
        // A citation in the text switches the option on, so the form shows what is being done. The
        // search also matches longer commands such as \citep.
        if (text.find("\\cite") != std::string::npos && bibliographyButton())
            bibliographyButton()->setState(1);
        // The text is searched again instead of relying on the option, so citations count even on
        // a form without that button.
        const bool withBibliography = text.find("\\cite") != std::string::npos || isOn(bibliographyButton());
        printString(*"CreatingBibliography\n"_s);
        const std::string bibliography = withBibliography ? bibliographyText() : std::string();

        printString(*"WritingFiles\n"_s);
        std::string head = preambleWithStyle(style)->utf8();
        head += head.empty() ? "" : "\n";
        // \makeindex is allowed only in the preamble, so it must come before \begin{document}. The
        // same option adds \printindex at the end.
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
        // The name output refers to the output.bib that writeFiles saves beside the text. With no
        // keys the commands are left out even if the option is on, because LaTeX reports an error
        // for an empty bibliography.
        if (withBibliography && !bibliographyKeys().empty())
            text += "\\bibliographystyle{" + std::string(style.name) + "}\n\\bibliography{output}\n";
        if (isOn(indexButton()))
            text += "\\printindex\n";
        text += "\\end{document}\n\n";
        // Kept before the files are written, so the text is there even when saving fails.
        latexText_ = text;
        if (writeFiles(text, bibliography, style))
            typeset();
    }
    if (button_)
        button_->setState(0);
}

// Saves the text first and stops at the first of the two files that fails, in which case
// createLaTeX does not typeset. The base name output must agree with the \bibliography command and
// with the name typeset passes to the script.
bool SDMPrintLateXController::writeFiles(const std::string& text, const std::string& bibliography, const BibliographyStyle& style)
{
    Ref<String> texPath = latexPath()->stringByAppendingPathComponent(*"output.tex"_s);
    if (!String::withUTF8(text)->writeToFile(*texPath, true, StringEncoding::UTF8)) {
        printString(*String::withFormat("FileSaveError %@\n", {texPath.get()}));
        return false;
    }
    printString(*String::withUTF8(text));
    // Has no say in the result: a base style that is not found is logged and the remaining files
    // are still written.
    copyStyleFiles(style);
    // Written even when the bibliography is empty.
    if (!String::withUTF8(bibliography)->writeToFile(*latexPath()->stringByAppendingPathComponent(*"output.bib"_s), true, StringEncoding::UTF8)) {
        printString(*"bibString could not be saved!\n"_s);
        return false;
    }
    return true;
}

// The script of the setting runs in the printing kit's sandbox; the PDF is opened only when it
// ended well and left one.
void SDMPrintLateXController::typeset()
{
    // With the index option on, its own script is preferred, but if that setting names no existing
    // file the plain script is used.
    Ref<String> script = isOn(indexButton()) ? scriptOfSetting("GenerateLaTeXWithIndexScript") : nullptr;
    if (!script)
        script = scriptOfSetting("GenerateLaTeXScript");
    if (!script) {
        printString(*"No typesetting script: the setting GenerateLaTeXScript names no file. Nothing was typeset.\n"_s);
        return;
    }
    printString(*"CompilingLaTeX ...\n"_s);
    // Cleared before the run, so a message read after a failure does not come from an earlier
    // operation.
    SRErrorManager::clear();
    Ref<Data> said;
    Ref<String> pdf = runTypesettingScript(*script, *latexPath(), *"output"_s, &said);
    // The script's output is shown before the result is checked, so the log of a failed run can be
    // read too.
    if (said && said->length() > 0)
        printString(*String::withCharacters(decodeUTF8Replacing(said->view())));
    if (!pdf) {
        Ref<String> reason = SRErrorManager::message();
        printString(*String::withFormat("\n%@\n", {reason ? reason.get() : "The typesetting failed."_s.get()}));
        // The message has been shown in the form, so it is cleared and does not linger for later
        // code to report again.
        SRErrorManager::clear();
        return;
    }
    printString(*String::withFormat("\n%@\n", {pdf.get()}));
    Workspace::openFile(*pdf);
}
