/*
 * Turns MathML text into a flat array of nodes that refer to one another by index and to the text
 * by offsets and string views. Both ways in, read() and readElement(), clear the old state, move
 * the text into text_ and hand over to parse(), which creates nodes through addNode(). A refusal
 * goes through fail(), which empties the tree and keeps only the reason. Content, attributes and
 * children are looked up afterwards from a node's ranges and links, so a Node is only of use
 * together with the document it came from.
 */
#include "Docuvane/Formulas/MathML/SDMMathMLDocument.h"

namespace {

bool isSpace(char16_t character) { return character == u' ' || character == u'\t' || character == u'\n' || character == u'\r'; }

bool endsName(char16_t character) { return isSpace(character) || character == u'/' || character == u'>' || character == u'<' || character == u'='; }

} // namespace

// The reason is stored after clear(), which wipes error_ too. The position comes by value, so a
// caller may take it from a node that clear() then destroys.
bool SDMMathMLDocument::fail(const char* reason, size_t position)
{
    clear();
    error_ = std::string(reason) + " at " + std::to_string(position);
    return false;
}

std::u16string_view SDMMathMLDocument::content(const Node& node) const
{
    return std::u16string_view(text_).substr(node.contentBegin, node.contentEnd - node.contentBegin);
}

const std::u16string_view* SDMMathMLDocument::attribute(const Node& node, std::u16string_view name) const
{
    // An element's attributes lie side by side in attributes_, so a start and a count are enough
    // to find them. When a name occurs twice, the first one wins.
    for (uint32_t index = node.firstAttribute; index < node.firstAttribute + node.attributeCount; ++index) {
        if (attributes_[index].first == name)
            return &attributes_[index].second;
    }
    return nullptr;
}

std::vector<uint32_t> SDMMathMLDocument::children(const Node& node) const
{
    std::vector<uint32_t> found;
    found.reserve(node.childCount);
    for (uint32_t child = node.firstChild; child != None; child = nodes_[child].nextSibling)
        found.push_back(child);
    return found;
}

bool SDMMathMLDocument::hasTextBesideChildren(const Node& node) const
{
    // Marks how far the content has been checked. With content 0 to 15 and children at 2 to 6 and
    // 9 to 13, the gaps looked at are 0 to 2, 6 to 9 and 13 to 15.
    size_t position = node.contentBegin;
    auto onlySpaceUpTo = [&](size_t end) {
        for (; position < end; ++position)
            if (!isSpace(text_[position]))
                return false;
        return true;
    };
    for (uint32_t child = node.firstChild; child != None; child = nodes_[child].nextSibling) {
        if (!onlySpaceUpTo(nodes_[child].elementBegin))
            return true;
        position = nodes_[child].elementEnd;
    }
    return !onlySpaceUpTo(node.contentEnd);
}

uint32_t SDMMathMLDocument::addNode(uint32_t parent)
{
    const auto index = static_cast<uint32_t>(nodes_.size());
    nodes_.emplace_back();
    if (parent == None) {
        if (firstRoot_ == None)
            firstRoot_ = index;
        else
            nodes_[lastRoot_].nextSibling = index;
        lastRoot_ = index;
        return index;
    }
    // Taken only after emplace_back(), which may move all nodes; a reference from before it would
    // dangle.
    Node& owner = nodes_[parent];
    if (owner.firstChild == None)
        owner.firstChild = index;
    else
        nodes_[owner.lastChild].nextSibling = index;
    owner.lastChild = index;
    ++owner.childCount;
    return index;
}

void SDMMathMLDocument::clear()
{
    nodes_.clear();
    attributes_.clear();
    firstRoot_ = lastRoot_ = None;
    error_.clear();
}

bool SDMMathMLDocument::read(std::u16string text)
{
    clear();
    if (text.size() > MaximumLength)
        return fail("text too long", MaximumLength);
    text_ = std::move(text);
    size_t start = 0;
    while (start < text_.size() && isSpace(text_[start]))
        ++start;
    // A text with fewer than five characters left simply compares unequal, so no length check is
    // needed first.
    if (text_.compare(start, 5, u"<?xml") == 0) {
        const size_t end = text_.find(u"?>", start);
        if (end == std::u16string::npos)
            return fail("unterminated XML declaration", start);
        start = end + 2;
    }
    return parse(start);
}

bool SDMMathMLDocument::readElement(std::u16string_view name, std::vector<std::pair<std::u16string, std::u16string>> attributes, std::u16string content)
{
    clear();
    if (content.size() > MaximumLength)
        return fail("text too long", MaximumLength);
    text_ = std::move(content);
    // Node names and attributes are only views, so the parts given by the caller are kept in
    // members that live as long as the nodes. They must not change once the views below are taken.
    syntheticName_ = std::u16string(name);
    syntheticAttributes_ = std::move(attributes);
    const uint32_t root = addNode(None);
    nodes_[root].name = syntheticName_;
    nodes_[root].contentEnd = nodes_[root].elementEnd = text_.size();
    for (const auto& [key, value] : syntheticAttributes_)
        attributes_.emplace_back(key, value);
    nodes_[root].attributeCount = static_cast<uint32_t>(attributes_.size());
    // The content's elements become the root's children.
    const uint32_t rootIndex = root;
    // Gives parse() an empty root list of its own. Otherwise its first top-level element would be
    // linked behind the synthetic node as a sibling.
    firstRoot_ = lastRoot_ = None;
    if (!parse(0))
        return false;
    // parse() collected the top-level elements as roots: hang them below the synthetic element.
    uint32_t child = firstRoot_;
    firstRoot_ = lastRoot_ = rootIndex;
    Node& element = nodes_[rootIndex];
    element.nextSibling = None;
    for (; child != None;) {
        // Read before the link is cut below, or the rest of the list would be lost.
        const uint32_t next = nodes_[child].nextSibling;
        if (child != rootIndex) {
            nodes_[child].nextSibling = None;
            if (element.firstChild == None)
                element.firstChild = child;
            else
                nodes_[element.lastChild].nextSibling = child;
            element.lastChild = child;
            ++element.childCount;
        }
        child = next;
    }
    return true;
}

