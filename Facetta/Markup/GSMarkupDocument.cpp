/*
 * Reads markup text into a tree of elements whose names, attributes and contents are views into
 * that text. The constructor first tries a strict recursive pass and, when that gives up anywhere,
 * reads the text again with the tag scanner. Section lookup walks the finished tree; entities are
 * decoded only when an element is asked for its dictionary or decoded contents. The document holds
 * the text and owns the tree, so views and the pointers sections() answers must not be used after
 * it is gone.
 */
#include "Facetta/Markup/GSMarkupDocument.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/ElementScanOutputs.h"
#include "Baserik/Markup/ElementWalk.h"
#include "Baserik/Markup/XMLExtension.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"

#include <optional>
#include <unordered_map>

namespace {

// Answers `position` itself when no name character stands there, which the callers treat as a
// missing name.
size_t endOfTagName(std::u16string_view text, size_t position)
{
    while (position < text.size() && TagScanner::isTagNameCharacter(text[position]))
        ++position;
    return position;
}

// Where a stop tag "</name>" or "</name >" that begins at `open` ends, or nullopt when the text
// there is no stop tag of that name.
std::optional<size_t> endOfStopTag(std::u16string_view text, size_t open, std::u16string_view name)
{
    // Steps over "</". The caller has seen both characters, so this is at most text.size() and the
    // substr below stays in range. For "</box >" at 0 the name runs from 2 to 5, " >" follows, and
    // the answer is 7.
    size_t nameStart = open + 2;
    size_t nameEnd = endOfTagName(text, nameStart);
    if (text.substr(nameStart, nameEnd - nameStart) != name)
        return std::nullopt;
    if (nameEnd < text.size() && text[nameEnd] == u'>')
        return nameEnd + 1;
    // Exactly one blank may stand before ">". Two blanks or a tab answer nullopt, which hands the
    // whole document to the scanner.
    if (text.substr(nameEnd).starts_with(u" >"))
        return nameEnd + 2;
    return std::nullopt;
}

// Both ends are needed because the stop tag belongs neither to the contents nor to what is read
// next: in "<a>xy</a>" the contents end at 5 and reading goes on at 9.
struct OnePassEnd {
    size_t contentsEnd;
    size_t afterStopTag;
};

// Reads the elements from `position` up to the stop tag of `enclosing` (to the end of the text
// for the top level) into `into`. Answers nullopt for anything but well-formed nesting: the
// scanner's rules then decide what is read.
std::optional<OnePassEnd> readElementsInOnePass(std::u16string_view text, size_t position, std::u16string_view enclosing,
    size_t depth, std::vector<GSMarkupElement>& into)
{
    while (true) {
        size_t open = text.find(u'<', position);
        // Running out of "<" is a proper end only at the top level, marked by an empty
        // `enclosing`; inside an element it means the stop tag is missing.
        if (open == std::u16string_view::npos) {
            if (enclosing.empty())
                return OnePassEnd {text.size(), text.size()};
            return std::nullopt;
        }
        if (open + 1 >= text.size())
            return std::nullopt;
        if (text[open + 1] == u'/') {
            if (enclosing.empty())
                return std::nullopt;
            auto after = endOfStopTag(text, open, enclosing);
            if (!after)
                return std::nullopt;
            return OnePassEnd {open, *after};
        }
        size_t nameEnd = endOfTagName(text, open + 1);
        if (nameEnd == open + 1 || nameEnd >= text.size())
            return std::nullopt;
        GSMarkupElement element;
        element.name = text.substr(open + 1, nameEnd - open - 1);
        StartTagEnd startTag = TagScanner::readStartTagEnd(text, nameEnd);
        if (startTag.kind != StartTagEnd::Kind::Open && startTag.kind != StartTagEnd::Kind::ClosesItself)
            return std::nullopt;
        // A "<" inside a start tag is no well-formed markup, and the scanner takes it for a tag
        // when it balances stop tags.
        if (startTag.attributes.find(u'<') != std::u16string_view::npos)
            return std::nullopt;
        if (!startTag.attributes.empty())
            element.attributes = TagScanner::readAttributes(startTag.attributes);
        size_t contentsStart = startTag.end;
        bool closesItself = startTag.kind == StartTagEnd::Kind::ClosesItself;
        if (closesItself) {
            element.contents = text.substr(contentsStart, 0);
            position = contentsStart;
        } else {
            // At the depth limit the whole pass gives up instead of leaving the children out, so
            // that the logging and the skipping happen in one place, scanElementsOneByOne.
            if (depth + 1 > MaximumElementWalkDepth)
                return std::nullopt;
            // Children go straight into this element, which joins `into` only once its stop tag
            // has been found. A nullopt from any depth passes up through every level.
            auto end = readElementsInOnePass(text, contentsStart, element.name, depth + 1, element.children);
            if (!end)
                return std::nullopt;
            element.contents = text.substr(contentsStart, end->contentsEnd - contentsStart);
            position = end->afterStopTag;
        }
        into.push_back(std::move(element));
    }
}

void scanElementsOneByOne(std::u16string_view text, size_t depth, std::vector<GSMarkupElement>& into)
{
    size_t location = 0;
    while (true) {
        ElementScan scan = TagScanner::scanElement(text, location, ElementScanOptions {});
        if (!scan.found())
            return;
        GSMarkupElement element;
        element.name = scan.name;
        element.attributes = std::move(scan.attributes);
        element.contents = contentsOf(scan);
        // An element at the depth limit stays in the tree with its name, attributes and contents;
        // only its children are missing.
        if (!element.contents.empty()) {
            if (depth + 1 > MaximumElementWalkDepth)
                SRLog("Elements nested deeper than %d are not read", static_cast<int>(MaximumElementWalkDepth));
            else
                scanElementsOneByOne(element.contents, depth + 1, element.children);
        }
        into.push_back(std::move(element));
        // The next scan needs both together, since the stop location is an index into the view the
        // scan answers.
        text = scan.text;
        location = scan.stopLocation;
    }
}

// Collects the addresses of elements inside the tree, so the vectors searched must not change
// while the result is in use.
void collectSections(const std::vector<GSMarkupElement>& elements, std::u16string_view sectionName,
    std::vector<const GSMarkupElement*>& into)
{
    for (const auto& element : elements) {
        // Both readers fill children only from the contents, so skipping an empty element cannot
        // miss a section inside it.
        if (element.contents.empty())
            continue;
        if (element.name == sectionName)
            into.push_back(&element);
        else
            collectSections(element.children, sectionName, into);
    }
}

} // namespace

