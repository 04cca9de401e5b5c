#pragma once

// A markup document read into its elements: names, attributes and contents as views into the
// document's text, and the elements inside each element's contents.

#include "Baserik/Markup/TagScanner.h"
#include "Platform/Core/Runtime/Ref.h"

#include <string_view>
#include <vector>

class Dictionary;
class String;

struct GSMarkupElement {
    std::u16string_view name;
    // In the order written; attributeValue answers the last one of a name.
    std::vector<ElementScan::Attribute> attributes;
    std::u16string_view contents;
    std::vector<GSMarkupElement> children;

    const std::u16string_view* attributeValue(std::u16string_view attributeName) const;
    // The attributes as a dictionary of strings, the five entities writers encode decoded. Markup is
    // XML: its texts are decoded here, once, and shown as they come out.
    Ref<Dictionary> attributeDictionary() const;
    // The contents as text, the entities decoded as in the attributes.
    Ref<String> decodedContents() const;
};

// The elements of a markup text, read with the tag scanner's rules: the contents of an element
// end at the stop tag that balances it; when no further element can be read (no "<" left, a name
// that cannot be read, an element without its stop tag) the reading of that text ends there and
// the elements read before stay. A well-formed text is read in one pass, each character once; a
// text the one pass cannot take (a comment, a stray stop tag, a line break after a name) is read
// again element by element with the scanner, so both give the same elements. Nesting deeper than
// MaximumElementWalkDepth is logged and not entered.
class GSMarkupDocument {
public:
    explicit GSMarkupDocument(Ref<String> text);
    ~GSMarkupDocument();
    GSMarkupDocument(const GSMarkupDocument&) = delete;
    GSMarkupDocument& operator=(const GSMarkupDocument&) = delete;

    const std::vector<GSMarkupElement>& elements() const noexcept { return elements_; }
    // Whether the one pass read the whole text (no element-by-element reading was needed).
    bool readInOnePass() const noexcept { return readInOnePass_; }

    // The elements named like the section, in document order, found at any depth: an element of
    // another name is searched inside, a section itself is not. Elements with empty contents are
    // left out.
    std::vector<const GSMarkupElement*> sections(std::u16string_view sectionName) const;

    // The elements of the text read element by element with the scanner alone (what the one pass
    // must equal).
    static std::vector<GSMarkupElement> elementsScannedOneByOne(std::u16string_view text);

private:
    Ref<String> text_;
    std::vector<GSMarkupElement> elements_;
    bool readInOnePass_ = false;
};
