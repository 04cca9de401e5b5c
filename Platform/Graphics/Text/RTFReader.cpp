/*
 * Reads RTF in a single pass and builds an attributed string from it. scan walks the bytes and
 * passes control words on; opening a group saves the current state and closing it brings the saved
 * one back. Decoded characters end in character, which sends them to the font table, the colour
 * table, an attachment name or the text, depending on the state. Text gathers in a segment while
 * its format stays the same, and flush gives the segment its attributes by looking up the tables,
 * which therefore have to come before the text that uses them. The first error stops the scan.
 */
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Text/ParagraphStyle.h"
#include "Platform/Graphics/Text/RTF.h"
#include "Platform/Graphics/Text/TextAttachment.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Where decoded characters go at the moment. It is part of the state, so the end of a group also
// ends its destination.
enum class Destination { Text, FontTable, ColorTable, GraphicName, Skipped };

// What a group inherits from the one around it and gives back at its end. -1 means that no control
// word has set the value, and flush then leaves the attribute out or takes a default.
struct RTFState {
    Destination destination = Destination::Text;
    int fontIndex = -1;
    int halfPoints = -1;
    int colorIndex = -1;
    int alignment = -1;
    bool bold = false;
    bool italic = false;
    int unicodeSkip = 1;

    // destination and unicodeSkip are left out: they steer the reading but do not show in the
    // text, so a change of them need not split a segment.
    bool sameCharacterFormat(const RTFState& other) const
    {
        return fontIndex == other.fontIndex && halfPoints == other.halfPoints && colorIndex == other.colorIndex
            && alignment == other.alignment && bold == other.bold && italic == other.italic;
    }
};

// Windows-1252 characters 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr char16_t windows1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161,
    0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Byte 0x93 takes entry 19 of the table, U+201C; 0xE9 lies outside it and stays U+00E9. The five
// bytes without a character give U+FFFD.
char16_t fromWindows1252(uint8_t byte)
{
    return byte >= 0x80 && byte < 0xA0 ? windows1252High[byte - 0x80] : static_cast<char16_t>(byte);
}

// A word missing here does not change the destination, so the text of its group lands in the
// result unless "\*" stands before it.
bool isSkippedDestination(const std::string& word)
{
    static const char* const skipped[] = {"stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "listtable", "listoverridetable", "revtbl", "rsidtbl",
        "xmlnstbl", "themedata", "colorschememapping", "latentstyles", "datastore", "generator", "fldinst", "nonshppict",
        "shppict", "filetbl", "pgdsctbl", "expandedcolortbl"};
    return std::find(std::begin(skipped), std::end(skipped), word) != std::end(skipped);
}

// Looks for a face with the wanted traits first, then for the plain name. "Helvetica" in bold
// tries "Helvetica-Bold", then "Helvetica"; "Helvetica-Bold" in bold already names its trait and
// is tried as it is.
Ref<Font> fontFor(const std::string& name, double size, bool bold, bool italic)
{
    auto named = [&](const std::string& candidate) { return Font::fontWithName(*String::withUTF8(candidate), size); };
    bool nameIsBold = name.find("Bold") != std::string::npos;
    bool nameIsItalic = name.find("Italic") != std::string::npos || name.find("Oblique") != std::string::npos;
    std::vector<std::string> candidates;
    if ((bold && !nameIsBold) || (italic && !nameIsItalic)) {
        if (bold && italic)
            candidates = {name + "-BoldItalic", name + "-BoldOblique"};
        else if (bold)
            candidates = {name + "-Bold"};
        else
            candidates = {name + "-Italic", name + "-Oblique"};
    }
    candidates.push_back(name);
    for (const std::string& candidate : candidates) {
        if (Ref<Font> font = named(candidate))
            return font;
    }
    // The last resort keeps the size but not the traits.
    return Font::userFontOfSize(size);
}

