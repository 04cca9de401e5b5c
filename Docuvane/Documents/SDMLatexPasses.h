#pragma once

// The passes of the LaTeX representation that turn attachments into LaTeX
// (SDMLatexRepresentation.h): each reads the text and answers it rewritten.

#include "Platform/Core/Runtime/Class.h"

#include <string>

class AttributedString;
class MutableAttributedString;
class SDMLaTeXGenerator;

// Text formulas in math mode, equation arrays and display-formula lines in environments.
Ref<MutableAttributedString> convertFormulasForLatex(const AttributedString& text);
// The attachments of one figure kind (its attribute) as figure floats; pictures named by the
// generator, with the extension.
Ref<MutableAttributedString> convertFiguresForLatex(const AttributedString& text, const String& kindAttribute, SDMLaTeXGenerator& generator,
    const std::u16string& extension);
