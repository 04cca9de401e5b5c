/*
 * Describes one property of an entity and converts values to its type. An attribute is filled from
 * a property list entry, from a base type's information or setter by setter; the external type and
 * value class then drive the type tests, the derived base type and correctedValue(). Setters that
 * can change how keys resolve stamp each entity holding the attribute, so that cached lookups
 * there are renewed. The external type has to be set before the width, because setWidth() consults
 * it.
 */
#include "Entavo/Model/OVAttribute.h"

#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Baserik/Dates/SRCalendarDateExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Numbers/SRNumberExtension.h"
#include "Entavo/MetaModel/TXBaseTypes.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Entavo/Model/OVValueClass.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"

#include <algorithm>

DEFINE_CLASS(OVAttribute, Object,
    c.keyAccessor("name", &OVAttribute::name);
    c.keyAccessor("columnName", &OVAttribute::columnName);
    c.keyAccessor("externalType", &OVAttribute::externalType);
    c.keyAccessor("valueClassName", &OVAttribute::valueClassName);
    c.keyAccessor("type", &OVAttribute::type);
    c.keyAccessor("width", &OVAttribute::width);
    c.keyAccessor("precision", &OVAttribute::precision);
    c.keyAccessor("scale", &OVAttribute::scale);
    c.keyAccessor("allowsNull", &OVAttribute::allowsNull);
    c.keyAccessor("isForeignKey", &OVAttribute::isForeignKey);
    c.keyAccessor("isCached", &OVAttribute::isCached);
    c.keyAccessor("isDerived", &OVAttribute::isDerived);
    c.keyAccessor("isPrimaryKey", &OVAttribute::isPrimaryKey);
    c.keyAccessor("userInfo", &OVAttribute::userInfo););

namespace {

using enum TXBaseTypes::BaseTypeIndex;

bool isIntegerKind(int baseType)
{
    return baseType == LongType || baseType == IntegerType || baseType == TinyIntegerType || baseType == ByteType;
}

// Money and number types count as floating too, so their texts are read as doubles before any
// conversion to a decimal.
bool isFloatingKind(int baseType)
{
    return baseType == MoneyType || baseType == NumberType || baseType == FloatType || baseType == DoubleType;
}

bool isDateKind(int baseType) { return baseType == DateType || baseType == DateTimeType; }

bool textIs(const Ref<String>& text, std::string_view expected)
{
    return text && text->isEqualToASCII(expected);
}

bool textBeginsWith(const Ref<String>& text, std::string_view prefix)
{
    return text && text->hasPrefix(*String::withUTF8(prefix));
}

bool textContains(const Ref<String>& text, std::string_view part)
{
    return text && text->rangeOfString(*String::withUTF8(part)).found();
}

// Formats run from the fullest to the date alone and the first that reads the text wins, so a time
// or zone is tried for before it is given up. Answers nil when none fits.
Ref<Date> dateFromText(const String& text)
{
    for (const char* format : {"%Y-%m-%d %H:%M:%S %z", "%Y-%m-%d %H:%M:%S", "%Y-%m-%d"}) {
        if (auto date = Date::dateWithStringCalendarFormat(text, *String::withUTF8(format)))
            return date;
    }
    return nullptr;
}

} // namespace

Ref<OVAttribute> OVAttribute::attributeWithPropertyList(const Dictionary& propertyList)
{
    auto columnName = nonEmptyStringForKey(propertyList, "columnName");
    if (!columnName)
        return nullptr;
    auto attribute = make<OVAttribute>();
    attribute->setName(stringForKey(propertyList, "name").get());
    attribute->setColumnName(columnName.get());
    attribute->setExternalType(stringForKey(propertyList, "externalType").get());
    attribute->setValueClassName(stringForKey(propertyList, "valueClassName").get());
    attribute->setUserInfo(as<Dictionary>(propertyList.objectForKey("userInfo")));
    attribute->setIsNumberOfAttribute(truthValueForKey(propertyList, "isNumberOfAttribute"));
    attribute->setIsForeignKey(truthValueForKey(propertyList, "isForeignKey"));
    attribute->setAllowsNull(!textIs(stringForKey(propertyList, "allowsNull"), "N"));
    // Comes after the external type, which setWidth() needs to recognise a large object. The lower
    // bound matters for the cast: -1 would otherwise become 4294967295.
    attribute->setWidth(static_cast<uint32_t>(std::max(0, integerForKey(propertyList, "width"_key))));
    // Tested for presence, so that a missing entry leaves NoBaseType and baseType() derives the
    // index on demand.
    if (propertyList.objectForKey("baseType"))
        attribute->setBaseType(integerForKey(propertyList, "baseType"_key));
    return attribute;
}

