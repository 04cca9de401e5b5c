#pragma once

#include "Docuvane/Documents/SDMExportGenerators.h"

#include <set>
#include <string>
#include <vector>

class Dictionary;
class OVObject;
class String;

// The LaTeX export of a document, section or book as far as it needs no form: the generator the
// conversion of document text calls back (figure files and their counter, linked sections for
// the main matter or appendix, cited bibliography entries) and the LaTeX of the exported
// record's abstract, content and collected sections. The print form derives from it and adds its
// switches, the preamble and the typesetting. Main thread only.
class SDMLaTeXExport : public SDMLaTeXGenerator {
public:
    struct BibliographyStyle {
        const char* name;
        const char* preambleLine; // empty: none
        const char* extraFile;    // empty: none
        // A style TeX Live lacks is its base style ("unsrt" or "plainnat") under the style's
        // name; empty for a style TeX Live has.
        const char* baseStyle;
        // The options with which the extra file loads natbib.
        const char* natbibOptions;
    };
    // In the order of the form's style pop-up.
    static const std::vector<BibliographyStyle>& bibliographyStyles();

    virtual ~SDMLaTeXExport() = default;

    void setSubject(OVObject* subject) { subject_ = subject; }
    OVObject* subject() const { return subject_.get(); }
    // The work folder the figure files go to.
    void setLatexPath(Ref<String> path) { latexPath_ = std::move(path); }
    String* latexPath() const { return latexPath_.get(); }
    int imageCounter() const noexcept { return imageCounter_; }

    // The figure counter back to 0 and no collected sections, as each export starts.
    void beginExport();
    // The abstract ("\begin{abstract}" for a section, front matter for a book) and, with
    // contents, "\tableofcontents"; nothing when the record's entity has no abstract.
    std::string abstractLatex(Dictionary* identifiers, bool contents);
    // The record's text: a section's without its title, a book's chapters in sortIndex order
    // (ties by key) with their documents.
    std::string contentLatex(Dictionary* identifiers);
    // The sections links collected for the main matter, then those for the appendix.
    std::string linkedSectionsLatex(Dictionary* identifiers);
    // The BibTeX text of the cited entries, in citation order.
    std::string bibliographyText();
    const std::vector<Ref<Object>>& bibliographyKeys() const noexcept { return bibliographyKeys_; }

    // Progress and errors; logged unless a form shows them.
    virtual void printString(const String& text);

    // Generator.
    bool isSectionPartOfDocument(OVObject& section) override;
    void addMainMatterSection(OVObject& section) override;
    void addAppendixSection(OVObject& section) override;
    void addBibliographyId(Object& entryKey) override;
    Ref<String> writePDFRepresentationForImage(OVObject& figure) override;
    void registerDoneObjectID(OVObject& section) override;
    void registerReferencedObject(OVObject& record) override;

private:
    std::string bookLatex(OVObject& book, Dictionary* identifiers);

    Ref<OVObject> subject_;
    Ref<String> latexPath_;
    int imageCounter_ = 0;
    std::vector<Ref<OVObject>> mainMatterSections_;
    std::vector<Ref<OVObject>> appendixSections_;
    std::set<const Object*> doneObjects_;
    std::set<const Object*> referencedObjects_;
    std::vector<Ref<Object>> bibliographyKeys_;
};