// Good for one call of read, as the position and the tables are not reset. It keeps a bare pointer
// to the bytes, so the data must outlive it.
class RTFReader {
public:
    explicit RTFReader(const Data& data)
        : bytes_(data.bytes())
        , length_(data.length())
        , result_(make<MutableAttributedString>())
    {
    }

    // Complete once read has returned.
    const RTFAttachmentNames& attachments() const { return attachments_; }

    Ref<AttributedString> read(Ref<String>* error)
    {
        static constexpr std::string_view magic = "{\\rtf";
        if (length_ < magic.size() || std::string_view(reinterpret_cast<const char*>(bytes_), magic.size()) != magic)
            fail("the data does not begin with {\\rtf");
        else
            scan();
        // Runs after a failure too, so that the characters gathered before the fault reach the
        // result.
        flush();
        if (error)
            *error = error_.empty() ? nullptr : String::withUTF8(error_);
        return result_;
    }

private:
    // Keeps the first reason, the one nearest the cause. The prefix makes error_ non-empty, which
    // is what ends the loop in scan.
    void fail(std::string reason)
    {
        if (error_.empty())
            error_ = "RTF: " + std::move(reason);
    }

    void scan()
    {
        while (position_ < length_ && error_.empty()) {
            // position_ is already past the byte here, hence the - 1 in the messages.
            uint8_t byte = bytes_[position_++];
            if (byte == '{') {
                if (stack_.size() >= static_cast<size_t>(MaxRTFGroupDepth)) {
                    fail(fmt::format("groups nest deeper than {} levels at byte {}", MaxRTFGroupDepth, position_ - 1));
                    return;
                }
                // The current state is copied, not cleared: the inner group starts with the format
                // of the outer one.
                stack_.push_back(state_);
            } else if (byte == '}') {
                if (stack_.empty()) {
                    fail(fmt::format("a group closes at byte {} that was never opened", position_ - 1));
                    return;
                }
                groupEnds();
                // What follows the document's own group is no part of it.
                if (stack_.empty())
                    return;
            } else if (byte == '\\') {
                controlSequence();
            } else if (byte != '\r' && byte != '\n') {
                // Bare line breaks in the source are layout and are dropped; breaks in the text
                // come as control words such as \par.
                character(fromWindows1252(byte));
            }
        }
        if (error_.empty() && !stack_.empty())
            fail(fmt::format("the text ends with {} groups open", stack_.size()));
    }

    void groupEnds()
    {
        // Catches a font name without its closing ";". After a ";" the name is empty and nothing
        // is stored twice.
        if (state_.destination == Destination::FontTable && !fontName_.empty())
            commitFont();
        // True when the group that began the name closes. A group nested inside it has inherited
        // the destination, so its end leaves the name open. Both states are needed, so this
        // precedes the restore.
        const bool namedGraphic = state_.destination == Destination::GraphicName && stack_.back().destination != Destination::GraphicName;
        state_ = stack_.back();
        // The name ends at the first blank (size words may follow it); the next character of the
        // text is its attachment.
        if (namedGraphic)
            graphicName_ = graphicName_.substr(0, graphicName_.find(' '));
        stack_.pop_back();
    }

