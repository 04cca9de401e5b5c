#pragma once

#include "Platform/Core/Runtime/Class.h"

class AttributedString;
class OVObject;
class String;

// What the LaTeX text of a link asks of the LaTeX export. Operations answer nothing unless the
// adopter overrides them.
class SDMLinkLatexGenerator {
public:
    virtual ~SDMLinkLatexGenerator() = default;
    virtual bool isSectionPartOfDocument(OVObject& section) { return false; }
    // 0: title only, 1: reference and title, the section added to the main matter, 2: the same
    // added to the appendix.
    virtual int sectionIncludeMode() { return 0; }
    virtual void addMainMatterSection(OVObject& section) {}
    virtual void addAppendixSection(OVObject& section) {}
    // A formula or figure the export refers to.
    virtual void registerReferencedObject(OVObject& record) {}
};

// The link records of document text (`SDM_Link`): their targets and the texts that stand for
// them in the editor and in LaTeX. Class operations only.
class SDMLink {
public:
    // Adds the link to the target's `referencedByLinks`, both sides. A record that holds no links
    // (a book, a stored file: a target id of pasted text may name any record) is logged and left
    // alone; the link keeps no target.
    static void assignTargetToLink(OVObject& target, OVObject& link);
    static bool isBibliographyLink(OVObject& link);
    // The text that stands for the link: a section's title (its first three words and " ..."
    // when longer), "Eq. n", "[citation]", "Fig. d.n"; else its `string`, else "some link".
    static Ref<String> linkRepresentationWithLink(OVObject& link);
    // That text carrying SDMLinkAttributeName with the link and a red SDMFontAttributeForegroundColor.
    static Ref<AttributedString> attributedLinkRepresentationForLink(OVObject& link);
    // "Eq. \ref{formula<key>}" and "Fig. \ref{figure<key>}".
    static Ref<String> latexLinkRepresentationForFormula(OVObject& formula);
    static Ref<String> latexLinkRepresentationForImage(OVObject& figure);
    // The LaTeX text that replaces the linked text in the export.
    static Ref<String> replacementWithLatexGenerator(SDMLinkLatexGenerator& generator, OVObject& link);

    SDMLink() = delete;
};

// Every "<ref>" made "\ref{label}" and every "<pageref>" "\pageref{label}".
Ref<String> stringAfterReplacingRef(const String& self, const String& label);
