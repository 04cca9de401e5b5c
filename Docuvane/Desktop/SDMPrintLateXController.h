#pragma once

#include "Docuvane/Documents/SDMExportGenerators.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <set>
#include <string>
#include <vector>

class Button;
class Dictionary;
class OVObject;
class PopUpButton;
class TextView;

// The owner of the form "LaTeXPrint": writes a document as "output.tex" (with "output.bib" and the
// pictures) into a fresh private work folder, typesets it with the printing kit's script and opens
// the PDF. The user picks a document class (the `SDM_DocumentClass` records), a bibliography style,
// the parts of the output and how sections that links point to are taken in. It is the LaTeX
// generator the conversion of the document's text calls back.
//
// Main thread only; the script runs to its end while the form waits.
class SDMPrintLateXController : public Object, public GSMarkupMadeObject, public SDMLaTeXGenerator {
    OBJECT_CLASS(SDMPrintLateXController)
public:
    struct BibliographyStyle {
        const char* name;
        const char* preambleLine; // empty: none
        const char* extraFile;    // empty: none
    };
    // In the order of the style pop-up.
    static const std::vector<BibliographyStyle>& bibliographyStyles();

    // The exported section or document.
    void setSubject(OVObject* subject) { subject_ = subject; }
    OVObject* subject() const { return subject_.get(); }

    PopUpButton* documentClassPopUp() const { return documentClassPopUp_.get(); }
    PopUpButton* bibliographyStylePopUp() const { return bibliographyStylePopUp_.get(); }
    PopUpButton* referencedSectionsPopUp() const { return referencedSectionsPopUp_.get(); }
    Button* titlePageButton() const { return titlePageButton_.get(); }
    Button* tableOfContentsButton() const { return tableOfContentsButton_.get(); }
    Button* bibliographyButton() const { return bibliographyButton_.get(); }
    Button* indexButton() const { return indexButton_.get(); }
    Button* listOfFiguresButton() const { return listOfFiguresButton_.get(); }
    Button* listOfTablesButton() const { return listOfTablesButton_.get(); }
    TextView* textView() const { return textView_.get(); }

    // Switches off; the pop-ups filled with the document classes and the styles.
    void awakeFromSleep() override;
    // The title-page switch turned on asks for the exported record's title, authors, organization
    // and thanks (SDMTitleAuthorsController).
    void titlePageClicked();
    // The export: output.tex, output.bib, the style files, then the typesetting; the PDF opened.
    void createLaTeX();
    void printString(const String& text);
    // The work folder of the last export, or nil.
    String* latexPath() const { return latexPath_.get(); }
    // The text of the last output.tex.
    const std::string& latexText() const { return latexText_; }

    // Generator.
    bool isSectionPartOfDocument(OVObject& section) override;
    int sectionIncludeMode() override;
    void addMainMatterSection(OVObject& section) override;
    void addAppendixSection(OVObject& section) override;
    void addBibliographyId(Object& entryKey) override;
    Ref<String> writePDFRepresentationForImage(OVObject& figure) override;
    void registerDoneObjectID(OVObject& section) override;
    void registerReferencedObject(OVObject& record) override;

private:
    Ref<String> preambleWithStyle(const BibliographyStyle* style);
    std::string abstractLatex(Dictionary* identifiers);
    std::string linkedSectionsLatex(Dictionary* identifiers);
    std::string bibliographyText();
    std::string titlePage();
    void copyStyleFiles(const BibliographyStyle& style);
    bool isOn(Button* button) const;

    Ref<OVObject> subject_;
    WeakRef<PopUpButton> documentClassPopUp_;
    WeakRef<PopUpButton> bibliographyStylePopUp_;
    WeakRef<PopUpButton> referencedSectionsPopUp_;
    WeakRef<Button> titlePageButton_;
    WeakRef<Button> tableOfContentsButton_;
    WeakRef<Button> bibliographyButton_;
    WeakRef<Button> indexButton_;
    WeakRef<Button> listOfFiguresButton_;
    WeakRef<Button> listOfTablesButton_;
    WeakRef<TextView> textView_;
    Ref<String> latexPath_;
    std::string latexText_;
    int imageCounter_ = 0;
    std::vector<Ref<OVObject>> mainMatterSections_;
    std::vector<Ref<OVObject>> appendixSections_;
    std::set<const Object*> doneObjects_;
    std::set<const Object*> referencedObjects_;
    std::vector<Ref<Object>> bibliographyKeys_;
};
