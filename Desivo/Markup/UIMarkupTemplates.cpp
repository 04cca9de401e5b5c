/*
 * Looks up a gsmarkup resource by name and reads its file, where a missing path and an unreadable
 * file both leave the text nil, so that one check logs either.
 */
#include "Desivo/Markup/UIMarkupTemplates.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"

Ref<String> markupTemplateNamed(const char* name)
{
    auto resource = String::withUTF8(name);
    auto path = pathForResource(*resource, "gsmarkup"_s.get(), *"Desivo"_s);
    auto text = path ? String::withContentsOfFile(*path, StringEncoding::UTF8) : nullptr;
    if (!text)
        SRLog("The markup template %@ cannot be read", resource);
    return text;
}
