#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class Array;
class OVModel;

// The internal type codes the FrontBase value conversions and literals switch on; -1 for a name
// that is not in the type table.
namespace FBInternalType {
constexpr int32_t Unknown = -1;
constexpr int32_t Boolean = 1;
constexpr int32_t Integer = 2;
constexpr int32_t SmallInteger = 3;
constexpr int32_t Float = 4;
constexpr int32_t Real = 5;
constexpr int32_t Double = 6;
constexpr int32_t Numeric = 7;
constexpr int32_t Decimal = 8;
constexpr int32_t Character = 9;
constexpr int32_t VaryingCharacter = 10;
constexpr int32_t Bits = 11;
constexpr int32_t VaryingBits = 12;
constexpr int32_t Date = 13;
constexpr int32_t Time = 14;
constexpr int32_t TimeWithTimeZone = 15;
constexpr int32_t Timestamp = 16;
constexpr int32_t TimestampWithTimeZone = 17;
constexpr int32_t IntervalYearToMonth = 18;
constexpr int32_t IntervalDayToSecond = 19;
constexpr int32_t CharacterLargeObject = 20;
constexpr int32_t BinaryLargeObject = 21;
constexpr int32_t TinyInteger = 22;
// The highest code a literal can be written for.
constexpr int32_t Last = 23;
} // namespace FBInternalType

// One SQL type of the FrontBase server: its external name (upper case, words separated by single
// blanks), the name of the value class holding its values, its internal type code and whether it
// may appear in qualifiers and is declared with a width, a precision and a scale.
class FBType : public Object {
    OBJECT_CLASS(FBType)
public:
    FBType() = default;
    static Ref<FBType> fbTypeExternalName(const String& externalName, const String& valueClass, int32_t internalType,
        bool validQualifier, bool hasWidth, bool hasScale, bool hasPrecision);

    const Ref<String>& externalType() const noexcept { return externalName_; }
    const Ref<String>& valueClass() const noexcept { return valueClass_; }
    int32_t internalType() const noexcept { return internalType_; }
    bool validQualifier() const noexcept { return validQualifier_; }
    bool hasWidth() const noexcept { return hasWidth_; }
    bool hasScale() const noexcept { return hasScale_; }
    bool hasPrecision() const noexcept { return hasPrecision_; }

private:
    Ref<String> externalName_;
    Ref<String> valueClass_;
    int32_t internalType_ = FBInternalType::Unknown;
    bool validQualifier_ = false;
    bool hasWidth_ = false;
    bool hasScale_ = false;
    bool hasPrecision_ = false;
};

// The type table of the FrontBase server, built once per process. Every lookup upper-cases the
// name first; a width in the name ("VARCHAR(40)") is not part of it. The class operations are
// registered by name too ("internalTypeFor:", "valueClassForType:", "externalTypes",
// "isType:equalToType:", "hasWidth:", "hasPrecision:", "hasScale:", "isValidQualifierType:",
// "insertExternalName:valueClass:internalType:validQualifier:hasWidth:hasScale:hasPrecision:").
class FrontBaseTypes : public Object {
    OBJECT_CLASS(FrontBaseTypes)
public:
    FrontBaseTypes() = default;

    static int32_t internalTypeFor(const String& name);
    // nil for an unknown name.
    static Ref<String> valueClassForType(const String& name);
    // Every name of the table, sorted.
    static Ref<Array> externalTypes();
    // NO for an unknown name.
    static bool isValidQualifierType(const String& name);
    static bool hasWidth(const String& name);
    static bool hasPrecision(const String& name);
    static bool hasScale(const String& name);
    // Equal texts (case-sensitive), or both in the equivalence group of the first: "INT",
    // "INTEGER" and "PRIMARY_KEY" count as one type.
    static bool isTypeEqualToType(const String& first, const String& second);
    // Adds a record to the table, or replaces the record of that name. The name is stored in
    // capitals, as lookups ask for it.
    static void insertExternalName(const String& name, const String& valueClass, int32_t internalType, bool validQualifier,
        bool hasWidth, bool hasScale, bool hasPrecision);
    // The record of the (upper-cased) name; nil when unknown.
    static const FBType* typeNamed(const String& name);

    // The external types of a model written for every adaptor, in this table's names
    // (FrontBaseModelTypes.cpp): a width, or a precision and scale, in the type's name
    // ("VARCHAR(255)", "NUMERIC(10,2)") moves to the attribute where it has none, and "TEXT", a
    // text of any length, becomes "CLOB". Other types stay as they are.
    static void adaptExternalTypesOfModel(OVModel& model);
};
