#pragma once

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <vector>

class OVEntity;

// One stored or computed property of an entity: its key, its column, the SQL column type, the
// value class (by its stored name, see OVValueClass.h), width, NULL permission and the flags the
// object framework reads. Owned by its entity; `entity` is a back reference.
//
// The base type is an index into the meta model's base type list (TXType); -1 means not known yet.
class OVAttribute : public Object {
    OBJECT_CLASS(OVAttribute)
public:
    static constexpr int NoBaseType = -1;

    OVAttribute() = default;

    // An attribute entry of an entity property list; nil when the entry has no non-empty
    // "columnName" (such entries are not read). Reads "name", "columnName", "externalType",
    // "valueClassName", "userInfo", "isNumberOfAttribute" and "isForeignKey" ("Y"), "allowsNull"
    // (NO only for "N"), "width" (0 when missing) and "baseType" (when present).
    static Ref<OVAttribute> attributeWithPropertyList(const Dictionary& propertyList);

    // The base type name the attribute was typed from with setTypeInfoForType; nil otherwise.
    const Ref<String>& type() const noexcept { return type_; }
    const Ref<String>& name() const noexcept { return name_; }
    void setName(const String* name);
    // nil for a computed attribute.
    const Ref<String>& columnName() const noexcept { return columnName_; }
    void setColumnName(const String* columnName);
    const Ref<String>& externalType() const noexcept { return externalType_; }
    void setExternalType(const String* externalType);
    const Ref<String>& valueClassName() const noexcept { return valueClassName_; }
    void setValueClassName(const String* valueClassName);
    const Ref<String>& readFormat() const noexcept { return readFormat_; }
    void setReadFormat(const String* readFormat);
    const Ref<String>& writeFormat() const noexcept { return writeFormat_; }
    void setWriteFormat(const String* writeFormat);

    uint32_t width() const noexcept { return width_; }
    // Stores 0 for a large object, so set the external type first.
    void setWidth(uint32_t width);
    uint16_t precision() const noexcept { return precision_; }
    void setPrecision(uint16_t precision) { precision_ = precision; }
    int16_t scale() const noexcept { return scale_; }
    void setScale(int16_t scale) { scale_ = scale; }
    bool allowsNull() const noexcept { return allowsNull_; }
    void setAllowsNull(bool allowsNull) { allowsNull_ = allowsNull; }
    bool isForeignKey() const noexcept { return isForeignKey_; }
    void setIsForeignKey(bool isForeignKey) { isForeignKey_ = isForeignKey; }
    bool isCached() const noexcept { return isCached_; }
    void setIsCached(bool isCached);
    bool hasOperands() const noexcept { return hasOperands_; }
    void setHasOperands(bool hasOperands);
    // A counter of related objects kept by the framework; never exported.
    bool isNumberOfAttribute() const noexcept { return isNumberOfAttribute_; }
    void setIsNumberOfAttribute(bool isNumberOfAttribute) { isNumberOfAttribute_ = isNumberOfAttribute; }
    const Ref<Dictionary>& userInfo() const noexcept { return userInfo_; }
    void setUserInfo(Ref<Dictionary> userInfo) { userInfo_ = std::move(userInfo); }
    // The declaring entity; nil once it is gone.
    OVEntity* entity() const noexcept;
    void setEntity(OVEntity* entity);

    // The stored index; while it is -1, derived once from the value class and external type.
    int baseType();
    void setBaseType(int baseType) { baseType_ = baseType; }

    // Types the attribute from a base type: stores the name, applies its type information and
    // stores its index.
    void setTypeInfoForType(const String& baseTypeName);
    // Applies a type information dictionary: external type and value class (cleared when absent),
    // width, precision and scale when present, "format" and "alignment" into the user info.
    void setTypeInfo(const Dictionary* typeInfo);

    // The value converted to the attribute's type: strings to numbers or dates by the stored base
    // type, numbers to decimals for "NSDecimalNumber", dates to midnight for a "DATE" column.
    // A value that cannot be converted is answered unchanged.
    Ref<Object> correctedValue(Object* value) const;

    // The attribute of the same name in the highest ancestor entity that declares one; the
    // attribute itself when none does.
    OVAttribute* rootAttribute();
    // Whether the attribute has a column in its entity's table: keys, and what the entity declares
    // first and stores (not derived, or derived and cached). Another's column holds the rest.
    bool hasOwnColumn();

    // The entry of an entity property list.
    Ref<Dictionary> propertyList();
    // YES only for "NSString".
    static bool valueClassHasWidth(const String* valueClassName);

    // The very attribute that the entity answers as its primary key.
    bool isPrimaryKey() const;
    // Computed: cached, or without column.
    bool isDerived() const noexcept { return isCached_ || !columnName_; }
    // Stored: cached, or with column.
    bool isConcrete() const noexcept { return isCached_ || columnName_; }
    // Enters the change snapshot and the optimistic-locking comparison.
    bool isSnapshotType() const;
    // A "VARCHAR" column holding a reference into the blob service for "NSData" values.
    bool isRemoteBlobType() const;
    bool isDataType() const;
    bool isDateType() const;
    bool isStringObject() const;
    bool isLargeObject() const;
    bool isBlobObject() const;
    bool isIntegerObject() const;
    bool isFloatObject() const;

private:
    // Tells the entity that what its keys resolve to may have changed.
    void noteResolutionChange() const noexcept;
    int derivedBaseType() const;
    Ref<Object> correctedString(const String& text) const;

    Ref<String> type_;
    Ref<String> name_;
    Ref<String> columnName_;
    Ref<String> externalType_;
    Ref<String> valueClassName_;
    Ref<String> readFormat_;
    Ref<String> writeFormat_;
    uint32_t width_ = 0;
    uint16_t precision_ = 0;
    int16_t scale_ = 0;
    bool allowsNull_ = true;
    bool isNumberOfAttribute_ = false;
    bool isForeignKey_ = false;
    bool isCached_ = false;
    bool hasOperands_ = false;
    Ref<Dictionary> userInfo_;
    WeakRef<OVEntity> entity_;
    // Every entity the attribute was added to (one attribute may serve several, as the common
    // meta-object columns do): a change stamps them all, so none keeps a stale resolution.
    std::vector<WeakRef<OVEntity>> holders_;
    int baseType_ = NoBaseType;
};

using OVAttributeList = std::vector<Ref<OVAttribute>>;
