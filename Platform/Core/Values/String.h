#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Range.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

class Array;
class CharacterSet;
class Data;
class ObjectBlock;

enum class StringEncoding {
    ASCII,
    UTF8,
    // UTF-16 with a byte-order mark; reading without a mark assumes big endian.
    UTF16,
    UTF16BigEndian,
    UTF16LittleEndian,
    ISOLatin1,
    // ISO 8859-2, Central European.
    ISOLatin2,
    MacOSRoman,
    WindowsCP1252,
};

// The platform's default C-string encoding.
constexpr StringEncoding DefaultCStringEncoding = StringEncoding::MacOSRoman;

enum CompareOptions : unsigned {
    CaseInsensitiveSearch = 1,
    LiteralSearch = 2,
    BackwardsSearch = 4,
    AnchoredSearch = 8,
    NumericSearch = 64,
};

enum class ComparisonResult { Ascending = -1, Same = 0, Descending = 1 };

// One argument of a format string: an object for "%@", or a C scalar / C string.
class FormatArgument {
public:
    FormatArgument(const Object* object) : value_(object) {}
    template <class T>
    FormatArgument(const Ref<T>& object) : value_(static_cast<const Object*>(object.get())) {}
    FormatArgument(const char* text) : value_(text) {}
    FormatArgument(const std::string& text) : value_(text.c_str()) {}
    FormatArgument(bool value) : value_(static_cast<long long>(value)) {}
    FormatArgument(char value) : value_(static_cast<long long>(value)) {}
    FormatArgument(char16_t value) : value_(static_cast<long long>(value)) {}
    FormatArgument(int value) : value_(static_cast<long long>(value)) {}
    FormatArgument(long value) : value_(static_cast<long long>(value)) {}
    FormatArgument(long long value) : value_(value) {}
    FormatArgument(unsigned value) : value_(static_cast<unsigned long long>(value)) {}
    FormatArgument(unsigned long value) : value_(static_cast<unsigned long long>(value)) {}
    FormatArgument(unsigned long long value) : value_(value) {}
    FormatArgument(float value) : value_(static_cast<double>(value)) {}
    FormatArgument(double value) : value_(value) {}

    using Value = std::variant<const Object*, const char*, long long, unsigned long long, double>;
    const Value& value() const { return value_; }

private:
    Value value_;
};

// An immutable text. Lengths, indexes and ranges count UTF-16 code units; the text is stored as
// UTF-16. Equality and hashing compare the code units.
class String : public Object {
    OBJECT_CLASS(String)
public:
    String() = default;
    explicit String(std::u16string characters) : characters_(std::move(characters)) {}

    static Ref<String> string();
    static Ref<String> withUTF8(std::string_view utf8);
    static Ref<String> withCharacters(std::u16string characters);
    // The same, made in the block when one is given and it has room.
    static Ref<String> withCharacters(std::u16string characters, ObjectBlock* block);
    static Ref<String> withCharacter(char16_t character);
    // nil when the bytes are not valid in the encoding.
    static Ref<String> withBytes(const void* bytes, size_t length, StringEncoding encoding);
    static Ref<String> withData(const Data& data, StringEncoding encoding);
    // nil when the file cannot be read or is not valid in the encoding.
    static Ref<String> withContentsOfFile(const String& path, StringEncoding encoding);

    // Formats like printf, with "%@" for an object's description (nil gives "(null)").
    static Ref<String> withFormat(std::string_view format, std::initializer_list<FormatArgument> arguments);
    template <class... Arguments>
    static Ref<String> format(std::string_view format, const Arguments&... arguments)
    {
        return withFormat(format, {FormatArgument(arguments)...});
    }

    size_t length() const noexcept { return characters_.size(); }
    char16_t characterAtIndex(size_t index) const;
    const std::u16string& characters() const noexcept { return characters_; }
    std::string utf8() const;

