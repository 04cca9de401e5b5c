/*
 * Holds one piece of formula text, whose kind (identifier, number, unit, operator or plain text)
 * decides how it is written, evaluated and classified. The text lives in contents_, and the flags
 * beside it record what the characters alone do not tell: calligraphic style, an inserted
 * differential sign, an accent. The MathML and LaTeX writers combine text and flags again, so a
 * change to how a flag is set must be matched in both. Operator records are looked up on demand by
 * the text and then kept.
 */
#include "Docuvane/Formulas/Text/SDMTextPart.h"

#include "Baserik/Markup/XMLExtension.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"
#include "Docuvane/Formulas/Tables/SDMFunction.h"
#include "Docuvane/Formulas/Tables/SDMOperator.h"
#include "Docuvane/Formulas/Tables/SDMOperatorManager.h"
#include "Docuvane/Formulas/Text/SDMIdentifierNames.h"
#include "Docuvane/Formulas/Text/SDMWellKnownCoefficients.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <array>

DEFINE_CLASS(SDMTextPart, SDMPart);

namespace {

struct AccentEntry {
    const char* name;
    const char* latexFormat;
};

// Indexed by the accent number, so the order of the rows gives the numbers their meaning. Row 0 is
// no accent and has no LaTeX format, which is why the writers accept only numbers above 0.
constexpr std::array<AccentEntry, SDMTextPart::AccentCount> accentTable {{
    {"", nullptr},
    {"dot", "\\dot{%@}"},
    {"ddot", "\\ddot{%@}"},
    {"tilde", "\\tilde{%@}"},
    {"hat", "\\hat{%@}"},
    {"grave", "\\grave{%@}"},
    {"acute", "\\acute{%@}"},
    {"breve", "\\breve{%@}"},
    {"check", "\\check{%@}"},
    {"bar", "\\bar{%@}"},
}};

constexpr char16_t partialSign = 0x2202;
constexpr char16_t nabla = 0x2207;

bool beginsWithDifferential(const std::u16string& characters)
{
    return !characters.empty() && (characters.front() == u'd' || characters.front() == partialSign);
}

// Whether the character is its own upper case; most are ASCII, which needs no case mapping.
bool isOwnUppercase(char16_t character)
{
    // Digits and punctuation count as their own upper case too.
    if (character < 0x80)
        return character < u'a' || character > u'z';
    return String::withCharacters(std::u16string(1, character))->uppercaseString()->characters() == std::u16string(1, character);
}

} // namespace

// The text starts as an empty string and not as null, since the methods use contents_ without a
// check.
SDMTextPart::SDMTextPart() : contents_(MutableString::string()) { hasAscender_ = true; }

SDMTextPart::~SDMTextPart() = default;

Ref<String> SDMTextPart::stringForAccent(int32_t accent)
{
    if (accent < 0 || accent >= AccentCount)
        return String::string();
    return String::withUTF8(accentTable[static_cast<size_t>(accent)].name);
}

// The reverse of stringForAccent. An empty name gives 0, no accent; an unknown name gives -1,
// which the writers' range checks also treat as no accent.
int32_t SDMTextPart::accentFromStrring(const String& name)
{
    for (size_t accent = 0; accent < accentTable.size(); ++accent) {
        if (name.isEqualToASCII(accentTable[accent].name))
            return static_cast<int32_t>(accent);
    }
    return -1;
}

// Only the exact text "YES" turns arrows on; a missing default or any other text means no arrows.
bool SDMTextPart::useArrowForVectors()
{
    Ref<String> value = UserDefaults::standardUserDefaults().stringForKey("UseArrowForVectors"_key);
    return value && value->isEqualToASCII("YES");
}

// Characters and flags.

Ref<String> SDMTextPart::contents() const { return String::withCharacters(contents_->characters()); }

Ref<String> SDMTextPart::stringToDraw() const
{
    // Built from the text runs and not from contents_, so it follows whatever the runs make of the
    // text.
    std::u16string characters;
    for (const TextRun& run : textRuns())
        characters += run.text->characters();
    return String::withCharacters(std::move(characters));
}