// An entity files the attribute under the name it has when added, and a later change of name does
// not move that entry. Set the name before addAttribute().
void OVAttribute::setName(const String* name)
{
    name_ = copiedString(name);
    noteResolutionChange();
}
void OVAttribute::setColumnName(const String* columnName)
{
    columnName_ = copiedString(columnName);
    noteResolutionChange();
}
void OVAttribute::setExternalType(const String* externalType)
{
    externalType_ = copiedString(externalType);
    noteResolutionChange();
}
void OVAttribute::setValueClassName(const String* valueClassName)
{
    valueClassName_ = copiedString(valueClassName);
    noteResolutionChange();
}
void OVAttribute::setReadFormat(const String* readFormat) { readFormat_ = copiedString(readFormat); }
void OVAttribute::setWriteFormat(const String* writeFormat) { writeFormat_ = copiedString(writeFormat); }

// The flag takes part in both isDerived() and isConcrete(), so changing it alters how the
// attribute is treated and the holders are stamped.
void OVAttribute::setIsCached(bool isCached)
{
    isCached_ = isCached;
    noteResolutionChange();
}

void OVAttribute::setHasOperands(bool hasOperands)
{
    hasOperands_ = hasOperands;
    noteResolutionChange();
}

// With external type "BLOB", setWidth(200) stores 0; with "VARCHAR" it stores 200. A width stored
// earlier is not revisited when the external type changes.
void OVAttribute::setWidth(uint32_t width) { width_ = isLargeObject() ? 0 : width; }

// A derived index is kept, so later changes of external type or value class do not alter it. When
// nothing could be derived the field stays NoBaseType and the next call tries again, logging again
// where derivedBaseType() logs. The conversion methods read baseType_ directly and do not trigger
// this step.
int OVAttribute::baseType()
{
    if (baseType_ == NoBaseType)
        baseType_ = derivedBaseType();
    return baseType_;
}

// External types are compared whole, not by prefix: a number column "INTEGER" gives IntegerType,
// while "SMALLINT" matches nothing and gives NoBaseType.
int OVAttribute::derivedBaseType() const
{
    switch (valueClassNamed(valueClassName_.get())) {
    case OVValueClass::String:
        return StringType;
    case OVValueClass::Data:
        return BlobType;
    case OVValueClass::Number:
        if (textIs(externalType_, "FLOAT"))
            return FloatType;
        // The two column types share one answer, so an attribute that needs another floating base
        // type must have its index stored explicitly.
        if (textIs(externalType_, "NUMERIC") || textIs(externalType_, "DOUBLE PRECISION"))
            return MoneyType;
        if (textIs(externalType_, "INT") || textIs(externalType_, "INTEGER"))
            return IntegerType;
        SRLog("don't know which one to choose for %@ %@ _width %d _precision %d _scale %d", name_, externalType_,
            width_, precision_, scale_);
        return NoBaseType;
    case OVValueClass::CalendarDate:
        if (textIs(externalType_, "DATE"))
            return DateType;
        if (textIs(externalType_, "TIMESTAMP"))
            return DateTimeType;
        if (textIs(externalType_, "TIME WITH TIME ZONE"))
            return TimeType;
        return NoBaseType;
    // Decimals are not derived from the column type; such an attribute gets its index from
    // setBaseType() or setTypeInfoForType().
    case OVValueClass::DecimalNumber:
    case OVValueClass::Unknown:
        break;
    }
    SRLog("We should set a baseType for %@ here", valueClassName_);
    return NoBaseType;
}

// The index is stored directly from the name, not derived, so base types that share an external
// type and value class stay distinct. It replaces any index held before.
void OVAttribute::setTypeInfoForType(const String& baseTypeName)
{
    type_ = copiedString(&baseTypeName);
    setTypeInfo(TXBaseTypes::infoForBaseType(baseTypeName).get());
    baseType_ = TXBaseTypes::indexOfBaseType(baseTypeName);
}

