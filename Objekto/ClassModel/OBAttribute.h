#pragma once

#include "Objekto/ClassModel/OBType.h"
#include "Platform/Core/Values/Number.h"

#include <cstdint>

// An attribute of a class-model class: a name, a type and a category that says how the attribute
// relates its class to the type. A many-to-many relation may carry a role class whose attributes
// describe each link.
class OBAttribute : public Object {
    OBJECT_CLASS(OBAttribute)
public:
    // The categories, by index.
    enum Category : int {
        Attribute,
        Attributes,
        AttributesWithBack,
        Reference,
        References,
        ReferencesWithBack,
        AttachmentsWithBack,
        PossessionsWithBack,
        ManyToMany,
        History,
    };
    // The index no category has.
    static constexpr int NotFound = -1;

    OBAttribute() = default;

    // initWithPropertyList:model: — nil when the type names no known type or the "role" path
    // names no class of the model.
    static Ref<OBAttribute> attributeWithPropertyList(const Dictionary& propertyList, const OBModel* model);
    Ref<Dictionary> propertyList() const;

    // "Attribute", "Attributes", ..., "History", in index order.
    static const Array& categories();
    // nil outside the list.
    static Ref<String> stringForCategory(int category);
    // NotFound for a name outside the list.
    static int categoryForString(const String& name);

    const Ref<String>& name() const noexcept { return name_; }
    void setName(const String* name);
    int category() const noexcept { return category_; }
    // Clears the role when the new category allows none.
    void setCategory(int category);
    const Ref<OBType>& type() const noexcept { return type_; }
    void setType(Ref<OBType> type) { type_ = std::move(type); }
    const Ref<OBClass>& role() const noexcept { return role_; }
    // Ignored unless the category allows a role.
    void setRole(OBClass* role);
    bool allowsNull() const noexcept { return allowsNull_; }
    void setAllowsNull(bool flag) { allowsNull_ = flag; }
    bool validateToManyBack() const noexcept { return validateToManyBack_; }
    void setValidateToManyBack(bool flag) { validateToManyBack_ = flag; }
    uint32_t width() const noexcept { return width_; }
    void setWidth(uint32_t width) { width_ = width; }
    const Ref<String>& info() const noexcept { return info_; }
    void setInfo(const String* info);
    const Ref<Number>& numberOfFaultsToFire() const noexcept { return numberOfFaultsToFire_; }
    void setNumberOfFaultsToFire(Ref<Number> number) { numberOfFaultsToFire_ = std::move(number); }
    const Ref<String>& moduleName() const noexcept { return moduleName_; }
    void setModuleName(const String* moduleName);

    // Category "ManyToMany".
    bool allowsRole() const noexcept { return category_ == ManyToMany; }
    // Category "Attribute" with a base type whose information has a "width".
    bool allowsWidth() const;
    bool hasRoleClass(const OBClass* roleClass) const;
    // The class is the type's destination or the role class.
    bool referencesClass(const OBClass* referenced) const;

private:
    Ref<String> name_;
    int category_ = Attribute;
    Ref<OBType> type_;
    Ref<OBClass> role_;
    bool allowsNull_ = true;
    bool validateToManyBack_ = false;
    uint32_t width_ = 0;
    Ref<String> info_;
    Ref<Number> numberOfFaultsToFire_;
    Ref<String> moduleName_;
};
