#pragma once

// What the LaTeX and HTML representations of document text ask of the export that writes them:
// the controllers of the document exports adopt these protocols.

#include "Docuvane/Documents/SDMLink.h"

#include <set>
#include <string>
#include <vector>

class FileWrapper;
class MutableString;
class Object;
class OVObject;
class String;

class SDMLaTeXGenerator : public SDMLinkLatexGenerator {
public:
    // Pictures as EPS rather than PDF.
    virtual bool generatePostScript() { return false; }
    // Writes the picture file of the figure record (image, plug-in, graph, simulation) and
    // answers its name without extension; nil when there is none.
    virtual Ref<String> writePDFRepresentationForImage(OVObject& figure) = 0;
    // A section whose title the text holds, in text order.
    virtual void registerDoneObjectID(OVObject& section) = 0;
    // The `txobjectId` of a bibliography entry the text cites.
    virtual void addBibliographyId(Object& entryKey) = 0;
};

class SDMHTMLGenerator {
public:
    virtual ~SDMHTMLGenerator() = default;
    // The data of one picture file under its path relative to the page; type 4 is PNG.
    virtual void addFigureFileWrapper(FileWrapper& wrapper, const String& path, int type) = 0;
    // The folder the page and its sub-pages are written to.
    virtual Ref<String> destinationPath() = 0;
    // A fresh copy of the frame template, or nil.
    virtual Ref<MutableString> frame() = 0;

    // Claims the sub-page's file name for this export: NO when it was made or is being made
    // already, so two documents that link to each other end.
    bool beginSubPage(const String& fileName);
    const std::set<std::u16string>& subPages() const noexcept { return subPages_; }

    // A page of this export is being made; sub-pages are made while the page linking to them is.
    void beginPage() noexcept { ++openPages_; }
    // A character left out of a page, reported once for the whole export.
    void addDroppedCharacter(char16_t character);
    // The page is done: when it was the outermost one, answers the characters left out of it and
    // its sub-pages, in the order first met, and forgets them; else nothing.
    std::vector<char16_t> endPage();

private:
    std::set<std::u16string> subPages_;
    int openPages_ = 0;
    std::vector<char16_t> droppedCharacters_;
};
