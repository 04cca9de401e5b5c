/*
 * Each pass rewrites the string's own character buffer and returns the same object, so calls can
 * be chained. Four passes run a fixed table through applyTable; the LaTeX character pass has its
 * own routine, which also takes the text or math choice.
 */
#include "Baserik/TextConversion/NSMutableStringLatexExtension.h"

#include "Baserik/TextConversion/ConversionTables.h"
#include "Baserik/TextConversion/LatexConversion.h"
#include "Baserik/TextConversion/ReplacementTable.h"
#include "Platform/Core/Values/String.h"

namespace {

MutableString& applyTable(MutableString& self, const ReplacementTable& table)
{
    table.applyInPlace(self.mutableCharacters());
    return self;
}

} // namespace

MutableString& replaceControlCharactersForLateX(MutableString& self)
{
    return applyTable(self, latexSpecialCharacters());
}

MutableString& replaceUnicodesForLaTeX(MutableString& self, bool text)
{
    replaceUnicodesWithLatex(self.mutableCharacters(), text);
    return self;
}

// Belongs before replaceUnicodesForHTML: run after it, this pass would escape the "&" of the
// entities just inserted.
MutableString& replaceControlCharactersForHTML(MutableString& self)
{
    return applyTable(self, htmlSpecialCharacters());
}

MutableString& replaceUnicodesForHTML(MutableString& self)
{
    return applyTable(self, unicodeToHTML());
}

MutableString& replaceUnicodesForAscii(MutableString& self)
{
    return applyTable(self, unicodeToASCII());
}
