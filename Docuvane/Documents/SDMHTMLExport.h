#pragma once

#include "Docuvane/Documents/SDMExportGenerators.h"

#include <map>
#include <string>

class FileWrapper;
class String;

// The HTML export's side of the conversion of document text, as the HTML form and the website
// generator use it: it collects the picture files of the pages, turning PDF and TIFF pictures
// into the format their path names (PDF pages rasterised at 300 dots per inch, white made
// transparent), writes them into a folder and reads the frame page the default
// GenerateHTMLDefaultFrame names. Main thread only.
class SDMHTMLExport : public SDMHTMLGenerator {
public:
    void addFigureFileWrapper(FileWrapper& wrapper, const String& path, int type) override;
    // The folder set; nil until one is.
    Ref<String> destinationPath() override { return destination_; }
    void setDestinationPath(Ref<String> path) { destination_ = std::move(path); }
    // The text of the frame file named by GenerateHTMLDefaultFrame; nil when there is none.
    Ref<MutableString> frame() override;
    // Each collected picture under the last component of its path; a failed write is logged and the
    // others are still written.
    void exportWrappersToDirectory(const String& folder);
    // The collected pictures: path → wrapper.
    const std::map<std::u16string, Ref<FileWrapper>>& figureWrappers() const { return wrappers_; }

    // Progress and errors; logged unless a form shows them.
    virtual void printString(const String& text);

private:
    Ref<String> destination_;
    std::map<std::u16string, Ref<FileWrapper>> wrappers_;
};
