#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <string>

class Array;
class MutableArray;
class OVEditingContext;
class OVObject;
class SDMCountCenter;
class String;

// The section class: operations on the section records of a document (`SDM_Section`, the root
// `SDM_Document`) and the document file, a section tree as XML text. Class operations only.
class SDMSection {
public:
    // The root of the section's tree (nil for nil), following the parents.
    static OVObject* rootSectionForSection(OVObject* section);
    // The document's count centre, made on first request and kept for the process; nil for a root
    // without global identity. Safe on any thread.
    static Ref<SDMCountCenter> countCenterForDocument(OVObject& root);

    // The document file: the section element of the tree, with the records of `exported` written
    // as references and every record written added to it. Texts are written unescaped.
    static Ref<String> xmlForSection(OVObject& section, MutableArray& exported);
    // One text object's element; empty text for an entity without element name.
    static Ref<String> xmlForDatabaseObject(OVObject& textObject, MutableArray& exported);
    // The new root section read into the context; nil when the text does not start with a section
    // element, nests deeper than 256 sections or cannot be read, and then nothing stays inserted.
    static Ref<OVObject> sectionForFileXMLRepresentation(const String& text, OVEditingContext& context);
    // The document file of the section; nil with a message when a title, body or value would
    // not read back whole.
    static Ref<String> documentFileText(OVObject& section, std::string& message);
    // Writes the section's document file to the path as UTF-8 in one atomic write. NO with a
    // message when a title, body or value would not read back whole (the old file stays) or the
    // write failed.
    static bool writeDocumentFile(OVObject& section, const String& path, std::string& message);

    SDMSection() = delete;
};
