/*
 * Keeps one process-wide table of SQL types and answers questions about a type name from it. The
 * first access fills the table from the constant rows; insertExternalName can then add or replace
 * records, and later lookups see the change. typeNamed is the common path of the lookups: it
 * upper-cases the name and finds the record, from which the other methods take a code, a class
 * name or a flag. externalTypes reads the keys directly, and isTypeEqualToType compares names
 * without consulting the table.
 */
#include "OVFrontBaseBundle/Types/FrontBaseTypes.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>
#include <array>

namespace {

// Rows are filled by position, and precision comes before scale here, while FBType's factory takes
// scale first.
struct FBTypeRow {
    // Must be in capitals with single blanks: it becomes the key unchanged, while typeNamed
    // upper-cases what it is asked for, so a lower-case row could not be found.
    const char* name;
    const char* valueClass;
    int32_t internalType;
    bool validQualifier;
    bool hasWidth;
    bool hasPrecision;
    bool hasScale;
};

using namespace FBInternalType;

// In the server's order; the dictionary keeps it.
constexpr FBTypeRow fbTypeRows[] = {
    {"CHARACTER", "NSString", Character, true, true, false, false},
    {"CHAR", "NSString", Character, true, true, false, false},
    {"CHARACTER VARYING", "NSString", VaryingCharacter, true, true, false, false},
    {"CHAR VARYING", "NSString", VaryingCharacter, true, true, false, false},
    {"VARCHAR", "NSString", VaryingCharacter, true, true, false, false},
    {"NATIONAL CHARACTER", "NSString", Character, true, true, false, false},
    {"NATIONAL CHAR", "NSString", Character, true, true, false, false},
    {"NCHAR", "NSString", Character, true, true, false, false},
    {"NATIONAL CHARACTER VARYING", "NSString", VaryingCharacter, true, true, false, false},
    {"NATIONAL CHAR VARYING", "NSString", VaryingCharacter, true, true, false, false},
    {"NCHAR VARYING", "NSString", VaryingCharacter, true, true, false, false},
    {"BIT", "NSData", Bits, true, true, false, false},
    {"BIT VARYING", "NSData", VaryingBits, true, true, false, false},
    {"BOOLEAN", "NSNumber", Boolean, true, false, false, false},
    {"BYTE", "NSData", Bits, true, true, false, false},
    {"BYTE VARYING", "NSData", VaryingBits, true, true, false, false},
    {"BIT KEY", "NSData", Bits, true, true, false, false},
    {"NUMERIC", "NSDecimalNumber", Numeric, true, false, true, true},
    {"DECIMAL", "NSDecimalNumber", Decimal, true, false, true, true},
    {"DEC", "NSDecimalNumber", Decimal, true, false, true, true},
    {"INTEGER", "NSNumber", Integer, true, false, false, false},
    {"LONGINT", "NSNumber", Integer, true, false, false, false},
    {"INT", "NSNumber", Integer, true, false, false, false},
    {"SMALLINT", "NSNumber", SmallInteger, true, false, false, false},
    {"TINYINT", "NSNumber", TinyInteger, true, false, false, false},
    {"FLOAT", "NSNumber", Float, true, false, true, false},
    {"REAL", "NSNumber", Real, true, false, false, false},
    {"DOUBLE PRECISION", "NSNumber", Double, true, false, false, false},
    {"DATE", "NSCalendarDate", FBInternalType::Date, true, false, false, false},
    {"TIME", "NSString", Time, true, false, true, false},
    {"TIME WITH TIME ZONE", "NSString", TimeWithTimeZone, true, false, true, false},
    {"TIMESTAMP", "NSCalendarDate", Timestamp, true, false, true, false},
    {"TIMESTAMP WITH TIME ZONE", "NSCalendarDate", TimestampWithTimeZone, true, false, true, false},
    {"INTERVAL YEAR TO MONTH", "NSNumber", IntervalYearToMonth, true, false, false, false},
    {"INTERVAL DAY TO SECOND", "NSNumber", IntervalDayToSecond, true, true, true, false},
    {"CLOB", "NSString", CharacterLargeObject, false, false, false, false},
    {"BLOB", "NSData", BinaryLargeObject, false, false, false, false},
};

// Names that count as one type when schemas are compared.
constexpr std::array<std::array<const char*, 3>, 1> fbIdentTypes = {{{"INT", "INTEGER", "PRIMARY_KEY"}}};

// The table: external name -> FBType, built from the rows above on first use.
MutableDictionary& fbTypesByName()
{
    // Every access goes through this function, so the rows are in place before insertExternalName
    // stores anything and cannot overwrite its records later.
    static const Ref<MutableDictionary> types = [] {
        auto dictionary = MutableDictionary::dictionary();
        for (const auto& row : fbTypeRows) {
            auto name = String::withUTF8(row.name);
            dictionary->setObjectForKey(FBType::fbTypeExternalName(*name, *String::withUTF8(row.valueClass), row.internalType,
                                            row.validQualifier, row.hasWidth, row.hasScale, row.hasPrecision)
                                            .get(),
                *name);
        }
        return dictionary;
    }();
    return *types;
}

// The flag of the name's record; NO for an unknown name.
bool fbTypeFlag(const String& name, bool (FBType::*flag)() const noexcept)
{
    // The record is tested before the member pointer is applied to it, since an unknown name gives
    // none. A size counts as part of the name: "numeric" finds its built-in record, but
    // "NUMERIC(10,2)" has none and so answers NO to each flag.
    const FBType* type = FrontBaseTypes::typeNamed(name);
    return type && (type->*flag)();
}

} // namespace

DEFINE_CLASS(FBType, Object, );

