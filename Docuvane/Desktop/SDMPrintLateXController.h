#pragma once

#include "Docuvane/Documents/SDMLaTeXExport.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <string>

class Button;
class OVObject;
class PopUpButton;
class TextView;

// The owner of the form "LaTeXPrint": writes a document, section or book as "output.tex" (with
// "output.bib", the style files and the figures) into a fresh private work folder, typesets it
// with the script the setting GenerateLaTeXScript names (GenerateLaTeXWithIndexScript with an
// index) and opens the PDF. The person picks a document class (the `SDM_DocumentClass` records),
// a bibliography style, the parts of the output and how sections that links point to are taken
// in. The generator side is SDMLaTeXExport.
//
// The start button stays pushed while an export runs. Main thread only; the script runs to its
// end (or its time limit) while the form waits, and the log view shows what it said.
class SDMPrintLateXController : public Object, public GSMarkupMadeObject, public SDMLaTeXExport {
    OBJECT_CLASS(SDMPrintLateXController)
public:
    PopUpButton* documentClassPopUp() const { return documentClassPopUp_.get(); }
    PopUpButton* bibliographyStylePopUp() const { return bibliographyStylePopUp_.get(); }
    PopUpButton* referencedSectionsPopUp() const { return referencedSectionsPopUp_.get(); }
    Button* titlePageButton() const { return titlePageButton_.get(); }
    Button* tableOfContentsButton() const { return tableOfContentsButton_.get(); }
    Button* bibliographyButton() const { return bibliographyButton_.get(); }
    Button* indexButton() const { return indexButton_.get(); }
    Button* listOfFiguresButton() const { return listOfFiguresButton_.get(); }
    Button* listOfTablesButton() const { return listOfTablesButton_.get(); }
    Button* button() const { return button_.get(); }
    TextView* textView() const { return textView_.get(); }

    // Switches off; the pop-ups filled with the document classes (a book's: those named "...Book...")
    // and the styles; the start button one that stays pushed.
    void awakeFromSleep() override;
    // The title-page switch turned on asks for the exported record's title, authors, organization
    // and thanks (SDMTitleAuthorsController).
    void titlePageClicked();
    // The start button's action: the export, when the button was pushed in; the button is out
    // again once it ended, however it ended.
    void createLaTeX();
    void printString(const String& text) override;
    // The text of the last output.tex.
    const std::string& latexText() const { return latexText_; }

    int sectionIncludeMode() override;

private:
    Ref<String> preambleWithStyle(const BibliographyStyle& style);
    std::string titlePage();
    void copyStyleFiles(const BibliographyStyle& style);
    bool writeFiles(const std::string& text, const std::string& bibliography, const BibliographyStyle& style);
    void typeset();
    bool isOn(Button* button) const;

    WeakRef<PopUpButton> documentClassPopUp_;
    WeakRef<PopUpButton> bibliographyStylePopUp_;
    WeakRef<PopUpButton> referencedSectionsPopUp_;
    WeakRef<Button> titlePageButton_;
    WeakRef<Button> tableOfContentsButton_;
    WeakRef<Button> bibliographyButton_;
    WeakRef<Button> indexButton_;
    WeakRef<Button> listOfFiguresButton_;
    WeakRef<Button> listOfTablesButton_;
    WeakRef<Button> button_;
    WeakRef<TextView> textView_;
    std::string latexText_;
};