    // Starts just behind the backslash. In "\fs24 Hi" the word is "fs", the parameter 24, the
    // blank is swallowed and the text goes on with "H".
    void controlSequence()
    {
        if (position_ >= length_) {
            fail("the text ends inside a control word");
            return;
        }
        uint8_t next = bytes_[position_];
        if (!std::isalpha(next)) {
            ++position_;
            controlSymbol(next);
            return;
        }
        std::string word;
        // Words longer than any the reader knows are read whole and ignored.
        while (position_ < length_ && std::isalpha(bytes_[position_])) {
            if (word.size() < 32)
                word += static_cast<char>(bytes_[position_]);
            ++position_;
        }
        std::optional<long long> parameter;
        bool negative = false;
        // A "-" belongs to the parameter if a digit follows; otherwise it is left to be read as
        // text.
        if (position_ < length_ && bytes_[position_] == '-' && position_ + 1 < length_ && std::isdigit(bytes_[position_ + 1])) {
            negative = true;
            ++position_;
        }
        if (position_ < length_ && std::isdigit(bytes_[position_])) {
            long long value = 0;
            while (position_ < length_ && std::isdigit(bytes_[position_])) {
                // Capping at every digit keeps value * 10 far inside a long long, however many
                // digits come.
                value = std::min<long long>(value * 10 + (bytes_[position_] - '0'), 1LL << 32);
                ++position_;
            }
            // Narrowed to the range of a 32-bit int, so the cast in controlWord loses nothing.
            parameter = std::clamp<long long>(negative ? -value : value, -(1LL << 31), (1LL << 31) - 1);
        }
        // One blank ends the word and is part of it; a second one is text.
        if (position_ < length_ && bytes_[position_] == ' ')
            ++position_;
        controlWord(word, parameter);
    }

    void controlSymbol(uint8_t symbol)
    {
        switch (symbol) {
        case '\\':
        case '{':
        case '}':
            character(symbol);
            return;
        case '~':
            character(0x00A0);
            return;
        case '_':
            character(0x2011);
            return;
        case '\r':
        case '\n':
            character(u'\n');
            return;
        case '*':
            // Marks a destination that readers may ignore. All of these are skipped, even if the
            // word after it is known, until the closing brace restores the state.
            state_.destination = Destination::Skipped;
            return;
        case '\'': {
            if (position_ + 2 > length_) {
                fail("the text ends inside a \\' escape");
                return;
            }
            auto hex = [](uint8_t digit) -> int {
                if (std::isdigit(digit))
                    return digit - '0';
                if (std::isxdigit(digit))
                    return std::tolower(digit) - 'a' + 10;
                return -1;
            };
            int high = hex(bytes_[position_]);
            int low = hex(bytes_[position_ + 1]);
            // Both bytes are consumed even if they are no hex digits, and then no character
            // results. With "e9" the value is 14 * 16 + 9 = 233, "é".
            position_ += 2;
            if (high >= 0 && low >= 0)
                character(fromWindows1252(static_cast<uint8_t>(high * 16 + low)));
            return;
        }
        default:
            return;
        }
    }

    void controlWord(const std::string& word, std::optional<long long> parameter)
    {
        // A word without a number counts as 1, except \bin, which takes 0.
        int value = parameter ? static_cast<int>(*parameter) : 1;
        // Must come before the test for skipped groups: the raw bytes of a skipped picture may
        // contain braces and backslashes, which would upset the group count if they were scanned.
        if (word == "bin") {
            skipBinary(parameter.value_or(0));
            return;
        }
        if (state_.destination == Destination::Skipped)
            return;
        if (word == "fonttbl") {
            state_.destination = Destination::FontTable;
        } else if (word == "colortbl") {
            state_.destination = Destination::ColorTable;
        } else if (word == "NeXTGraphic") {
            state_.destination = Destination::GraphicName;
            graphicName_.clear();
        } else if (isSkippedDestination(word)) {
            state_.destination = Destination::Skipped;
        } else if (state_.destination == Destination::FontTable) {
            // Inside the font table \f gives the number of the font being defined; in the text the
            // same word selects a font.
            if (word == "f")
                fontNumber_ = value;
        } else if (state_.destination == Destination::ColorTable) {
            if (word == "red")
                red_ = std::clamp(value, 0, 255);
            else if (word == "green")
                green_ = std::clamp(value, 0, 255);
            else if (word == "blue")
                blue_ = std::clamp(value, 0, 255);
            // Tells a defined colour, even black, from an empty entry, which stands for the
            // default colour.
            colorGiven_ = true;
        } else {
            formatWord(word, parameter, value);
        }
    }

