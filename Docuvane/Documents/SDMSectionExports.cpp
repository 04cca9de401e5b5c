/*
 * Turns a section tree into LaTeX or HTML by building one attributed string of the whole tree,
 * without the root's own title, and handing it to a free function of the same name.
 */
#include "Docuvane/Documents/SDMSection.h"

#include "Docuvane/Documents/SDMHTMLRepresentation.h"
#include "Docuvane/Documents/SDMLatexRepresentation.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/MutableAttributedString.h"

Ref<String> SDMSection::latexRepresentationWithLaTeXGenerator(SDMLaTeXGenerator& generator, OVObject& section, Dictionary* identifierDic)
{
    // The leading :: reaches the free function, which the member's own name would hide.
    return ::latexRepresentationWithLaTeXGenerator(*attributedStringForLevel(0, false, section, identifierDic), generator, identifierDic);
}

Ref<String> SDMSection::htmlRepresentationWithHTMLGenerator(SDMHTMLGenerator& generator, OVObject& section, Dictionary* identifierDic)
{
    Ref<String> html = ::htmlRepresentationWithHTMLGenerator(*attributedStringForLevel(0, false, section, identifierDic), generator, identifierDic);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    Ref<String> style = defaults.stringForKey(*"GenerateHTMLDefaultStyle"_s);
    Ref<String> frame = defaults.stringForKey(*"GenerateHTMLDefaultFrame"_s);
    // A non-empty default frame switches the style prefix off, and a missing or empty style also
    // leaves the HTML as generated.
    if (style && style->length() > 0 && (!frame || frame->length() == 0))
        return style->stringByAppendingString(*html);
    return html;
}