    bool isEqualToString(const String* other) const;
    // Compares with an ASCII text without making a string of it (hot paths compare keys and type
    // names with literals).
    bool isEqualToASCII(std::string_view ascii) const noexcept;
    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    Ref<String> description() const override;
    Ref<Object> copy() const override;
    Ref<Object> mutableCopy() const override;

    ComparisonResult compare(const String& other, unsigned options = 0) const;
    ComparisonResult caseInsensitiveCompare(const String& other) const;
    bool hasPrefix(const String& prefix) const;
    bool hasSuffix(const String& suffix) const;

    Range rangeOfString(const String& searched, unsigned options = 0) const;
    Range rangeOfString(const String& searched, unsigned options, Range range) const;
    Range rangeOfCharacterFromSet(const CharacterSet& set, unsigned options = 0) const;
    Range rangeOfCharacterFromSet(const CharacterSet& set, unsigned options, Range range) const;

    Ref<String> substringWithRange(Range range) const;
    Ref<String> substringFromIndex(size_t index) const;
    Ref<String> substringToIndex(size_t index) const;

    Ref<String> stringByAppendingString(const String& other) const;
    Ref<String> stringByReplacingOccurrencesOfString(const String& target, const String& replacement) const;
    Ref<String> stringByTrimmingCharactersInSet(const CharacterSet& set) const;
    Ref<String> lowercaseString() const;
    Ref<String> uppercaseString() const;
    Ref<String> capitalizedString() const;
    Ref<Array> componentsSeparatedByString(const String& separator) const;
    Ref<Array> componentsSeparatedByCharactersInSet(const CharacterSet& set) const;

    // Leading number of the text after leading blanks, 0 when there is none (like the C library).
    int intValue() const;
    long long longLongValue() const;
    double doubleValue() const;
    float floatValue() const;
    // YES for texts starting with "Y", "y", "T", "t" or a digit 1-9 after blanks and zeros.
    bool boolValue() const;

    // nil when a character cannot be represented in the encoding.
    Ref<Data> dataUsingEncoding(StringEncoding encoding) const;
    bool canBeConvertedToEncoding(StringEncoding encoding) const;
    bool writeToFile(const String& path, bool atomically, StringEncoding encoding) const;

    // Paths.
    Ref<String> lastPathComponent() const;
    Ref<String> pathExtension() const;
    Ref<String> stringByAppendingPathComponent(const String& component) const;
    Ref<String> stringByAppendingPathExtension(const String& extension) const;
    Ref<String> stringByDeletingLastPathComponent() const;
    Ref<String> stringByDeletingPathExtension() const;
    Ref<String> stringByExpandingTildeInPath() const;
    Ref<Array> pathComponents() const;
    bool isAbsolutePath() const;

protected:
    std::u16string characters_;
};

// A text that can change in place.
class MutableString : public String {
    OBJECT_CLASS(MutableString)
public:
    MutableString() = default;
    explicit MutableString(std::u16string characters) : String(std::move(characters)) {}
    static Ref<MutableString> string();
    static Ref<MutableString> withString(const String& string);
    static Ref<MutableString> withUTF8(std::string_view utf8);

    Ref<Object> copy() const override;

    void appendString(const String& string);
    void appendUTF8(std::string_view utf8);
    template <class... Arguments>
    void appendFormat(std::string_view format, const Arguments&... arguments)
    {
        appendString(*String::withFormat(format, {FormatArgument(arguments)...}));
    }
    void insertString(const String& string, size_t index);
    void deleteCharactersInRange(Range range);
    void replaceCharactersInRange(Range range, const String& replacement);
    void setString(const String& string);
    // Answers the number of replacements.
    size_t replaceOccurrencesOfString(const String& target, const String& replacement, unsigned options, Range range);
    std::u16string& mutableCharacters() noexcept { return characters_; }
};

// A string made from UTF-8 text: "text"_s.
Ref<String> operator""_s(const char* text, size_t length);