    void formatWord(const std::string& word, std::optional<long long> parameter, int value)
    {
        static const std::map<std::string, char16_t> characters = {{"par", u'\n'}, {"line", u'\n'}, {"tab", u'\t'},
            {"emdash", 0x2014}, {"endash", 0x2013}, {"bullet", 0x2022}, {"lquote", 0x2018}, {"rquote", 0x2019},
            {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}};
        if (auto found = characters.find(word); found != characters.end()) {
            character(found->second);
        } else if (word == "u") {
            // The number is a signed 16-bit one: -4 becomes 65532, U+FFFC. Characters beyond 16
            // bits come as two such words, one for each surrogate.
            character(static_cast<char16_t>(value < 0 ? value + 65536 : value));
            skipFallback();
        } else if (word == "uc") {
            state_.unicodeSkip = std::clamp(value, 0, 16);
        } else if (word == "f") {
            state_.fontIndex = std::max(0, value);
        } else if (word == "fs") {
            state_.halfPoints = std::clamp(value, 1, 3276);
        } else if (word == "cf") {
            state_.colorIndex = std::max(0, value);
        } else if (word == "b") {
            // \b and \b1 switch on, \b0 switches off; \i below works the same way.
            state_.bold = !parameter || value != 0;
        } else if (word == "i") {
            state_.italic = !parameter || value != 0;
        } else if (word == "plain") {
            // Resets the character format and leaves the alignment, which \pard resets in turn.
            state_.fontIndex = state_.halfPoints = state_.colorIndex = -1;
            state_.bold = state_.italic = false;
        } else if (word == "pard") {
            state_.alignment = -1;
        } else if (word == "ql" || word == "qr" || word == "qc" || word == "qj") {
            // The numbers are those of ParagraphStyle; alignmentWord in the writer is the reverse.
            state_.alignment = word == "ql" ? 0 : word == "qr" ? 1 : word == "qc" ? 2 : 3;
        }
    }

    // The characters after \u that readers without Unicode show instead.
    void skipFallback()
    {
        // An escape such as \'e9 counts as one character though it takes four bytes. A brace or
        // another control word ends the fallback early, so that groups stay balanced and no
        // formatting is lost.
        for (int skipped = 0; skipped < state_.unicodeSkip && position_ < length_; ++skipped) {
            uint8_t byte = bytes_[position_];
            if (byte == '{' || byte == '}')
                return;
            if (byte == '\\') {
                if (position_ + 1 < length_ && bytes_[position_ + 1] == '\'')
                    position_ = std::min(position_ + 4, length_);
                else
                    return;
            } else {
                ++position_;
            }
        }
    }

    void skipBinary(long long count)
    {
        if (count < 0 || static_cast<unsigned long long>(count) > length_ - position_) {
            fail(fmt::format("\\bin{} at byte {} reaches past the end of the data", count, position_));
            // Nothing after a wrong length can be told apart from binary data, so the rest is
            // given up.
            position_ = length_;
            return;
        }
        position_ += static_cast<size_t>(count);
    }

    // Called at a ";" and at the end of a group. Without a number before it the name is dropped; a
    // number defined twice keeps the later name.
    void commitFont()
    {
        std::string name = fontName_;
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (fontNumber_ >= 0)
            fonts_[fontNumber_] = name;
        fontName_.clear();
    }