bool SDMTextPart::isEmpty() const { return contents_->length() == 0; }

void SDMTextPart::setContents(const String& contents)
{
    std::u16string characters = contents.characters();
    // A single character from 0xE030 to 0xE049 stands for a calligraphic A to Z. It is stored as
    // the plain letter plus the flag: 0xE032 becomes C. markupOfName makes the reverse step when
    // writing.
    if (characters.size() == 1 && characters[0] >= 0xE030 && characters[0] <= 0xE049) {
        characters[0] = static_cast<char16_t>(u'A' + (characters[0] - 0xE030));
        calligraph_ = true;
    }
    contents_->mutableCharacters() = std::move(characters);
    invalidateSize();
    partModified(true);
}

void SDMTextPart::removeLeadingMinus()
{
    std::u16string& characters = contents_->mutableCharacters();
    if (!characters.empty() && characters.front() == u'-')
        characters.erase(0, 1);
}

// Operators.

bool SDMTextPart::isEqualOperator() const { return kind_ == OperatorKind && contents_->isEqualToASCII("="); }

bool SDMTextPart::isPlusOperator() const { return kind_ == OperatorKind && contents_->isEqualToASCII("+"); }

bool SDMTextPart::isMultiLineSeparationOperator() const
{
    // The part's text is searched for within the separators and not the other way round, so a
    // longer text such as "+1" does not match.
    static const Ref<String> separators = "+-x"_s;
    return kind_ == OperatorKind && separators->rangeOfString(*contents_).found();
}

bool SDMTextPart::isGradientOperator() { return !contents_->characters().empty() && contents_->characters().front() == nabla; }

// A sign alone is an ordinary name; something must follow it, so "dx" qualifies and "d" does not.
bool SDMTextPart::isDifferentialOperator() const { return beginsWithDifferential(contents_->characters()) && contents_->length() > 1; }

// Looks the record up by the text on first use and keeps it. If none is found, the next call
// searches again.
OVObject* SDMTextPart::operatorRecord()
{
    if (kind_ == OperatorKind && !operator_)
        operator_ = SDMOperatorManager::sharedManager().anyOperatorForScreen(contents().get());
    return operator_.get();
}

// Ignored for parts that are not operators. Null drops the record without reporting a
// modification, and operatorRecord then looks one up again when asked.
void SDMTextPart::setOperatorRecord(OVObject* record)
{
    if (kind_ != OperatorKind)
        return;
    const bool changed = record && record != operator_.get();
    operator_ = record;
    if (changed)
        partModified(true);
}

int SDMTextPart::operatorSignificance()
{
    // Uses a record already chosen but does not fetch one through operatorRecord, so asking for
    // the significance does not settle which operator this part stands for.
    if (operator_)
        return SDMOperator::significanceOf(*operator_);
    return SDMOperatorManager::sharedManager().significanceForOperatorWithScreen(contents().get());
}

// Differential prefix.

bool SDMTextPart::insertLeadingD(bool partial)
{
    std::u16string& characters = contents_->mutableCharacters();
    if (characters.empty())
        return false;
    // Set even if the sign is already there, because presentationMarkup relies on the flag to
    // leave the sign out. An empty text returns before this point and keeps its flag. The result
    // is true only when the characters changed.
    hasLeadingDInserted_ = true;
    const char16_t wanted = partial ? partialSign : u'd';
    const char16_t other = partial ? u'd' : partialSign;
    if (characters.front() == wanted)
        return false;
    // The other sign is replaced and not preceded by a second one: "dx" asked for a partial sign
    // becomes "∂x", while "x" becomes "∂x" by insertion.
    if (characters.front() == other)
        characters[0] = wanted;
    else
        characters.insert(characters.begin(), wanted);
    partModified(true);
    return true;
}

// Identifiers and values.

Ref<Array> SDMTextPart::identifiers()
{
    if (kind_ != IdentifierKind)
        return SDMPart::identifiers();
    return Array::withObjects({contents()});
}