// A null dictionary clears the external type and value class and leaves the rest. A width,
// precision or scale the dictionary lacks keeps its earlier value, so retyping an attribute does
// not reset them. External type goes first because setWidth() depends on it.
void OVAttribute::setTypeInfo(const Dictionary* typeInfo)
{
    setExternalType(typeInfo ? stringForKey(*typeInfo, "externalType").get() : nullptr);
    setValueClassName(typeInfo ? stringForKey(*typeInfo, "valueClass").get() : nullptr);
    if (!typeInfo)
        return;
    if (typeInfo->objectForKey("width"))
        setWidth(static_cast<uint32_t>(std::max(0, integerForKey(*typeInfo, "width"_key))));
    if (typeInfo->objectForKey("precision"))
        setPrecision(static_cast<uint16_t>(integerForKey(*typeInfo, "precision"_key)));
    if (typeInfo->objectForKey("scale"))
        setScale(static_cast<int16_t>(integerForKey(*typeInfo, "scale"_key)));
    Object* format = typeInfo->objectForKey("format");
    Object* alignment = typeInfo->objectForKey("alignment");
    if (!format && !alignment)
        return;
    // The user info is copied before the change, since the dictionary handed to setUserInfo() may
    // be shared with its giver; other holders of the old one do not see the new entries.
    auto userInfo = userInfo_ ? MutableDictionary::withDictionary(*userInfo_) : MutableDictionary::dictionary();
    if (format)
        userInfo->setObjectForKey(format, "format");
    if (alignment)
        userInfo->setObjectForKey(alignment, "alignment");
    userInfo_ = userInfo;
}

// Uses baseType_ as it stands: while it is NoBaseType the text comes back as it is. Number kinds
// answer a number without testing whether the text is numeric; only a date that no format reads
// falls through to the text.
Ref<Object> OVAttribute::correctedString(const String& text) const
{
    if (isIntegerKind(baseType_)) {
        auto number = Number::numberWithLongLong(text.longLongValue());
        SRLog("Successfully corrected string to number %@", number);
        return number;
    }
    if (isFloatingKind(baseType_)) {
        auto number = Number::numberWithDouble(text.doubleValue());
        SRLog("Successfully corrected string %@ to number %@", &text, number);
        return number;
    }
    if (isDateKind(baseType_)) {
        if (auto date = dateFromText(text)) {
            SRLog("Successfully corrected string to date %@", date);
            return date;
        }
    }
    // The answer is the caller's own string, not a copy; the cast merely lets a Ref hold it.
    return Ref<Object>(const_cast<String*>(&text));
}

// Works in two stages: text is first converted by base type, then the result is fitted to the
// value class or column type. With base type MoneyType and value class decimal, the text "12.50"
// becomes the number 12.5 and then a decimal.
Ref<Object> OVAttribute::correctedValue(Object* value) const
{
    Ref<Object> corrected(value);
    if (auto text = as<String>(value))
        corrected = correctedString(*text);
    if (!corrected)
        return nullptr;
    if (valueClassNamed(valueClassName_.get()) == OVValueClass::DecimalNumber) {
        if (isValueOfClass(corrected.get(), OVValueClass::DecimalNumber))
            return corrected;
        float floatValue;
        double doubleValue;
        if (auto number = as<::Number>(corrected)) {
            floatValue = number->floatValue();
            doubleValue = number->doubleValue();
        } else if (auto text = as<String>(corrected)) {
            // Text gets this far when the base type is unknown or not numeric, so it is read as a
            // number here instead.
            floatValue = text->floatValue();
            doubleValue = text->doubleValue();
        } else {
            return corrected;
        }
        // Values closer to zero than a millionth collapse to it: 0.0000005 answers 0, while
        // 0.00001 goes on to the decimal. The zero is a plain Number, so callers cannot count on a
        // decimal object here.
        if (floatValue > -0.000001 && floatValue < 0.000001)
            return Number::numberWithFloat(0.0f);
        return decimalWithDouble(doubleValue);
    }
    // Reached by value classes other than decimal, whose branch has returned. Dropping the time
    // lets two values of the same day compare equal for a column that stores no time.
    if (textIs(externalType_, "DATE")) {
        if (auto date = as<Date>(corrected))
            return dateByNullifyingHoursAndMinutes(*date);
    }
    return corrected;
}

// The walk goes on to the top and the last match wins, even across entities that do not declare
// the name. If A is the parent of B, B of C, and A and C declare "title", C's attribute answers
// A's. Without a name or an entity the attribute answers itself.
OVAttribute* OVAttribute::rootAttribute()
{
    OVAttribute* root = this;
    if (!name_)
        return root;
    for (OVEntity* entity = entity_.get(); entity; entity = entity->parentEntity()) {
        if (auto declared = entity->attributeNamed(*name_))
            root = declared.get();
    }
    return root;
}

