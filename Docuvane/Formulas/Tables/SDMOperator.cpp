/*
 * Interprets operator records by key, giving their screen text, tag, arity, significance and
 * result class, and does the arithmetic of plus, minus and times on numbers. The methods keep no
 * results between calls: each reads the record afresh, with stored nulls turned into nil, so that
 * a null and a value of the wrong type are both handled as absent. Relations are told by their
 * screen character, not by a field of their own.
 */
#include "Docuvane/Formulas/Tables/SDMOperator.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Strings/SRStringValues.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <array>

namespace {

Ref<Object> recordValue(OVObject& record, const Key& key) { return nilForNull(record.valueForKey(key)); }

// A missing value, or one that is not a number, reads as 0; callers cannot tell it from a stored
// 0.
int integerValueOf(OVObject& record, const Key& key)
{
    auto number = as<Number>(recordValue(record, key));
    return number ? number->intValue() : 0;
}

bool isRelationCharacter(const String& text)
{
    static constexpr std::array<char16_t, 32> relations {0x2192, 0x2208, 0x2209, 0x220B, 0x221D, 0x223C, 0x2243, 0x2245, 0x2248, 0x224D, 0x2250,
        0x2260, 0x2261, 0x2264, 0x2265, 0x226A, 0x226B, 0x227A, 0x227B, 0x227C, 0x2282, 0x2283, 0x2286, 0x228F, 0x2290, 0x2287, 0x2291, 0x2292,
        0x22A2, 0x22A3, 0x22A5, 0x22A8};
    if (text.length() != 1)
        return false;
    const char16_t character = text.characterAtIndex(0);
    // The list is not in ascending order throughout, so it needs a linear search and not a binary
    // one.
    return character == u'=' || character == u'<' || character == u'>' || std::find(relations.begin(), relations.end(), character) != relations.end();
}

} // namespace

int SDMOperator::significanceOf(OVObject& operatorRecord) { return integerValueOf(operatorRecord, "significance"_key); }

Ref<String> SDMOperator::resultingClassName(OVObject* operatorRecord)
{
    if (!operatorRecord)
        return nullptr;
    auto resulting = as<OVObject>(nilForNull(operatorRecord->valueForKey("resultingClass"_key)));
    return resulting ? as<String>(nilForNull(resulting->valueForKey("name"_key))) : nullptr;
}

// Takes the largest significance among the text parts that have an operator record and skips the
// other parts. Without any operator the answer is null, which a caller can tell from a
// significance of 0.
Ref<Number> SDMOperator::significanceForParts(const SDMPartList& parts)
{
    Ref<Number> largest;
    for (const Ref<SDMPart>& part : parts) {
        auto* text = as<SDMTextPart>(part.get());
        OVObject* record = text ? text->operatorRecord() : nullptr;
        if (!record)
            continue;
        const int significance = significanceOf(*record);
        if (!largest || significance > largest->intValue())
            largest = Number::numberWithInt(significance);
    }
    return largest;
}

Ref<String> SDMOperator::mathmlForOperator(OVObject& operatorRecord) { return as<String>(recordValue(operatorRecord, "tag"_key)); }

Ref<String> SDMOperator::screenRepForOperator(OVObject& operatorRecord)
{
    auto unicode = as<String>(recordValue(operatorRecord, "unicode"_key));
    if (!unicode || unicode->length() == 0)
        return nullptr;
    static const Ref<String> hexPrefix = "0x"_s;
    // A value such as 0x22C5 is a hexadecimal character code and becomes that one character; other
    // text is returned as stored.
    if (unicode->hasPrefix(*hexPrefix))
        return String::withCharacter(unicharFromHexRepresentation(*unicode));
    return unicode;
}

// Arity 0 stands for unary here, so a record without an arity also counts as unary, while a null
// record does not.
bool SDMOperator::isUnaryOperator(OVObject* operatorRecord) { return operatorRecord && integerValueOf(*operatorRecord, "arity"_key) == 0; }

bool SDMOperator::isNnaryOperator(OVObject* operatorRecord) { return operatorRecord && integerValueOf(*operatorRecord, "arity"_key) == 2; }

bool SDMOperator::isRelationOperator(OVObject* operatorRecord)
{
    if (!operatorRecord)
        return false;
    auto screen = as<String>(recordValue(*operatorRecord, "screen"_key));
    // A record without screen text passes null on, and the answer is false.
    return isRelationOperatorString(screen.get());
}

bool SDMOperator::isRelationOperatorString(const String* text) { return text && isRelationCharacter(*text); }

// Computes the value of the operator if the numbers present allow it, else gives null. Plus and
// times need both sides.
Ref<Number> SDMOperator::scalarForLeftValue(Number* left, Number* right, OVObject& operatorRecord)
{
    auto screen = as<String>(recordValue(operatorRecord, "screen"_key));
    const std::u16string character = screen ? screen->characters() : std::u16string();
    if (character == u"+")
        return left && right ? Number::numberWithDouble(left->doubleValue() + right->doubleValue()) : nullptr;
    if (character == u"-") {
        if (left && right)
            return Number::numberWithFloat(static_cast<float>(left->doubleValue() - right->doubleValue()));
        // With no left number the minus is a sign: 3 on the right gives -3. A left number alone
        // gives null.
        return right && !left ? Number::numberWithDouble(-right->doubleValue()) : nullptr;
    }
    // Missing or empty screen text counts as multiplication, like the dot operator: 4 and 2.5 give
    // 10.
    if (character.empty() || character == u"\u22C5")
        return left && right ? Number::numberWithDouble(left->doubleValue() * right->doubleValue()) : nullptr;
    SRLog("No mathematical handling implemented for operator screen rep %@", screen);
    return nullptr;
}