Ref<String> SDMTextPart::identifierNameUnderscoreRepresentation() { return stringAfterReplacingSuffixesToUnderscore(*contents_); }

void SDMTextPart::setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic)
{
    if (!identifierDic || kind_ != IdentifierKind)
        return;
    // Searched by the underscore form, so x₁ is found under x_1. A name without an entry falls
    // back to the dictionary's standard vector or standard scalar class, depending on vector_.
    Object* identifierClass = identifierDic->objectForKey(*identifierNameUnderscoreRepresentation());
    if (!identifierClass)
        identifierClass = identifierDic->objectForKey(vector_ ? *standardVectorName() : *standardScalarName());
    setIdentifierClass(identifierClass);
}

Ref<String> SDMTextPart::identifierClassName()
{
    // A single capital such as A is taken for a vector, as is a text that begins with nabla.
    // Longer names and small letters are left to the base class.
    if ((contents_->length() == 1 && isOwnUppercase(contents_->characters().front())) || isGradientOperator())
        return standardVectorName();
    return SDMPart::identifierClassName();
}

Ref<String> SDMTextPart::presentationMarkup() const
{
    std::u16string characters = contents_->characters();
    // Takes off one sign, and only if insertLeadingD has marked it. A name that merely begins with
    // "d" keeps its first letter.
    if (hasLeadingDInserted_ && !characters.empty())
        characters.erase(0, 1);
    return markupOfName(std::move(characters));
}

Ref<String> SDMTextPart::differentialVariableMarkup() const
{
    // Every sign in front goes: a name written with one reads back as that sign's variable.
    std::u16string characters = contents_->characters();
    // Works regardless of the inserted flag: "ddx" gives x, and a text made up only of signs gives
    // an empty markup.
    while (beginsWithDifferential(characters))
        characters.erase(0, 1);
    return markupOfName(std::move(characters));
}

// Turns a name into MathML text, with a subscript structure when it has an index. Texts of two or
// more characters pass through splitIdentifierIndex and so lose their combining accents even
// without an index.
Ref<String> SDMTextPart::markupOfName(std::u16string characters) const
{
    if (characters.size() < 2) {
        // Reverses the mapping in setContents. The subtraction wraps around in 16 bits: A is 0x41,
        // and 0x41 - 0x2011 gives 0xE030, so setContents recognises the character as calligraphic
        // when it is read back.
        if (calligraph_ && characters.size() == 1)
            characters[0] = static_cast<char16_t>(characters[0] - 0x2011);
        return mathmlText(*String::withCharacters(std::move(characters)));
    }
    std::u16string name;
    std::u16string index;
    splitIdentifierIndex(*String::withCharacters(std::move(characters)), name, index);
    if (index.empty())
        return mathmlText(*String::withCharacters(std::move(name)));
    // Name and index are escaped separately before the tags go around them. The result is finished
    // markup, which identifierElement inserts without escaping it again. For x₁₂ the base is x and
    // the index 12.
    return String::withCharacters(u"<msub><mi>" + mathmlText(*String::withCharacters(std::move(name)))->characters() + u"</mi><mi>"
        + mathmlText(*String::withCharacters(std::move(index)))->characters() + u"</mi></msub>");
}

Ref<String> SDMTextPart::mathmlText(const String& text) { return quotedXMLString(text); }

Ref<String> SDMTextPart::plainElement(const String& text)
{
    // An empty text gives no element at all, not an empty one.
    return text.length() == 0 ? String::string() : String::withCharacters(u"<mi>" + mathmlText(text)->characters() + u"</mi>");
}

Ref<String> SDMTextPart::mathmlAttributes(OVObject* identifierClass, int32_t accent)
{
    std::u16string attributes;
    if (identifierClass) {
        auto name = as<String>(nilForNull(identifierClass->valueForKey("name"_key)));
        // The standard scalar is the unmarked case, so the attribute is written only for other
        // classes.
        if (name && !name->isEqualToASCII("StandardScalar"))
            attributes += u" identifierClass=\"" + name->characters() + u"\"";
    }
    if (accent > 0 && accent < AccentCount)
        attributes += u" accentGlyph=\"" + stringForAccent(accent)->characters() + u"\"";
    return String::withCharacters(std::move(attributes));
}