    // Takes one UTF-16 unit, whether it came from a plain byte, an escape or a control word, and
    // files it by the current destination.
    void character(char16_t unit)
    {
        switch (state_.destination) {
        case Destination::Skipped:
            return;
        case Destination::FontTable:
            if (unit == ';')
                commitFont();
            else if (fontName_.size() < 256)
                fontName_ += static_cast<char>(unit < 0x80 ? unit : '?');
            return;
        case Destination::ColorTable:
            if (unit == ';') {
                // The position in the table is the number \cf uses. In "{\colortbl;\red255;}" the
                // first ";" stores nil as 0 and the second stores red as 1.
                colors_.push_back(colorGiven_ ? Color::colorWithDeviceRed(red_ / 255.0, green_ / 255.0, blue_ / 255.0, 1) : nullptr);
                red_ = green_ = blue_ = 0;
                colorGiven_ = false;
            }
            return;
        case Destination::GraphicName:
            if (graphicName_.size() < 256)
                graphicName_ += static_cast<char>(unit < 0x80 ? unit : '?');
            return;
        case Destination::Text:
            break;
        }
        // Older writers put "¬" where the attachment stands.
        if (!graphicName_.empty() && (unit == AttachmentCharacter || unit == 0x00AC)) {
            // The index counts the text already flushed and the segment still waiting: 10 units
            // flushed and 3 waiting give 13.
            attachments_.emplace_back(result_->length() + segment_.size(), graphicName_);
            unit = AttachmentCharacter;
        }
        // A name holds for the very next character of the text. Any other character there uses it
        // up, so it cannot attach itself to a later one.
        graphicName_.clear();
        // The old segment has to go out before segmentState_ is replaced, or it would take on the
        // new format.
        if (!segment_.empty() && !segmentState_.sameCharacterFormat(state_))
            flush();
        if (segment_.empty())
            segmentState_ = state_;
        segment_ += unit;
    }

    void flush()
    {
        if (segment_.empty())
            return;
        auto attributes = MutableDictionary::dictionary();
        const RTFState& format = segmentState_;
        // Text without any font word gets no font attribute. If just one part is given the others
        // are filled in: \b alone makes font 0, or Helvetica if the table has none, at 12 points.
        if (format.fontIndex >= 0 || format.halfPoints >= 0 || format.bold || format.italic) {
            auto found = fonts_.find(std::max(0, format.fontIndex));
            std::string name = found != fonts_.end() ? found->second : "Helvetica";
            double size = format.halfPoints > 0 ? format.halfPoints / 2.0 : 12;
            attributes->setObjectForKey(fontFor(name, size, format.bold, format.italic).get(), FontAttributeName);
        }
        // Colour 0, a number beyond the table and an empty entry all leave the colour attribute
        // out.
        if (format.colorIndex > 0 && static_cast<size_t>(format.colorIndex) < colors_.size() && colors_[static_cast<size_t>(format.colorIndex)])
            attributes->setObjectForKey(colors_[static_cast<size_t>(format.colorIndex)].get(), ForegroundColorAttributeName);
        if (format.alignment >= 0)
            attributes->setObjectForKey(make<ParagraphStyle>(format.alignment).get(), ParagraphStyleAttributeName);
        result_->appendAttributedString(*make<AttributedString>(String::withCharacters(std::move(segment_)), attributes.get()));
        // The string was moved from above; clearing it makes sure that it is empty for the next
        // segment.
        segment_.clear();
    }

    const uint8_t* bytes_;
    size_t length_;
    size_t position_ = 0;
    std::string error_;
    RTFState state_;
    // The states of the groups around the current one; its size is the nesting depth.
    std::vector<RTFState> stack_;
    std::map<int, std::string> fonts_;
    std::string fontName_;
    int fontNumber_ = -1;
    std::vector<Ref<Color>> colors_;
    int red_ = 0;
    int green_ = 0;
    int blue_ = 0;
    bool colorGiven_ = false;
    std::string graphicName_;
    RTFAttachmentNames attachments_;
    std::u16string segment_;
    // The format of the waiting segment, which may differ from state_ until the next character
    // arrives.
    RTFState segmentState_;
    Ref<MutableAttributedString> result_;
};

} // namespace

Ref<AttributedString> attributedStringFromRTF(const Data& rtf, Ref<String>* error)
{
    RTFAttachmentNames ignored;
    return attributedStringFromRTF(rtf, error, ignored);
}

Ref<AttributedString> attributedStringFromRTF(const Data& rtf, Ref<String>* error, RTFAttachmentNames& attachments)
{
    RTFReader reader(rtf);
    Ref<AttributedString> text = reader.read(error);
    // Replaces whatever the caller's list held, also when the text was broken.
    attachments = reader.attachments();
    return as<AttributedString>(text->copy());
}
