#pragma once

// LaTeX bodies typeset by pdflatex through the printing kit's runner and sandbox, in a fixed
// preamble, and read back by pdftotext.

#include "Appterra/Printing/PrintWorkDirectories.h"
#include "Appterra/Printing/TypesettingScript.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/StringTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"

#include <string>
#include <vector>

struct TypesetResult {
    bool available = false; // pdflatex and pdftotext run here
    bool typeset = false;
    std::string words;      // what pdftotext reads of the PDF
    std::string failure;
};

// A private work folder of the printing kit, removed when it goes.
class TypesettingFolder {
public:
    TypesettingFolder()
        : path_(makePrintWorkDirectory(nullptr))
    {
    }
    ~TypesettingFolder()
    {
        if (path_)
            FileManager::defaultManager().removeItemAtPath(*path_);
    }
    TypesettingFolder(const TypesettingFolder&) = delete;
    TypesettingFolder& operator=(const TypesettingFolder&) = delete;

    std::string path() const { return path_ ? path_->utf8() : std::string(); }

private:
    Ref<String> path_;
};

inline bool programRunsHere(const char* name)
{
    return Task::run(*"/bin/sh"_s, Array::withObjects({"-c"_s, String::withUTF8(std::string("command -v ") + name + " >/dev/null")}).get(), nullptr, nullptr, nullptr) == 0;
}

// The body in the preamble (amsmath, breqn, graphicx, float) typeset in the folder, beside the
// pictures it names.
inline TypesetResult typesetLatexBody(const std::string& body, const std::string& folder)
{
    TypesetResult result;
    if (!programRunsHere("pdflatex") || !programRunsHere("pdftotext"))
        return result;
    result.available = true;
    const std::string document = "\\documentclass{article}\n\\usepackage{amsmath}\n\\usepackage{breqn}\n\\usepackage{graphicx}\n\\usepackage{float}\n"
                                 "\\begin{document}\n"
        + body + "\n\\end{document}\n";
    const Ref<String> texPath = String::withUTF8(folder + "/output.tex");
    if (!String::withUTF8(document)->writeToFile(*texPath, true, StringEncoding::UTF8)) {
        result.failure = "output.tex could not be written";
        return result;
    }
    Ref<String> script = typesettingScriptPath(nullptr, false);
    Ref<String> pdf = script ? runTypesettingScript(*script, *String::withUTF8(folder), *"output"_s) : nullptr;
    if (!pdf) {
        result.failure = utf8OrNil(SRErrorManager::message());
        return result;
    }
    result.typeset = true;
    Ref<Data> output;
    Task::run(*"/bin/sh"_s, Array::withObjects({"-c"_s, String::withUTF8("pdftotext -enc UTF-8 '" + pdf->utf8() + "' -")}).get(), nullptr, &output, nullptr);
    result.words = output ? utf8OrNil(String::withData(*output, StringEncoding::UTF8)) : std::string();
    return result;
}

// The words in this order in the text; the first missing one, or empty.
inline std::string firstWordOutOfOrder(const std::string& text, const std::vector<std::string>& words)
{
    size_t from = 0;
    for (const std::string& word : words) {
        const size_t found = text.find(word, from);
        if (found == std::string::npos)
            return word;
        from = found + word.size();
    }
    return {};
}
