/*
 * Decides where an OSM tag is stored, in what form, and which kind it proposes for its object. The
 * functions keep no state and work in steps: attributeForTag picks the column, then storedValue
 * converts the text for it, and null from either means the column does not take the tag. Kinds
 * follow a separate path: proposedKind does not check the key itself, so classifiesObject has to
 * be asked first.
 */
#include "Mapestra/Import/VIZOSMTagRule.h"

#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Mapestra/Import/VIZOSMElementReader.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Columns the engine fills itself: from the element's own attributes, from the node list, or by
// deriving them.
constexpr std::array<std::string_view, 10> engineColumns {"publicID", "x", "y", "kind", "info", "commaSeparatedNodes",
    "streetCategory", "isEdged", "numberOfHighwayNodes", "zip"};

// The tag keys whose values name way kinds and node kinds.
constexpr std::array<std::u16string_view, 10> classifyingKeys {u"place", u"natural", u"highway", u"railway", u"waterway",
    u"landuse", u"building", u"amenity", u"leisure", u"public_transport"};

// Both tests are case-sensitive: a name ending in "Tile" matches, one ending in "tile" does not.
bool isTileColumn(const std::string& name)
{
    return name.ends_with("Tile") || name.starts_with("rough");
}

// Gives nothing as soon as one character lies above 0x7e. An empty value gives an empty string
// instead, which is why the number parsers test for both.
std::optional<std::string> asciiTagValue(std::u16string_view value)
{
    std::string ascii;
    for (char16_t character : value) {
        if (character > 0x7e)
            return std::nullopt;
        ascii.push_back(static_cast<char>(character));
    }
    return ascii;
}

// Only the first argument is folded to lower case, so the second must be passed in lower case:
// "Yes" matches "yes", but nothing would match "YES".
bool equalsIgnoringCase(std::u16string_view text, std::string_view ascii)
{
    if (text.size() != ascii.size())
        return false;
    for (size_t index = 0; index < text.size(); ++index) {
        char16_t character = text[index];
        if (character >= u'A' && character <= u'Z')
            character = static_cast<char16_t>(character - u'A' + u'a');
        if (character != static_cast<char16_t>(ascii[index]))
            return false;
    }
    return true;
}

// The words are tried first, then the whole value must be one decimal integer. "12" gives 12; "12
// m" leaves characters over, "+3" has a sign from_chars refuses, and a number beyond long long
// reports an error, so all three give null.
Ref<Number> integerTagValue(std::u16string_view value)
{
    if (equalsIgnoringCase(value, "yes") || equalsIgnoringCase(value, "true"))
        return Number::numberWithInt(1);
    if (equalsIgnoringCase(value, "no") || equalsIgnoringCase(value, "false"))
        return Number::numberWithInt(0);
    auto ascii = asciiTagValue(value);
    long long number = 0;
    if (!ascii || ascii->empty())
        return nullptr;
    auto [end, error] = std::from_chars(ascii->data(), ascii->data() + ascii->size(), number);
    if (error != std::errc() || end != ascii->data() + ascii->size())
        return nullptr;
    return Number::numberWithLongLong(number);
}

Ref<Number> floatTagValue(std::u16string_view value)
{
    auto ascii = asciiTagValue(value);
    double number = 0;
    if (!ascii || ascii->empty())
        return nullptr;
    auto [end, error] = std::from_chars(ascii->data(), ascii->data() + ascii->size(), number);
    // from_chars also reads "inf" and "nan", so the finite test is needed to keep them out of the
    // column. "3.5" passes, while "3,5" stops at the comma and is refused.
    if (error != std::errc() || end != ascii->data() + ascii->size() || !std::isfinite(number))
        return nullptr;
    return Number::numberWithDouble(number);
}

} // namespace

// An unknown key, a foreign key, the primary key, an engine column and a tile column all give
// null. Names are compared exactly, including letter case, so a new engine-filled column has to be
// added to engineColumns to be protected from tags.
Ref<OVAttribute> VIZOSMTagRule::attributeForTag(const OVEntity& entity, const String& key)
{
    auto attribute = entity.attributeNamed(key);
    if (!attribute || attribute->isForeignKey())
        return nullptr;
    const std::string name = key.utf8();
    if (auto primaryKey = entity.primaryKeyAttributeName(); primaryKey && primaryKey->isEqualToString(&key))
        return nullptr;
    for (std::string_view column : engineColumns)
        if (name == column)
            return nullptr;
    return isTileColumn(name) ? nullptr : attribute;
}

Ref<Object> VIZOSMTagRule::storedValue(const OVAttribute& attribute, std::u16string_view value)
{
    // Type names must match in upper case; any other type, or a missing one, is treated as text.
    const std::string type = attribute.externalType() ? attribute.externalType()->utf8() : std::string();
    if (type == "INTEGER" || type == "INT")
        return integerTagValue(value);
    if (type == "FLOAT" || type == "DOUBLE PRECISION")
        return floatTagValue(value);
    // The width counts UTF-8 bytes, not characters: "Köln" has four characters but needs five
    // bytes. A width of zero or less means no cut.
    if (attribute.width() > 0)
        return String::withCharacters(VIZOSMElementReader::cutToUTF8Bytes(value, attribute.width()));
    return String::withCharacters(std::u16string(value));
}

bool VIZOSMTagRule::classifiesObject(std::u16string_view key)
{
    for (std::u16string_view classifying : classifyingKeys)
        if (key == classifying)
            return true;
    return false;
}

// "highway" with "primary" gives "highway_primary", and "building" with "Yes" gives "building".
// Apart from "yes", the value keeps its letter case.
Ref<String> VIZOSMTagRule::proposedKind(std::u16string_view key, std::u16string_view value)
{
    if (equalsIgnoringCase(value, "yes"))
        return String::withCharacters(std::u16string(key));
    return String::withCharacters(std::u16string(key) + u"_" + std::u16string(value));
}
