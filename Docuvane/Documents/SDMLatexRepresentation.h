#pragma once

// Document text as the LaTeX body of a document: formulas in math mode and display environments,
// figures as floats, TAB-separated lines as tables, titles as sectioning commands with labels,
// bullet and "#" lines as lists and links as references.

#include "Platform/Core/Runtime/Class.h"

class AttributedString;
class Dictionary;
class MutableAttributedString;
class SDMLaTeXGenerator;
class String;

// The LaTeX of the text; the generator writes the pictures and learns the sections, records and
// bibliography entries the text refers to. The identifier dictionary is handed on, not used.
Ref<String> latexRepresentationWithLaTeXGenerator(const AttributedString& self, SDMLaTeXGenerator& generator, Dictionary* identifierDic);
// LaTeX's special characters escaped everywhere but in pure-TeX runs. Answers the text.
MutableAttributedString& replaceControlCharactersForLateX(MutableAttributedString& self);
// The sectioning command of a title level: 0 the section class's highest tag, then "\section",
// "\subsection", "\subsubsection", deeper "\paragraph".
Ref<String> latexSectionTagForLevel(int level);
