#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The elements of a formula MathML text, read in one pass: names, attributes, where each
// element's content lies in the text, and the element tree. The text has no root element,
// namespaces or character escapes; a leading XML declaration is skipped.
//
// The text comes from records, pasteboards and other processes, so reading is bounded: at most
// MaximumDepth nested elements and MaximumLength characters. Malformed text (unbalanced or
// unterminated tags, a stray "<", an unquoted attribute) reads as no document at all.
class SDMMathMLDocument {
public:
    static constexpr size_t MaximumDepth = 256;
    static constexpr size_t MaximumLength = size_t {1} << 24;
    static constexpr uint32_t None = UINT32_MAX;

    struct Node {
        std::u16string_view name;
        // The whole element, from its "<" to past its last ">".
        size_t elementBegin = 0;
        size_t elementEnd = 0;
        // The content between the tags; empty for an empty element.
        size_t contentBegin = 0;
        size_t contentEnd = 0;
        uint32_t firstAttribute = 0;
        uint32_t attributeCount = 0;
        uint32_t firstChild = None;
        uint32_t lastChild = None;
        uint32_t nextSibling = None;
        uint32_t childCount = 0;
    };

    SDMMathMLDocument() = default;
    // Nodes point into the text held: a document stays where it was read.
    SDMMathMLDocument(const SDMMathMLDocument&) = delete;
    SDMMathMLDocument& operator=(const SDMMathMLDocument&) = delete;

    // NO for malformed or oversized text, with the reason in `error`.
    bool read(std::u16string text);
    // Reads the content of an element given by its parts: the content becomes the children of
    // one element of that name and those attributes, the document's only root.
    bool readElement(std::u16string_view name, std::vector<std::pair<std::u16string, std::u16string>> attributes, std::u16string content);

    const std::string& error() const noexcept { return error_; }
    const std::vector<Node>& nodes() const noexcept { return nodes_; }
    const Node& node(uint32_t index) const { return nodes_[index]; }
    // The first top-level element; None when there is none.
    uint32_t firstRoot() const noexcept { return firstRoot_; }
    std::u16string_view content(const Node& node) const;
    // The attribute's value; none when the element has no such attribute.
    const std::u16string_view* attribute(const Node& node, std::u16string_view name) const;
    const std::vector<std::pair<std::u16string_view, std::u16string_view>>& attributes() const noexcept { return attributes_; }
    // The children in order.
    std::vector<uint32_t> children(const Node& node) const;
    // Whether the content holds text other than white space beside its child elements.
    bool hasTextBesideChildren(const Node& node) const;

private:
    void clear();
    bool fail(const char* reason, size_t position);
    bool parse(size_t start);
    uint32_t addNode(uint32_t parent);

    std::u16string text_;
    std::u16string syntheticName_;
    std::vector<std::pair<std::u16string, std::u16string>> syntheticAttributes_;
    std::vector<Node> nodes_;
    std::vector<std::pair<std::u16string_view, std::u16string_view>> attributes_;
    uint32_t firstRoot_ = None;
    uint32_t lastRoot_ = None;
    std::string error_;
};