// The receiver is ignored in each entry: the registered operations forward to the static
// functions, so they work on the same table as direct C++ calls.
DEFINE_CLASS(FrontBaseTypes, Object,
    c.method("internalTypeFor:", +[](FrontBaseTypes&, const String& name) { return FrontBaseTypes::internalTypeFor(name); });
    c.method("valueClassForType:", +[](FrontBaseTypes&, const String& name) { return FrontBaseTypes::valueClassForType(name); });
    c.method("externalTypes", +[](FrontBaseTypes&) { return FrontBaseTypes::externalTypes(); });
    c.method("isValidQualifierType:", +[](FrontBaseTypes&, const String& name) { return FrontBaseTypes::isValidQualifierType(name); });
    c.method("hasWidth:", +[](FrontBaseTypes&, const String& name) { return FrontBaseTypes::hasWidth(name); });
    c.method("hasPrecision:", +[](FrontBaseTypes&, const String& name) { return FrontBaseTypes::hasPrecision(name); });
    c.method("hasScale:", +[](FrontBaseTypes&, const String& name) { return FrontBaseTypes::hasScale(name); });
    c.method("isType:equalToType:",
        +[](FrontBaseTypes&, const String& first, const String& second) { return FrontBaseTypes::isTypeEqualToType(first, second); });
    c.method("insertExternalName:valueClass:internalType:validQualifier:hasWidth:hasScale:hasPrecision:",
        +[](FrontBaseTypes&, const String& name, const String& valueClass, int32_t internalType, bool validQualifier, bool hasWidth,
             bool hasScale, bool hasPrecision) {
            FrontBaseTypes::insertExternalName(name, valueClass, internalType, validQualifier, hasWidth, hasScale, hasPrecision);
        }););

Ref<FBType> FBType::fbTypeExternalName(const String& externalName, const String& valueClass, int32_t internalType, bool validQualifier,
    bool hasWidth, bool hasScale, bool hasPrecision)
{
    auto type = make<FBType>();
    type->externalName_ = String::withCharacters(externalName.characters());
    // Holds the String object passed in, where the name above is built from characters; the cast
    // is needed because Ref takes a non-const pointer.
    type->valueClass_ = Ref<String>(const_cast<String*>(&valueClass));
    type->internalType_ = internalType;
    type->validQualifier_ = validQualifier;
    type->hasWidth_ = hasWidth;
    type->hasScale_ = hasScale;
    type->hasPrecision_ = hasPrecision;
    return type;
}

void FrontBaseTypes::insertExternalName(const String& name, const String& valueClass, int32_t internalType, bool validQualifier,
    bool hasWidth, bool hasScale, bool hasPrecision)
{
    // The same capitals serve as key and as the record's external name, so inserting "varchar"
    // replaces the built-in VARCHAR record instead of adding a second one.
    Ref<String> key = name.uppercaseString();
    fbTypesByName().setObjectForKey(
        FBType::fbTypeExternalName(*key, valueClass, internalType, validQualifier, hasWidth, hasScale, hasPrecision).get(), *key);
}

// The returned pointer is borrowed from the table. Do not keep it across an insertExternalName for
// the same name, which puts another record in its place.
const FBType* FrontBaseTypes::typeNamed(const String& name)
{
    return as<FBType>(fbTypesByName().objectForKey(*name.uppercaseString()));
}

int32_t FrontBaseTypes::internalTypeFor(const String& name)
{
    const FBType* type = typeNamed(name);
    return type ? type->internalType() : FBInternalType::Unknown;
}

Ref<String> FrontBaseTypes::valueClassForType(const String& name)
{
    const FBType* type = typeNamed(name);
    // The result is a Ref of its own, so unlike the record pointer it stays valid when the record
    // is replaced.
    return type ? type->valueClass() : nullptr;
}

Ref<Array> FrontBaseTypes::externalTypes()
{
    // The names are collected into a separate list, so sorting leaves the table's order alone and
    // later insertions do not show in a returned array.
    Array::Elements names;
    for (const auto& entry : fbTypesByName())
        names.push_back(entry.first);
    // std::sort needs a strict order: equal names must give false, hence the test for Ascending
    // alone.
    std::sort(names.begin(), names.end(),
        [](const Ref<Object>& left, const Ref<Object>& right) { return as<String>(left.get())->compare(*as<String>(right.get())) == ComparisonResult::Ascending; });
    return Array::withElements(std::move(names));
}

bool FrontBaseTypes::isValidQualifierType(const String& name) { return fbTypeFlag(name, &FBType::validQualifier); }

bool FrontBaseTypes::hasWidth(const String& name) { return fbTypeFlag(name, &FBType::hasWidth); }

// FLOAT, TIME and TIMESTAMP have a precision but no scale, so callers that want both have to ask
// for both, as adaptExternalType does.
bool FrontBaseTypes::hasPrecision(const String& name) { return fbTypeFlag(name, &FBType::hasPrecision); }

bool FrontBaseTypes::hasScale(const String& name) { return fbTypeFlag(name, &FBType::hasScale); }

// Only the first name decides which group is asked.
bool FrontBaseTypes::isTypeEqualToType(const String& first, const String& second)
{
    if (first.isEqualToString(&second))
        return true;
    // A group with fewer than three names would leave null members here, which would be handed to
    // isEqualToASCII.
    auto inGroup = [](const std::array<const char*, 3>& group, const String& name) {
        return std::any_of(group.begin(), group.end(), [&](const char* member) { return name.isEqualToASCII(member); });
    };
    // INT against INTEGER is YES and INT against CHAR is NO. "int" against "INTEGER" is NO as
    // well, because nothing is upper-cased here.
    for (const auto& group : fbIdentTypes)
        if (inGroup(group, first))
            return inGroup(group, second);
    return false;
}
