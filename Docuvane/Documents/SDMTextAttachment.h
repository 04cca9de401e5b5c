#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Range.h"
#include "Platform/Graphics/Text/TextAttachment.h"

#include <functional>
#include <string>
#include <vector>

class Dictionary;
class Image;
class MutableAttributedString;
class OVObject;
class String;

// The base of the attachments of document text (carriers): one attachment character that stands
// for a text object, a record of the section. Each kind knows its element of stored body text and
// the attribute that marks its character.
class SDMTextAttachment : public TextAttachment {
    OBJECT_CLASS(SDMTextAttachment)
public:
    using TextAttachment::TextAttachment;

    // One attribute of the element as written: a quoted value is escaped for XML.
    struct ElementAttribute {
        std::string name;
        Ref<String> value;
        bool quoted = false;
    };

    // The record it shows, or nil.
    virtual OVObject* textObject() const { return nullptr; }
    // The picture it shows, or nil.
    virtual Ref<Image> image() const;
    // The file it was made with; else a PNG of its picture named "Figure<key>.png" after its
    // record's key; else nil.
    Ref<FileWrapper> fileWrapper() const override;
    // The element name in stored body text ("formula", "image", "eo", ...); empty for none.
    virtual std::string elementName() const { return {}; }
    // The attribute name marking its character (SDMFormulaAttributeName, ...).
    virtual const String* kindAttributeName() const { return nullptr; }
    // The attributes of its element in order, and the element's contents.
    virtual std::vector<ElementAttribute> elementAttributes() const { return {}; }
    virtual Ref<String> elementContents() const;
    // All kinds but record references stand in a centred paragraph.
    virtual bool centresItsParagraph() const { return true; }
    // A numbered formula gets its label when it is read.
    virtual bool isNumbered() const { return false; }

    // The attributes of its character: font and section of the replaced text's first character
    // (`first`), a centred paragraph where the kind asks for one, the kind's attribute and the
    // platform's attachment attribute, both the carrier.
    Ref<Dictionary> attachmentAttributes(const Dictionary& first);
    // Replaces the range by its one character; `length` is 1 afterwards. NO for an empty range.
    virtual bool awakeInRange(Range range, MutableAttributedString& text, size_t& length);
};

// What the reader hands a kind's maker: the section (nil for text of no section: a formula made
// from MathML alone), the record the element names (nil when missing), the copy flag, the
// element's attributes, its contents and the identifier dictionary.
struct SDMCarrierRequest {
    OVObject* section = nullptr;
    OVObject* record = nullptr;
    bool createCopy = false;
    Dictionary* attributes = nullptr;
    const String* contents = nullptr;
    Dictionary* identifierDic = nullptr;
};

// Makes the carrier of one element, or nil when it cannot (the element then stays text).
using SDMCarrierMaker = std::function<Ref<SDMTextAttachment>(const SDMCarrierRequest&)>;

// The makers of carriers by element name. Kinds without a maker stay element text in the
// document and are written back unchanged. Safe on any thread.
class SDMCarrierRegistry {
public:
    static void registerCarrier(const std::string& elementName, SDMCarrierMaker maker);
    static void unregisterCarrier(const std::string& elementName);
    // The maker registered for the element name, or none.
    static SDMCarrierMaker carrierMaker(const std::string& elementName);
    // nil when no maker is registered or the maker refuses.
    static Ref<SDMTextAttachment> carrierForElement(const std::string& elementName, const SDMCarrierRequest& request);
    static bool hasCarrier(const std::string& elementName);

    SDMCarrierRegistry() = delete;
};
