#pragma once

#include <string>
#include <vector>

// The LaTeX document classes a database starts with: the resource "DefaultDocumentClasses.txt",
// where a line "#Name:" starts a class and the lines up to the next such line are its preamble.
struct SDMDocumentClassText {
    std::string name;
    std::string preamble;
};

std::vector<SDMDocumentClassText> parseDocumentClasses(const std::string& text);
// The classes of the resource; empty (logged) without it.
std::vector<SDMDocumentClassText> defaultDocumentClasses();
