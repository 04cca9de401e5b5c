/*
 * Builds a tree of elements from XML text by recursion: a constructor calls readChildren, which
 * scans one child after another and constructs each from its part of the text. An element in which
 * no child is found keeps its text as contents. Each finished child goes to addChildValue, which
 * decides what the parent stores under the child's name. Lookups and property lists then read that
 * dictionary.
 */
#include "Baserik/XML/SRXMLObject.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/ElementScanOutputs.h"
#include "Baserik/Markup/TagScanner.h"
#include "Baserik/Markup/XMLExtension.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/CharacterClasses.h"

DEFINE_CLASS(SRXMLObject, Object);

namespace {

// Answers the text's size when only whitespace is left, which ends the loop in readChildren.
size_t skippingNoise(std::u16string_view text, size_t position)
{
    while (position < text.size() && isASCIIWhitespace(text[position]))
        ++position;
    return position;
}

// The attributes of a scanned start tag, as the tag scanner's string operations hand them out.
Ref<Dictionary> attributesOf(const ElementScan& scan)
{
    Ref<Dictionary> attributes;
    auto noText = [](std::u16string_view) { return Ref<String>(); };
    writeElementScanOutputs<String>(scan, noText, nullptr, &attributes, nullptr, nullptr, nullptr, nullptr);
    return attributes;
}

} // namespace

SRXMLObject::SRXMLObject(Ref<String> tag, Ref<Dictionary> attributes, const Ref<String>& contents)
    : tag_(std::move(tag)), attributes_(std::move(attributes))
{
    if (!readChildren(contents ? std::u16string_view(contents->characters()) : std::u16string_view(), 0))
        contents_ = contents;
}

SRXMLObject::SRXMLObject(Ref<String> tag, Ref<Dictionary> attributes, std::u16string_view contents, int depth)
    : tag_(std::move(tag)), attributes_(std::move(attributes))
{
    // The outermost element has depth 0, so a child at depth 256 is still read and one at 257
    // throws. The check comes before the children are read and so bounds the recursion.
    if (depth > MaximumDepth)
        throw ParseErrorException(String::format("XML elements nest deeper than %d levels", MaximumDepth));
    if (!readChildren(contents, depth))
        contents_ = stringFromCharacters(contents);
}

Ref<SRXMLObject> SRXMLObject::xmlObjectFromXML(const String& xml)
{
    size_t start = skippingNoise(xml.characters(), 0);
    // The document is scanned from its first element, so that an XML declaration after leading
    // blank lines is passed over like one at the very start.
    Ref<String> trimmed = start > 0 ? xml.substringFromIndex(start) : nullptr;
    Ref<String> tag;
    Ref<Dictionary> attributes;
    Ref<String> contents = contentsForTag(trimmed ? *trimmed : xml, &tag, &attributes);
    SRLog("xmlObjectFromXML tag %@ now scanning contents of length %d", tag, contents ? (int)contents->length() : 0);
    if (!contents || !tag)
        return nullptr;
    // An exception from any depth ends the whole build: no partial tree is handed out.
    try {
        return make<SRXMLObject>(tag, attributes, contents);
    } catch (const ParseErrorException& error) {
        SRLog("xmlObjectFromXML: %@", &error.reason());
        return nullptr;
    }
}