// One pass over the text with a stack of open elements; text between tags is content of the open
// element and needs no node of its own.
bool SDMMathMLDocument::parse(size_t position)
{
    std::vector<uint32_t> open;
    const size_t length = text_.size();
    while (position < length) {
        const size_t tag = text_.find(u'<', position);
        // Text behind the last tag gets no node. A text without any tag is therefore read
        // successfully, but has no root.
        if (tag == std::u16string::npos)
            break;
        if (tag + 1 >= length)
            return fail("stray '<'", tag);
        if (text_[tag + 1] == u'/') {
            size_t cursor = tag + 2;
            const size_t nameStart = cursor;
            while (cursor < length && !endsName(text_[cursor]))
                ++cursor;
            const std::u16string_view name(text_.data() + nameStart, cursor - nameStart);
            while (cursor < length && isSpace(text_[cursor]))
                ++cursor;
            if (cursor >= length || text_[cursor] != u'>')
                return fail("unterminated closing tag", tag);
            // Only the innermost open element can be closed, and its name must match exactly,
            // including case, so overlapping elements are refused.
            if (open.empty() || nodes_[open.back()].name != name)
                return fail("unbalanced closing tag", tag);
            // If a has a 3-character opening tag, holds only a 4-character empty element b and
            // ends with a 4-character closing tag, b spans 3 to 7, and a gets contentEnd 7 and
            // elementEnd 11.
            nodes_[open.back()].contentEnd = tag;
            nodes_[open.back()].elementEnd = cursor + 1;
            open.pop_back();
            position = cursor + 1;
            continue;
        }
        size_t cursor = tag + 1;
        const size_t nameStart = cursor;
        while (cursor < length && !endsName(text_[cursor]))
            ++cursor;
        if (cursor == nameStart || cursor >= length)
            return fail("stray '<'", tag);
        const uint32_t index = addNode(open.empty() ? None : open.back());
        nodes_[index].name = std::u16string_view(text_.data() + nameStart, cursor - nameStart);
        nodes_[index].elementBegin = tag;
        // The whole tag is read before any child is, so the attributes of one element stay
        // contiguous from here on.
        nodes_[index].firstAttribute = static_cast<uint32_t>(attributes_.size());
        bool empty = false;
        for (;;) {
            while (cursor < length && isSpace(text_[cursor]))
                ++cursor;
            if (cursor >= length)
                return fail("unterminated tag", tag);
            if (text_[cursor] == u'>') {
                ++cursor;
                break;
            }
            if (text_[cursor] == u'/') {
                if (cursor + 1 >= length || text_[cursor + 1] != u'>')
                    return fail("stray '/' in tag", cursor);
                cursor += 2;
                empty = true;
                break;
            }
            const size_t keyStart = cursor;
            // The equals sign and the double quote must follow the key directly: spaces around the
            // sign or a single-quoted value are refused.
            while (cursor < length && !endsName(text_[cursor]) && text_[cursor] != u'"')
                ++cursor;
            if (cursor == keyStart || cursor + 1 >= length || text_[cursor] != u'=' || text_[cursor + 1] != u'"')
                return fail("malformed attribute", keyStart);
            const size_t valueStart = cursor + 2;
            // The value runs to the next double quote, so angle brackets and slashes inside it are
            // plain characters.
            const size_t valueEnd = text_.find(u'"', valueStart);
            if (valueEnd == std::u16string::npos)
                return fail("unterminated attribute value", valueStart);
            attributes_.emplace_back(std::u16string_view(text_.data() + keyStart, cursor - keyStart),
                std::u16string_view(text_.data() + valueStart, valueEnd - valueStart));
            ++nodes_[index].attributeCount;
            cursor = valueEnd + 1;
        }
        // Final for an empty element. For any other, the closing tag later moves contentEnd and
        // elementEnd.
        nodes_[index].contentBegin = cursor;
        nodes_[index].contentEnd = cursor;
        nodes_[index].elementEnd = cursor;
        position = cursor;
        if (!empty) {
            // Empty elements are never pushed and so do not count as a level. With 256 elements
            // open, one more opening tag is refused.
            if (open.size() >= MaximumDepth)
                return fail("elements nested too deeply", tag);
            open.push_back(index);
        }
    }
    if (!open.empty())
        return fail("unclosed element", nodes_[open.back()].contentBegin);
    return true;
}
