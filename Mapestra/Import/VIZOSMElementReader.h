#pragma once

// Reads the elements of OSM XML (the answer of the map download) one after another from the
// front of a text that grows chunk by chunk. The text comes from outside: every value is decoded
// and checked here, so the import only sees ids that are 64-bit integers and points on earth, and
// an element that never ends cannot make the text grow without bound.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct VIZOSMTag {
    std::u16string key;
    std::u16string value;
};

struct VIZOSMMember {
    std::u16string type;
    int64_t ref = 0;
    std::u16string role;
};

struct VIZOSMElement {
    // "node", "way", "relation" or the name of any other element.
    std::u16string name;
    // Empty for an element the import takes: a node, way or relation with a sound id (and a node
    // with a sound point); else why it is skipped, for the log.
    std::string skipReason;
    int64_t id = 0;
    double lon = 0;
    double lat = 0;
    std::vector<VIZOSMTag> tags;
    std::vector<int64_t> nodeRefs;
    std::vector<VIZOSMMember> members;
};

// An incomplete element longer than the reader's limit: the text it came from is not OSM XML the
// import can take, and feeding more of it would only grow the buffer.
class VIZOSMElementTooLong : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class VIZOSMElementReader {
public:
    static constexpr size_t defaultElementLimit = size_t(16) << 20;
    // Names are stored in columns of this many bytes.
    static constexpr size_t nameByteLimit = 255;

    // `atDocumentStart`: the text is the beginning of the document, so the XML declaration and the
    // "<osm" and "<bounds" lines before the first element are passed over.
    explicit VIZOSMElementReader(std::u16string_view text, bool atDocumentStart, size_t elementLimit = defaultElementLimit);

    // The next complete element into `element`; false when the rest holds none (the incomplete
    // rest stays for the next chunk). Raises VIZOSMElementTooLong for an incomplete rest beyond
    // the limit.
    bool next(VIZOSMElement& element);
    // Characters read so far: the caller removes them from its text once per chunk.
    size_t consumed() const { return position_; }
    size_t remaining() const { return text_.size() - position_; }
    // Whether a header may still follow (no element was read yet).
    bool atDocumentStart() const { return atDocumentStart_; }

    // XML's five entities and character references decoded; an unknown or broken reference stays
    // as it stands.
    static std::u16string decodedValue(std::u16string_view raw);
    // The text cut to at most `byteLimit` UTF-8 bytes, never inside a character.
    static std::u16string cutToUTF8Bytes(std::u16string_view text, size_t byteLimit);

private:
    bool skipHeaderLine();
    void failWhenTooLong(size_t elementStart) const;

    std::u16string_view text_;
    size_t position_ = 0;
    bool atDocumentStart_;
    size_t elementLimit_;
};
