/*
 * Reads an attribute from a property list, writes it back as one, and keeps its role in step with
 * its category. Reading resolves the type and, for a many-to-many category, the role through the
 * given model, and yields no attribute at all when either stays unknown. Writing leaves out
 * several entries whose absence reads back as the default. The category is an index into one
 * shared list of names, so the setters and the reader store it first and consult it before they
 * touch the role.
 */
#include "Objekto/ClassModel/OBAttribute.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OBAttribute, Object, );

namespace {

Ref<String> decimalText(long long value) { return String::format("%lld", value); }

// Stands in for a nil text, so that propertyList writes the name, category, type and info entries
// even when they are unset.
Ref<String> textOrEmpty(const Ref<String>& text) { return text ? text : String::string(); }

// Flags and numbers of attribute entries are decimal texts; numbers read as well.
std::optional<int> entryIntValue(const Dictionary& propertyList, std::string_view key)
{
    return intValueOf(propertyList.objectForKey(key));
}

} // namespace

const Array& OBAttribute::categories()
{
    // The position of a name is its Category value, so this order must match the enum: "Reference"
    // sits at index 3, as Reference does. The array is built on the first call and shared
    // afterwards.
    static const Ref<Array> names = Array::withObjects({"Attribute"_s, "Attributes"_s, "AttributesWithBack"_s,
        "Reference"_s, "References"_s, "ReferencesWithBack"_s, "AttachmentsWithBack"_s, "PossessionsWithBack"_s,
        "ManyToMany"_s, "History"_s});
    return *names;
}

Ref<String> OBAttribute::stringForCategory(int category)
{
    // NotFound (-1) ends here as well and gives nil.
    if (category < 0 || static_cast<size_t>(category) >= categories().count())
        return nullptr;
    return Ref<String>(as<String>(categories()[category]));
}

int OBAttribute::categoryForString(const String& name)
{
    const size_t index = categories().indexOfObject(&name);
    // An index at or beyond the count means the name is not in the list.
    return index < categories().count() ? static_cast<int>(index) : NotFound;
}

Ref<OBAttribute> OBAttribute::attributeWithPropertyList(const Dictionary& propertyList, const OBModel* model)
{
    auto typeName = stringForKey(propertyList, "type");
    auto type = typeName ? OBType::typeWithName(*typeName, model) : nullptr;
    // An attribute without a resolvable type is refused before anything is built.
    if (!type)
        return nullptr;
    auto attribute = make<OBAttribute>();
    attribute->setName(stringForKey(propertyList, "name").get());
    auto categoryName = stringForKey(propertyList, "category");
    // A missing or unknown category is kept as NotFound and does not refuse the entry. It has to
    // be stored before the role is read, because allowsRole and setRole both look at it.
    attribute->category_ = categoryName ? categoryForString(*categoryName) : NotFound;
    attribute->type_ = type;
    // Only a category with roles reads its role path, so that an entry reads the same before and
    // after its classes are all known.
    if (auto rolePath = attribute->allowsRole() ? stringForKey(propertyList, "role") : nullptr) {
        // Without a model no role path can be resolved, so an entry with one is refused just like
        // an entry with an unknown path.
        auto role = model ? model->classWithPath(*rolePath) : nullptr;
        if (!role)
            return nullptr;
        attribute->setRole(role.get());
    }
    auto allowsNull = entryIntValue(propertyList, "allowsNull");
    // A missing entry means that null is allowed; 0 or a negative number forbids it.
    attribute->allowsNull_ = !allowsNull || *allowsNull > 0;
    attribute->validateToManyBack_ = entryIntValue(propertyList, "validateToManyBack").value_or(0) > 0;
    if (auto faults = entryIntValue(propertyList, "faults"))
        attribute->numberOfFaultsToFire_ = Number::numberWithInt(*faults);
    // Negative widths are raised to 0 before the conversion to unsigned, where -5 would turn into
    // 4294967291.
    attribute->width_ = static_cast<uint32_t>(std::max(0, entryIntValue(propertyList, "width").value_or(0)));
    attribute->setInfo(stringForKey(propertyList, "info").get());
    return attribute;
}

Ref<Dictionary> OBAttribute::propertyList() const
{
    auto list = MutableDictionary::dictionary();
    list->setObjectForKey(textOrEmpty(name_).get(), "name");
    list->setObjectForKey(textOrEmpty(stringForCategory(category_)).get(), "category");
    list->setObjectForKey(textOrEmpty(type_ ? type_->name() : nullptr).get(), "type");
    // Written for both states, since a missing entry reads back as true and a false flag would be
    // lost.
    list->setObjectForKey(decimalText(allowsNull_ ? 1 : 0).get(), "allowsNull");
    if (validateToManyBack_)
        list->setObjectForKey("1"_s.get(), "validateToManyBack");
    // The test is for the presence of a number, not for its value, so a count of 0 is written too.
    if (numberOfFaultsToFire_)
        list->setObjectForKey(decimalText(numberOfFaultsToFire_->longLongValue()).get(), "faults");
    if (width_ != 0)
        list->setObjectForKey(decimalText(width_).get(), "width");
    if (role_)
        list->setObjectForKey(role_->path().get(), "role");
    if (moduleName_)
        list->setObjectForKey(moduleName_.get(), "moduleName");
    list->setObjectForKey(textOrEmpty(info_).get(), "info");
    return list;
}

void OBAttribute::setName(const String* name) { name_ = copiedString(name); }

void OBAttribute::setCategory(int category)
{
    category_ = category;
    // Runs after the new category is stored, because allowsRole judges the current one.
    if (!allowsRole())
        role_ = nullptr;
}

void OBAttribute::setRole(OBClass* role)
{
    // Nil passes for every category, so a role can be cleared at any time.
    if (role && !allowsRole())
        return;
    role_ = role;
}

void OBAttribute::setInfo(const String* info) { info_ = copiedString(info); }

void OBAttribute::setModuleName(const String* moduleName) { moduleName_ = copiedString(moduleName); }

bool OBAttribute::allowsWidth() const
{
    // The answer concerns the category and type alone: a width stored earlier stays in place when
    // this turns false.
    return category_ == Attribute && type_ && type_->isBaseType() && type_->details()->objectForKey("width");
}

// The check for nil keeps an attribute without a role from matching a nil class.
bool OBAttribute::hasRoleClass(const OBClass* roleClass) const { return roleClass && role_.get() == roleClass; }

bool OBAttribute::referencesClass(const OBClass* referenced) const
{
    // Without this, a nil class would equal the missing role or the missing destination of an
    // attribute and count as referenced.
    if (!referenced)
        return false;
    return (type_ && type_->destinationClass() == referenced) || role_.get() == referenced;
}