Ref<String> SDMTextPart::identifierElement(const String& markup, OVObject* identifierClass, int32_t accent)
{
    return String::withCharacters(u"<ci" + mathmlAttributes(identifierClass, accent)->characters() + u">" + markup.characters() + u"</ci>");
}

// The kind alone selects the element; the operator argument plays no part. Only identifiers carry
// attributes and go through presentationMarkup, while numbers and units write their escaped text
// directly.
Ref<String> SDMTextPart::mathmlWithSuppressApplyForOperator(OVObject*)
{
    switch (kind_) {
    case IdentifierKind:
        return identifierElement(*presentationMarkup(), identifierClass_.get(), accent_);
    case NumberKind:
        return String::withCharacters(u"<cn>" + mathmlText(*contents_)->characters() + u"</cn>");
    case UnitKind:
        return String::withCharacters(u"<cu>" + mathmlText(*contents_)->characters() + u"</cu>");
    // An operator adds no text of its own here.
    case OperatorKind:
        return String::string();
    // Plain text, and the text of a mapping's subscripted name, stands bare only as the whole of a
    // subscript's base or index, which write it themselves; within a structure there (a
    // function's argument in an index, a fraction or a mapping in a mapping's name), text outside
    // an element would not be read back.
    case PlainKind:
    case MappingIdentifierKind:
        return plainElement(*contents_);
    default:
        return contents();
    }
}

Ref<Number> SDMTextPart::scalarForCoefficientDic(const Dictionary* coefficients, const String*)
{
    if (kind_ == IdentifierKind) {
        Ref<String> name = contents();
        if (coefficients) {
            // Values supplied by the caller take precedence over the well-known coefficients. A
            // missing entry, a Null or anything that is not a number falls through to the
            // well-known value.
            if (auto value = as<Number>(nilForNull(coefficients->objectForKey(*name))))
                return value;
        }
        return valueForWellKnownCoefficientWithName(*name);
    }
    if (kind_ == NumberKind)
        return Number::numberWithFloat(contents_->floatValue());
    // Null tells the caller that this kind of part has no numeric value, which differs from a
    // value of zero.
    return nullptr;
}

bool SDMTextPart::timeable() { return kind_ == IdentifierKind || kind_ == NumberKind || kind_ == UnitKind; }

Ref<String> SDMTextPart::latexRepresentation()
{
    // The wrappers are applied from the inside out: calligraphic style first, then arrow or bold,
    // the accent last. A calligraphic A with arrow and hat therefore has the hat outermost.
    Ref<String> latex = latexRepresentationMathMode(*contents_, true, false);
    if (calligraph_)
        latex = String::format("\\mathcal{%@}", latex);
    // At most one of these applies. The arrow goes before bold type, and the bracketed equals sign
    // is used only at level 0 and replaces the text instead of wrapping it.
    if (drawVectorArrow())
        latex = String::format("\\vec{%@}", latex);
    else if (drawlWithBoldFont())
        latex = String::format("\\boldsymbol{%@}", latex);
    else if (isEqualOperator() && level_ == 0)
        latex = "[=]"_s;
    // The lower bound matters because row 0 of the table has a null format.
    if (accent_ > 0 && accent_ < AccentCount)
        latex = String::format(accentTable[static_cast<size_t>(accent_)].latexFormat, latex);
    return latex;
}

Ref<String> SDMTextPart::latexRepresentationForSIUnit()
{
    // Plain replacement of letters, so the order counts: the text put in for "m" contains no "s"
    // and passes the second replacement unchanged.
    Ref<String> unit = contents()->stringByReplacingOccurrencesOfString(*"m"_s, *"\\meter "_s);
    return unit->stringByReplacingOccurrencesOfString(*"s"_s, *"\\second "_s);
}

Ref<String> SDMTextPart::description() const { return String::format("<%s \"%@\" kind %d>", objectClass().name(), contents_, kind_); }
