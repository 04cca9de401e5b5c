/*
 * Scans three compact property-list texts in exactly the form their writer prints, and produces
 * one of them, the class index. A single scanner moves forward through the bytes without skipping
 * white space, and each function builds its result on the way. Any deviation, including text after
 * the closing bracket, gives nullopt for the whole text and no partial result.
 */
#include "Baserik/Archiving/SRArchiveCompactTexts.h"

#include "Platform/Core/PropertyLists/PropertyListParsing.h"

#include <algorithm>
#include <string_view>

namespace archive_compact_texts {

namespace {

    constexpr std::string_view QuotedMissingObject = "\"<nil>\"";
    constexpr std::string_view MissingEntry = "{className=\"<nil>\";}";

    // The writer quotes an empty text and one that holds a comment's start.
    bool isUnquotedName(std::string_view name)
    {
        // The test for an empty name is needed because all_of is true of an empty range.
        return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return property_list_detail::isBareStringCharacter(static_cast<unsigned char>(c));
        }) && name.find("//") == std::string_view::npos && name.find("/*") == std::string_view::npos;
    }

    // A skip that fails leaves the position alone, but a number or name that is refused may
    // already have been read past. Callers therefore give up at the first nullopt and do not try
    // another form.
    class Scanner {
    public:
        explicit Scanner(std::span<const uint8_t> text)
            : text_(reinterpret_cast<const char*>(text.data()), text.size())
        {
        }

        bool atEnd() const { return position_ == text_.size(); }
        bool peekIs(char character) const { return position_ < text_.size() && text_[position_] == character; }

        bool skip(char character)
        {
            if (!peekIs(character))
                return false;
            ++position_;
            return true;
        }

        bool skip(std::string_view literal)
        {
            // The position never passes the end, so substr cannot throw; a text shorter than the
            // literal simply compares unequal.
            if (text_.substr(position_, literal.size()) != literal)
                return false;
            position_ += literal.size();
            return true;
        }

        // A number as the writer prints it: no sign, no leading zero but for 0 itself.
        std::optional<int64_t> canonicalNumber(size_t maximumDigits)
        {
            const size_t start = position_;
            const auto value = digits(maximumDigits);
            // "0" gives 0 and "10" gives 10, but "07" is refused because two digits were read and
            // the first is zero.
            if (value && text_[start] == '0' && position_ - start > 1)
                return std::nullopt;
            return value;
        }

        // A class name the writer leaves unquoted; nullopt for any other.
        std::optional<std::string_view> bareName()
        {
            const size_t start = position_;
            while (position_ < text_.size() && property_list_detail::isBareStringCharacter(static_cast<unsigned char>(text_[position_])))
                ++position_;
            const std::string_view name = text_.substr(start, position_ - start);
            if (!isUnquotedName(name))
                return std::nullopt;
            return name;
        }

        // Accepts leading zeros, unlike canonicalNumber, and needs at least one digit. The limit
        // is checked before a further digit is added, so with a maximum of 9 a tenth digit gives
        // nullopt. Both limits used here keep the value well inside 64 bits.
        std::optional<int64_t> digits(size_t maximumDigits)
        {
            const size_t start = position_;
            int64_t value = 0;
            while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') {
                if (position_ - start == maximumDigits)
                    return std::nullopt;
                value = value * 10 + (text_[position_++] - '0');
            }
            if (position_ == start)
                return std::nullopt;
            return value;
        }

        // "(" elements separated by "," ")" and the end of the text; each element by `element`.
        template <class Element> bool list(Element&& element)
        {
            if (!skip('('))
                return false;
            // "()" is a valid empty list. After a comma an element must follow, so "(1,)" fails
            // when the element meets the bracket.
            if (!skip(')')) {
                do {
                    if (!element())
                        return false;
                } while (skip(','));
                if (!skip(')'))
                    return false;
            }
            return atEnd();
        }

    private:
        std::string_view text_;
        size_t position_ = 0;
    };

    constexpr size_t IdentifierDigits = 9;
    constexpr size_t LengthDigits = 12;

} // namespace

std::optional<std::vector<int64_t>> scanIdents(std::span<const uint8_t> text)
{
    Scanner scanner(text);
    std::vector<int64_t> idents;
    // Only a guess at the count to save reallocations; the vector still grows as needed.
    idents.reserve(text.size() / 4);
    const bool scanned = scanner.list([&] {
        if (scanner.skip(QuotedMissingObject)) {
            // No scanned number can be -1, since signs are refused, so the marker stays distinct:
            // (3,"<nil>",0) gives 3, -1, 0.
            idents.push_back(-1);
            return true;
        }
        const auto identifier = scanner.canonicalNumber(IdentifierDigits);
        if (identifier)
            idents.push_back(*identifier);
        return identifier.has_value();
    });
    return scanned ? std::optional(std::move(idents)) : std::nullopt;
}

