#pragma once

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"

#include <string_view>

// One element of a small XML document read into a tree that answers key-value lookups: its name,
// its text when it is a leaf, else its child values by child name. Elements are found with the
// markup tag scanner; mixed content (text beside child elements) is not kept and nothing is
// validated. An element owns its child elements.
//
// Child values (keyValueDic): a leaf child gives its text, a child with children of its own the
// child element, repeated children with children an array of the elements. Of repeated leaf
// children the first text is kept.
class SRXMLObject : public Object {
    OBJECT_CLASS(SRXMLObject)
public:
    // The deepest element nesting read; a deeper document raises ParseErrorException while an
    // element is built and gives nil from xmlObjectFromXML.
    static constexpr int MaximumDepth = 256;

    SRXMLObject() = default;
    // initWithTag:attributes:contents: — builds the element and its children from the contents.
    SRXMLObject(Ref<String> tag, Ref<Dictionary> attributes, const Ref<String>& contents);

    // The first element of the text after leading blanks, tabs and line breaks; nil (logged)
    // when there is none or it nests too deep.
    static Ref<SRXMLObject> xmlObjectFromXML(const String& xml);

    const Ref<String>& tag() const noexcept { return tag_; }
    const Ref<Dictionary>& attributes() const noexcept { return attributes_; }
    // The element's text; nil for an element with children.
    const Ref<String>& contents() const noexcept { return contents_; }
    // The child elements while the element is built; nil afterwards.
    const Ref<MutableArray>& list() const noexcept { return list_; }
    const Ref<MutableDictionary>& keyValueDic() const noexcept { return keyValueDic_; }
    bool encounteredMultipleTags() const noexcept { return encounteredMultipleTags_; }
    bool encounteredTagsAllUnique() const noexcept { return encounteredTagsAllUnique_; }

    // YES when the element has child values.
    bool isComplex() const;
    // The only element of the child list; nil once the element is built.
    Ref<SRXMLObject> contentObject() const;
    // The child value of the name; nil when there is none. No key paths. This is what the
    // element answers for a key.
    Ref<Object> childValueForKey(const String& key) const;
    // {tag: {child name: value}}: texts as they are except empty ones, which are left out; child
    // elements by the value in their own property list, arrays of them by the array of those
    // values. A leaf maps its name to an empty dictionary.
    Ref<Dictionary> propertyList() const;

    Ref<String> description() const override;

protected:
    Ref<Object> ownValueForKey(const String& key) override { return childValueForKey(key); }

private:
    SRXMLObject(Ref<String> tag, Ref<Dictionary> attributes, std::u16string_view contents, int depth);
    // Reads the child elements into keyValueDic; answers whether there were any.
    bool readChildren(std::u16string_view contents, int depth);
    void addChildValue(SRXMLObject& child);
    Ref<Dictionary> childPropertyList() const;

    Ref<String> tag_;
    Ref<Dictionary> attributes_;
    Ref<String> contents_;
    Ref<MutableArray> list_;
    Ref<MutableDictionary> keyValueDic_ = make<MutableDictionary>();
    bool encounteredMultipleTags_ = false;
    bool encounteredTagsAllUnique_ = true;
};
