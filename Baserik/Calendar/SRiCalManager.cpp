#include "Baserik/Calendar/SRiCalManager.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Strings/CompatibilityExtension.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SRiCalManager, Object, c.keyAccessor("events", &SRiCalManager::events););

namespace {

Ref<String> templatePath(const String& name)
{
    auto type = "ics"_s;
    if (auto path = pathForResource(name, type.get()))
        return path;
    auto ownResources = projectResourcesBundle(*"Baserik"_s);
    return ownResources ? ownResources->pathForResource(name, type.get()) : nullptr;
}

// iCalendar wants CR LF line ends. Every line end of the template becomes one, and a pair of line
// feeds (a blank line, or a CR LF pair once CRs are line feeds) becomes a single one.
Ref<String> withCRLFLineEnds(const String& text)
{
    auto lineFeed = "\n"_s;
    return text.stringByReplacingOccurrencesOfString(*"\r"_s, *lineFeed)
        ->stringByReplacingOccurrencesOfString(*"\n\n"_s, *lineFeed)
        ->stringByReplacingOccurrencesOfString(*lineFeed, *"\r\n"_s);
}

} // namespace

Ref<String> SRiCalManager::icsStringForEvents(const Ref<Array>& events)
{
    return icsStringForEvents(events, nullptr);
}

Ref<String> SRiCalManager::icsStringForEvents(const Ref<Array>& events, const String* icsTemplate)
{
    auto manager = make<SRiCalManager>(events);
    auto defaultName = "iCal"_s;
    const String& name = icsTemplate ? *icsTemplate : *defaultName;
    Ref<String> path = templatePath(name);
    Ref<String> text = path ? c_stringWithContentsOfFile(*path) : nullptr;
    if (!text) {
        SRLog("icsStringForEvents: no readable template %@.ics", &name);
        return nullptr;
    }
    return stringAfterFillingPlaceHoldersFromObject(*withCRLFLineEnds(*text), manager.get(), PlainTextDocumentFormat);
}