std::optional<std::vector<Entry>> scanContent(std::span<const uint8_t> text)
{
    Scanner scanner(text);
    std::vector<Entry> entries;
    entries.reserve(text.size() / 16);
    const bool scanned = scanner.list([&] {
        Entry entry;
        if (scanner.skip(MissingEntry)) {
            // A missing object still takes a place in the list, as an entry with its default
            // values, so later entries keep their positions.
            entries.push_back(entry);
            return true;
        }
        std::optional<int64_t> classIndex, identifier;
        // The fields must come in this order. "{c=2;i=17;l=40;}" gives class index 2, identifier
        // 17 and length 40; without the "l=" part the length keeps its default.
        if (!scanner.skip("{c=") || !(classIndex = scanner.canonicalNumber(IdentifierDigits)) || !scanner.skip(";i=")
            || !(identifier = scanner.canonicalNumber(IdentifierDigits)) || !scanner.skip(';'))
            return false;
        entry.classIndex = *classIndex;
        entry.identifier = *identifier;
        if (scanner.skip("l=")) {
            const auto length = scanner.digits(LengthDigits);
            if (!length || !scanner.skip(';'))
                return false;
            entry.length = static_cast<uint64_t>(*length);
        }
        if (!scanner.skip('}'))
            return false;
        entries.push_back(entry);
        return true;
    });
    return scanned ? std::optional(std::move(entries)) : std::nullopt;
}

std::optional<std::string> classIndexText(const std::vector<const std::string*>& classNames)
{
    // One name that would need quotes makes the whole text unavailable, as only bare names are
    // written here.
    if (!std::all_of(classNames.begin(), classNames.end(), [](const std::string* name) { return isUnquotedName(*name); }))
        return std::nullopt;
    // Positions are sorted instead of names, because each name is written with its place in the
    // given vector: B, A becomes "{A=1;B=0;}". The names must be distinct, as scanClassIndex
    // refuses a repeated one.
    std::vector<size_t> order(classNames.size());
    for (size_t index = 0; index < order.size(); ++index)
        order[index] = index;
    // Unquoted names are ASCII, whose byte order is the order of the property-list writer's keys.
    std::sort(order.begin(), order.end(), [&](size_t left, size_t right) { return *classNames[left] < *classNames[right]; });
    std::string text = "{";
    for (size_t index : order) {
        text += *classNames[index];
        text += '=';
        text += std::to_string(index);
        text += ';';
    }
    text += '}';
    return text;
}

std::optional<std::vector<std::pair<std::string_view, int64_t>>> scanClassIndex(std::span<const uint8_t> text)
{
    Scanner scanner(text);
    if (!scanner.skip('{'))
        return std::nullopt;
    // The names are views into the given text, so its bytes must outlive the result.
    std::vector<std::pair<std::string_view, int64_t>> classes;
    classes.reserve(text.size() / 10);
    // "{}" ends the loop at once and gives an empty result.
    while (!scanner.skip('}')) {
        const auto name = scanner.bareName();
        std::optional<int64_t> index;
        if (!name || !scanner.skip('=') || !(index = scanner.canonicalNumber(IdentifierDigits)) || !scanner.skip(';'))
            return std::nullopt;
        classes.emplace_back(*name, *index);
    }
    if (!scanner.atEnd())
        return std::nullopt;
    // The writer sorts by name, so names out of order are repeated or come from another writer.
    const bool namesAscend = std::adjacent_find(classes.begin(), classes.end(), [](const auto& left, const auto& right) {
        return left.first >= right.first;
    }) == classes.end();
    if (!namesAscend)
        return std::nullopt;
    // Sorting by index gives up the name order, so that had to be checked first. It also brings
    // equal indexes side by side for the next test. "{A=1;B=0;}" comes out as B with 0, then A
    // with 1; gaps between indexes are accepted.
    std::sort(classes.begin(), classes.end(), [](const auto& left, const auto& right) { return left.second < right.second; });
    const bool indexesRepeat = std::adjacent_find(classes.begin(), classes.end(), [](const auto& left, const auto& right) {
        return left.second == right.second;
    }) != classes.end();
    if (indexesRepeat)
        return std::nullopt;
    return classes;
}

} // namespace archive_compact_texts