bool SRXMLObject::readChildren(std::u16string_view contents, int depth)
{
    list_ = make<MutableArray>();
    ElementScanOptions options {.ignoreLinefeeds = true, .skipClosingTagAtStart = true, .readAttributes = true};
    size_t position = skippingNoise(contents, 0);
    while (position < contents.size()) {
        ElementScan scan = TagScanner::scanElement(contents, position, options);
        // The first scan without a named element ends the reading; children found before it stay.
        if (!scan.found() || scan.name.empty())
            break;
        auto name = stringFromCharacters(scan.name);
        // Compared with earlier siblings only, so this must run before addChildValue stores the
        // child. For a, b, a the second child sets the multiple flag and the third clears the
        // unique one; for a, a the multiple flag stays false.
        if (keyValueDic_->objectForKey(*name))
            encounteredTagsAllUnique_ = false;
        else if (!keyValueDic_->isEmpty())
            encounteredMultipleTags_ = true;
        // A view into the parent's text, not a copy; only a leaf makes a string of its part.
        std::u16string_view childContents = scan.text.substr(scan.contents.location, scan.contents.length);
        Ref<SRXMLObject> child = adopt(new SRXMLObject(name, attributesOf(scan), childContents, depth + 1));
        list_->addObject(child.get());
        addChildValue(*child);
        // Positions of a scan refer to the text after an XML declaration at its start.
        size_t offset = scan.text.data() - contents.data();
        // With a declaration of 21 characters at the start of the contents, offset is 21, and a
        // stop location of 10 continues at 31. Without the offset the scan would resume too early.
        position = skippingNoise(contents, offset + scan.stopLocation);
    }
    bool foundChildren = !list_->isEmpty();
    list_ = nullptr;
    return foundChildren;
}

void SRXMLObject::addChildValue(SRXMLObject& child)
{
    // The value already stored selects the case: none, one element, or an array. A stored text
    // matches no branch and stays as it is.
    Object* present = keyValueDic_->objectForKey(*child.tag_);
    if (!present) {
        Object* value = child.contents_ ? static_cast<Object*>(child.contents_.get()) : &child;
        keyValueDic_->setObjectForKey(value, *child.tag_);
    } else if (auto* element = as<SRXMLObject>(present)) {
        // The array retains the first element before the dictionary replaces it. The second may be
        // a leaf; it is then stored as an element, not as its text.
        auto elements = make<MutableArray>(Array::Elements {Ref<Object>(element), Ref<Object>(&child)});
        keyValueDic_->setObjectForKey(elements.get(), *child.tag_);
    } else if (auto* elements = as<MutableArray>(present)) {
        elements->addObject(&child);
    }
}

bool SRXMLObject::isComplex() const
{
    return !keyValueDic_->isEmpty();
}

Ref<SRXMLObject> SRXMLObject::contentObject() const
{
    if (!list_ || list_->count() != 1)
        return nullptr;
    return Ref<SRXMLObject>(as<SRXMLObject>(list_->firstObject()));
}

Ref<Object> SRXMLObject::childValueForKey(const String& key) const
{
    return Ref<Object>(keyValueDic_->objectForKey(key));
}

Ref<Dictionary> SRXMLObject::propertyList() const
{
    // An element made by the default constructor has no tag to serve as the key.
    if (!tag_)
        return Dictionary::dictionary();
    return Dictionary::withEntries({{tag_, childPropertyList()}});
}

// Recurses through the child values. For the contents <b>1</b><c></c><d><e>2</e></d> the result is
// {b: 1, d: {e: 2}}; c is dropped for its empty text.
Ref<Dictionary> SRXMLObject::childPropertyList() const
{
    auto values = make<MutableDictionary>();
    for (const auto& [name, value] : *keyValueDic_) {
        if (auto* text = as<String>(value.get())) {
            if (text->length() > 0)
                values->setObjectForKey(text, *name);
        } else if (auto* element = as<SRXMLObject>(value.get())) {
            values->setObjectForKey(element->childPropertyList().get(), *name);
        } else if (auto* elements = as<Array>(value.get())) {
            // A leaf among the elements adds an empty dictionary, since its text is in contents_
            // and not among its child values.
            auto list = make<MutableArray>();
            for (const auto& each : *elements)
                list->addObject(as<SRXMLObject>(each.get())->childPropertyList().get());
            values->setObjectForKey(list.get(), *name);
        }
    }
    return values;
}

Ref<String> SRXMLObject::description() const
{
    return String::format("<tag = %@; _contents %@; _list: %d; _keyValueDic %@; _encounteredTagsAllUnique %d>", tag_,
        contents_, list_ ? (int)list_->count() : 0, keyValueDic_->allKeys(), encounteredTagsAllUnique_);
}
