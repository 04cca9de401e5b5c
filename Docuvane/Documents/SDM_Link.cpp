/*
 * Finds a link's target by probing its foreign keys in a fixed order and reading the relationship
 * paired with the first one set; the later pairs are not looked at.
 */
#include "Docuvane/Documents/SDM_Link.h"

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"

DEFINE_CLASS(SDM_Link, OVCustomClassProtocol, c.derivedKey("target", &SDM_Link::target););

Ref<Object> SDM_Link::target(OVObject& link)
{
    static const struct {
        const char* foreignKey;
        const char* record;
    } targets[] = {{"backToSectionreferencedByLinksId", "backTo_Section_referencedByLinks"},
        {"backToTextObjectreferencedByLinksId", "backTo_TextObject_referencedByLinks"},
        {"backToBibliographyreferencedByLinksId", "backTo_Bibliography_referencedByLinks"}};
    // Table order decides: with both the section and the bibliography key set, the section is
    // returned.
    for (const auto& each : targets)
        if (link.boolForKey(*String::withUTF8(each.foreignKey)))
            return nilForNull(link.valueForKey(*String::withUTF8(each.record)));
    return nullptr;
}
