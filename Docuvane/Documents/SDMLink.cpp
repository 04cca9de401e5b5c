#include "Docuvane/Documents/SDMLink.h"

#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/AttributedString.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Colors/Color.h"

Ref<AttributedString> SDMLink::attributedLinkRepresentationForLink(OVObject& link)
{
    auto* text = as<String>(nilForNull(link.valueForKey(*"string"_s)).get());
    Ref<String> visible = text && text->length() > 0 ? Ref<String>(text) : "some link"_s;
    auto attributes = MutableDictionary::dictionary();
    attributes->setObjectForKey(&link, SDMLinkAttributeName());
    attributes->setObjectForKey(Color::redColor().get(), SDMFontAttributeForegroundColor());
    return make<AttributedString>(visible, attributes.get());
}

void SDMLink::assignTargetToLink(OVObject& target, OVObject& link)
{
    target.addObjectToBothSidesOfRelationshipWithKey(&link, *"referencedByLinks"_s);
}