// Keys pass before the root is looked at, so a primary or foreign key counts here even if an
// ancestor declares the same name. Any other attribute redeclared below its root answers false, as
// the root's column serves it.
bool OVAttribute::hasOwnColumn()
{
    return isPrimaryKey() || isForeignKey() || (rootAttribute() == this && (!isDerived() || isCached()));
}

// Not const, because baseType() may derive and store the index on the way. Flags are written only
// when set, since a missing entry is read back as false; the base type is left out when unknown,
// so the reader derives it anew.
Ref<Dictionary> OVAttribute::propertyList()
{
    auto list = MutableDictionary::dictionary();
    auto setText = [&](const Ref<String>& text, std::string_view key) {
        if (text)
            list->setObjectForKey(text.get(), key);
    };
    setText(name_, "name");
    setText(columnName_, "columnName");
    setText(externalType_, "externalType");
    setText(valueClassName_, "valueClassName");
    if (valueClassHasWidth(valueClassName_.get()))
        list->setObjectForKey(String::format("%u", width_).get(), "width");
    if (userInfo_)
        list->setObjectForKey(userInfo_.get(), "userInfo");
    if (isNumberOfAttribute_)
        list->setObjectForKey(truthText(true).get(), "isNumberOfAttribute");
    if (isForeignKey_)
        list->setObjectForKey(truthText(true).get(), "isForeignKey");
    if (int index = baseType(); index != NoBaseType)
        list->setObjectForKey(Number::numberWithInt(index).get(), "baseType");
    return list;
}

bool OVAttribute::valueClassHasWidth(const String* valueClassName)
{
    return valueClassNamed(valueClassName) == OVValueClass::String;
}

OVEntity* OVAttribute::entity() const noexcept { return entity_.get(); }

// An attribute may be added to several entities: entity_ names the latest, holders_ keeps them all
// while they live. The first stamp reaches the earlier holders, the second also the new one.
// Passing nil clears the back reference but keeps the holders.
void OVAttribute::setEntity(OVEntity* entity)
{
    noteResolutionChange();
    entity_ = entity;
    // Entries of entities that are gone are dropped here, and an entity already listed is not
    // entered twice, so the list stays as long as the number of living holders.
    std::erase_if(holders_, [](const WeakRef<OVEntity>& holder) { return !holder.get(); });
    if (entity && std::none_of(holders_.begin(), holders_.end(), [entity](const WeakRef<OVEntity>& holder) { return holder.get() == entity; }))
        holders_.emplace_back(entity);
    noteResolutionChange();
}

void OVAttribute::noteResolutionChange() const noexcept
{
    // An attribute in no entity yet is resolved by none; adding it stamps its entity.
    for (const auto& holder : holders_)
        if (auto* entity = holder.get())
            entity->noteResolutionChange();
}

bool OVAttribute::isPrimaryKey() const { return entity_ && entity_->primaryKeyAttribute().get() == this; }

// The black list is consulted through the entity and by name, its ancestors' lists included. An
// attribute without entity or name is judged by its column and type alone.
bool OVAttribute::isSnapshotType() const
{
    if (!isConcrete() || isLargeObject())
        return false;
    return !(entity_ && name_ && entity_->isOptimisticLockingBlackListProperty(*name_));
}

bool OVAttribute::isRemoteBlobType() const { return isDataType() && textIs(externalType_, "VARCHAR"); }
bool OVAttribute::isDataType() const { return valueClassNamed(valueClassName_.get()) == OVValueClass::Data; }
bool OVAttribute::isDateType() const { return valueClassNamed(valueClassName_.get()) == OVValueClass::CalendarDate; }
// The part "CHAR" covers both "CHAR" and "VARCHAR". "CLOB" has to be named separately, and is at
// once a string and a large object.
bool OVAttribute::isStringObject() const { return textIs(externalType_, "CLOB") || textContains(externalType_, "CHAR"); }
bool OVAttribute::isLargeObject() const { return textIs(externalType_, "CLOB") || textIs(externalType_, "BLOB"); }
bool OVAttribute::isBlobObject() const { return textIs(externalType_, "BLOB"); }
// Goes by the beginning of the type: "INT" and "INTEGER" match, "SMALLINT" and "BIGINT" do not.
bool OVAttribute::isIntegerObject() const { return textBeginsWith(externalType_, "INT"); }
bool OVAttribute::isFloatObject() const { return textBeginsWith(externalType_, "FLOAT"); }
