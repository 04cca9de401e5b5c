#pragma once

#include "Platform/Core/Runtime/Class.h"

class AttributedString;
class OVObject;

// The link records of document text (`SDM_Link`): their visible text and their targets. Class
// operations only.
class SDMLink {
public:
    // The link's visible text: its `string`, else "some link", carrying SDMLinkAttributeName with
    // the link and a red SDMFontAttributeForegroundColor.
    static Ref<AttributedString> attributedLinkRepresentationForLink(OVObject& link);
    // Adds the link to the target's `referencedByLinks`, both sides.
    static void assignTargetToLink(OVObject& target, OVObject& link);

    SDMLink() = delete;
};