const std::u16string_view* GSMarkupElement::attributeValue(std::u16string_view attributeName) const
{
    // Going backwards finds the last of a repeated name, the same one attributeDictionary keeps,
    // where a later value replaces an earlier one. The value answered is the raw text with its
    // entities still encoded, and the pointer leads into this element's own vector.
    for (auto attribute = attributes.rbegin(); attribute != attributes.rend(); ++attribute) {
        if (attribute->first == attributeName)
            return &attribute->second;
    }
    return nullptr;
}

namespace {

Ref<String> decodedText(std::u16string_view characters)
{
    Ref<String> text = stringFromCharacters(characters);
    // Every entity starts with "&", so text without one needs no decoding.
    return characters.find(u'&') == std::u16string_view::npos ? text : unquotedXMLString(*text);
}

// Attribute names repeat in every tag of every form: each is made once per thread and shared by
// the dictionaries, up to a bound that markup of unusual names cannot pass.
Ref<String> attributeName(std::u16string_view name)
{
    constexpr size_t KeptNames = 512;
    // The views lie in the kept strings' characters.
    thread_local std::unordered_map<std::u16string_view, Ref<String>> names;
    if (auto found = names.find(name); found != names.end())
        return found->second;
    Ref<String> made = stringFromCharacters(name);
    // The key must view the characters of `made`, which the map keeps alive; `name` points into
    // markup that may be gone by the next lookup. Once 512 names are held, further ones are made
    // anew on each call.
    if (names.size() < KeptNames)
        names.emplace(made->characters(), made);
    return made;
}

} // namespace

Ref<Dictionary> GSMarkupElement::attributeDictionary() const
{
    auto dictionary = MutableDictionary::dictionaryWithCapacity(attributes.size());
    // Only the values are decoded; the names go in as written.
    for (const auto& [key, value] : attributes)
        dictionary->setObjectForKey(decodedText(value).get(), *attributeName(key));
    return dictionary;
}

Ref<String> GSMarkupElement::decodedContents() const
{
    return decodedText(contents);
}

GSMarkupDocument::GSMarkupDocument(Ref<String> text)
    : text_(std::move(text))
{
    std::u16string_view characters = TagScanner::afterXMLDeclaration(text_->characters());
    readInOnePass_ = readElementsInOnePass(characters, 0, {}, 0, elements_).has_value();
    if (readInOnePass_)
        return;
    // The failed pass may already have added complete elements, which would otherwise appear
    // twice.
    elements_.clear();
    scanElementsOneByOne(characters, 0, elements_);
}

GSMarkupDocument::~GSMarkupDocument() = default;

std::vector<const GSMarkupElement*> GSMarkupDocument::sections(std::u16string_view sectionName) const
{
    std::vector<const GSMarkupElement*> found;
    collectSections(elements_, sectionName, found);
    return found;
}

// Nothing here keeps the text: the views in the answer point into the caller's characters, which
// must outlive it.
std::vector<GSMarkupElement> GSMarkupDocument::elementsScannedOneByOne(std::u16string_view text)
{
    std::vector<GSMarkupElement> elements;
    scanElementsOneByOne(TagScanner::afterXMLDeclaration(text), 0, elements);
    return elements;
}
