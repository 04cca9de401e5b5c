/*
 * Maintains the tree of classes in a class model and answers questions about it. A class holds its
 * subclasses and its roles in two dictionaries keyed by name, while each child points back to its
 * superclass or parent class; adding, removing and renaming have to keep both sides in step.
 * Paths, the root and the model are found by climbing those back links, and named children by
 * descending through the dictionaries. The collecting and searching methods walk a class, then its
 * subclasses, then its roles. Removal with a references argument runs such a search first and goes
 * ahead only when no attribute uses the class.
 */
#include "Objekto/ClassModel/OBClass.h"

#include "Entavo/Model/OVPropertyListValues.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>

DEFINE_CLASS(OBClass, Object, );

namespace {

// Returns a separate list that holds the classes itself, so callers do not iterate over the live
// dictionary.
OBClassList classesOf(const MutableDictionary& classes)
{
    OBClassList list;
    list.reserve(classes.count());
    for (const auto& entry : classes)
        list.emplace_back(as<OBClass>(entry.second.get()));
    return list;
}

// An attribute does not know the class it belongs to, so each reference is reported as a pair of
// both.
Ref<Dictionary> referenceEntry(OBClass& owner, OBAttribute& attribute)
{
    return Dictionary::withEntries({{"obclass"_s, Ref<Object>(&owner)}, {"attribute"_s, Ref<Object>(&attribute)}});
}

// Reduces a class to the top of its superclass chain and keeps each top once, in the order first
// met. References to two subclasses of Base therefore add Base a single time.
void addRootClassOnce(OBClassList& roots, OBClass* referenced)
{
    OBClass* root = referenced ? referenced->root() : nullptr;
    if (root && std::find(roots.begin(), roots.end(), root) == roots.end())
        roots.emplace_back(root);
}

} // namespace

OBClass::OBClass()
    : subClassesDic_(MutableDictionary::dictionary())
    , rolesDic_(MutableDictionary::dictionary())
{
}

OBClass::OBClass(const String& metaEntityName)
    : OBClass()
{
    // Both names start out as the same text. A later setName replaces name_ alone, so
    // metaEntityName_ keeps the entity name.
    name_ = copiedString(&metaEntityName);
    metaEntityName_ = name_;
}

Ref<OBClass> OBClass::metaClassWithEntityName(const String& entityName)
{
    // One meta class exists per entity name and stays in this table for the rest of the process,
    // so repeated calls return the same object.
    static const Ref<MutableDictionary> metaClasses = MutableDictionary::dictionary();
    if (auto* known = as<OBClass>(metaClasses->objectForKey(entityName)))
        return known;
    auto metaClass = make<OBClass>(entityName);
    metaClasses->setObjectForKey(metaClass.get(), entityName);
    return metaClass;
}

Ref<String> OBClass::fixedClassName(const String& name)
{
    // An empty name has no first character to cut off below.
    if (name.length() == 0)
        return as<String>(name.copy());
    // Only the first character changes: "orderLine" becomes "OrderLine".
    return name.substringToIndex(1)->uppercaseString()->stringByAppendingString(*name.substringFromIndex(1));
}

void OBClass::setName(const String* name)
{
    // The holder's dictionary still files this class under the old name, so that name is needed to
    // find the entry. If either name is nil there is no usable key and nothing is re-keyed.
    auto oldName = name_;
    name_ = copiedString(name);
    if (!oldName || !name_)
        return;
    // The entry is moved in one place: with the superclass if there is one, else with the parent
    // class, else with the model.
    if (OBClass* super = superClass())
        super->rekeyChild(*super->subClassesDic_, *oldName);
    else if (OBClass* parentClass = this->parentClass())
        parentClass->rekeyChild(*parentClass->rolesDic_, *oldName);
    else if (OBModel* model = model_.get())
        model->rekeyClass(*oldName);
}

void OBClass::rekeyChild(MutableDictionary& children, const String& oldName)
{
    // This reference keeps the class alive between its removal from the dictionary and its return
    // under the new key.
    Ref<Object> child(children.objectForKey(oldName));
    auto* renamed = as<OBClass>(child.get());
    if (!renamed)
        return;
    children.removeObjectForKey(oldName);
    children.setObjectForKey(renamed, *renamed->name());
}

// The model is read from the top of the tree, so nested classes need no model of their own, and
// one set on them has no effect here.
OBModel* OBClass::model() const { return topClass()->model_.get(); }

void OBClass::setModel(OBModel* model) { model_ = model; }

OBClass* OBClass::topClass() const
{
    auto* top = const_cast<OBClass*>(this);
    // Climbs through superclasses and parent classes alike, whereas root follows superclasses
    // only.
    while (top->parent())
        top = top->parent();
    return top;
}

// Builds the path from the outside in by asking the holder for its own path first. A role Link of
// Item, where Item is a subclass of Base, gives "Base.Item.Link".
Ref<String> OBClass::path() const
{
    auto own = name_ ? name_ : String::string();
    if (OBClass* super = superClass())
        own = String::format("%@.%@", super->path(), own);
    if (OBClass* parentClass = this->parentClass())
        own = String::format("%@.%@", parentClass->path(), own);
    return own;
}

Ref<OBClass> OBClass::childWithName(const String& name) const
{
    // Subclasses are looked up first, so a subclass hides a role of the same name.
    if (auto* subClass = as<OBClass>(subClassesDic_->objectForKey(name)))
        return subClass;
    return as<OBClass>(rolesDic_->objectForKey(name));
}

Ref<OBClass> OBClass::classWithPath(const String& path) const
{
    // The text before the first dot names a child and the rest is resolved inside that child. The
    // path is relative: "Item.Link" asks this class for Item, then Item for Link, and this class's
    // own name is not part of it. The first name not found ends the search with nil.
    const Range dot = path.rangeOfString(*"."_s);
    if (!dot.found())
        return childWithName(path);
    auto child = childWithName(*path.substringToIndex(dot.location));
    return child ? child->classWithPath(*path.substringFromIndex(dot.end())) : nullptr;
}

OBClass* OBClass::parent() const { return superClass() ? superClass() : parentClass(); }

// Stays within the superclass chain, so a role without a superclass is its own root even though it
// has a parent class.
OBClass* OBClass::root() const
{
    auto* top = const_cast<OBClass*>(this);
    while (top->superClass())
        top = top->superClass();
    return top;
}

void OBClass::addChild(MutableDictionary& children, OBClass* child, void (OBClass::*link)(OBClass*))
{
    // The name is the key in the dictionary, so a nameless child is ignored and its link stays
    // untouched. The link argument decides whether this class becomes the superclass or the parent
    // class.
    if (!child || !child->name())
        return;
    (child->*link)(this);
    children.setObjectForKey(child, *child->name());
}

void OBClass::removeChild(MutableDictionary& children, OBClass* child, void (OBClass::*link)(OBClass*))
{
    // The entry must be this very object: another class that merely has the same name is left
    // alone. The back link is cleared while the dictionary still holds the child, since dropping
    // the entry may release it.
    if (!child || !child->name() || children.objectForKey(*child->name()) != child)
        return;
    (child->*link)(nullptr);
    children.removeObjectForKey(*child->name());
}

bool OBClass::removeChildIfUnreferenced(OBClass* child, Ref<Array>* references, void (OBClass::*remove)(OBClass*))
{
    if (!child)
        return false;
    OBModel* owner = model();
    // With a model the search is handed to the model. Without one it covers this class and
    // everything below it, including the child's own attributes, so a child that refers to itself
    // is refused there.
    auto found = owner ? owner->referencesForClass(*child) : referencesForClass(*child);
    if (!found->isEmpty())
        return refuseRemovingReferencedClass(*child, found, references);
    (this->*remove)(child);
    return true;
}

void OBClass::addSubClass(OBClass* subClass) { addChild(*subClassesDic_, subClass, &OBClass::setSuperClass); }

void OBClass::removeSubClass(OBClass* subClass) { removeChild(*subClassesDic_, subClass, &OBClass::setSuperClass); }

bool OBClass::removeSubClass(OBClass* subClass, Ref<Array>* references)
{
    // The parameter type selects the one-argument overload, which removes without searching.
    return removeChildIfUnreferenced(subClass, references, &OBClass::removeSubClass);
}

OBClassList OBClass::subClasses() const { return classesOf(*subClassesDic_); }

void OBClass::addRole(OBClass* role) { addChild(*rolesDic_, role, &OBClass::setParentClass); }

void OBClass::removeRole(OBClass* role) { removeChild(*rolesDic_, role, &OBClass::setParentClass); }

bool OBClass::removeRole(OBClass* role, Ref<Array>* references)
{
    return removeChildIfUnreferenced(role, references, &OBClass::removeRole);
}

OBClassList OBClass::roles() const { return classesOf(*rolesDic_); }

void OBClass::addAttribute(OBAttribute* attribute)
{
    // Nil is ignored; an attribute added twice is held twice, as nothing here looks for
    // duplicates.
    if (attribute)
        attributes_.emplace_back(attribute);
}

void OBClass::removeAttribute(OBAttribute* attribute)
{
    // Compares by identity, not by name, and drops every occurrence.
    std::erase_if(attributes_, [attribute](const Ref<OBAttribute>& own) { return own.get() == attribute; });
}

void OBClass::sortAttributesByName()
{
    // The stable sort leaves attributes of equal name in their previous order; a missing name is
    // replaced for the comparison, so it is never dereferenced.
    std::stable_sort(attributes_.begin(), attributes_.end(), [](const Ref<OBAttribute>& left, const Ref<OBAttribute>& right) {
        auto leftName = left->name() ? left->name() : String::string();
        auto rightName = right->name() ? right->name() : String::string();
        return leftName->compare(*rightName) == ComparisonResult::Ascending;
    });
}

void OBClass::setModuleName(const String* moduleName) { moduleName_ = copiedString(moduleName); }

// Searches depth first and returns the class whose attribute carries the role class, which may lie
// far below this one.
OBClass* OBClass::classForRoleClass(const OBClass& roleClass)
{
    for (const auto& attribute : attributes_)
        if (attribute->hasRoleClass(&roleClass))
            return this;
    for (const auto& children : {subClasses(), roles()})
        for (const auto& child : children)
            if (OBClass* found = child->classForRoleClass(roleClass))
                return found;
    return nullptr;
}

Ref<OBAttribute> OBClass::attributeForRoleClass(const OBClass& roleClass)
{
    OBClass* owner = classForRoleClass(roleClass);
    if (!owner)
        return nullptr;
    // The search above returns just the owner, so its attributes are scanned again for the first
    // match.
    for (const auto& attribute : owner->attributes_)
        if (attribute->hasRoleClass(&roleClass))
            return attribute;
    return nullptr;
}

OBClassList OBClass::referencedClasses() const
{
    OBClassList roots;
    auto all = MutableDictionary::dictionary();
    // Gathers this class too, so its own root is part of the result when its attributes refer back
    // into the same hierarchy.
    const_cast<OBClass*>(this)->collectAllClasses(*all);
    for (const auto& entry : *all)
        for (const auto& attribute : as<OBClass>(entry.second.get())->attributes_) {
            addRootClassOnce(roots, attribute->type() ? attribute->type()->destinationClass() : nullptr);
            addRootClassOnce(roots, attribute->role().get());
        }
    return roots;
}

void OBClass::collectReferencesForClass(const OBClass& referenced, MutableArray& references)
{
    // An attribute adds one entry even if both its type and its role lead to the class.
    for (const auto& attribute : attributes_)
        if (attribute->referencesClass(&referenced))
            references.addObject(referenceEntry(*this, *attribute).get());
    for (const auto& children : {subClasses(), roles()})
        for (const auto& child : children)
            child->collectReferencesForClass(referenced, references);
}

Ref<Array> OBClass::referencesForClass(const OBClass& referenced)
{
    auto references = MutableArray::array();
    collectReferencesForClass(referenced, *references);
    return references;
}

void OBClass::collectAllClasses(MutableDictionary& classes)
{
    // A nameless class cannot be keyed and is skipped, but its children are still visited.
    if (name_)
        classes.setObjectForKey(this, *name_);
    for (const auto& children : {subClasses(), roles()})
        for (const auto& child : children)
            child->collectAllClasses(classes);
}

// Leaves out this class itself. Roles are not added either, only passed through so that the
// subclasses beneath them are found.
void OBClass::collectSubClasses(MutableDictionary& classes)
{
    for (const auto& subClass : subClasses()) {
        classes.setObjectForKey(subClass.get(), *subClass->name());
        subClass->collectSubClasses(classes);
    }
    for (const auto& role : roles())
        role->collectSubClasses(classes);
}

void OBClass::collectVirtualClasses(MutableDictionary& classes) const
{
    // The classes gathered are the roles of many-to-many attributes, not the owners of those
    // attributes. Keying by name leaves one entry for a role that several attributes share.
    for (const auto& attribute : attributes_)
        if (attribute->category() == OBAttribute::ManyToMany && attribute->role() && attribute->role()->name())
            classes.setObjectForKey(attribute->role().get(), *attribute->role()->name());
    for (const auto& children : {subClasses(), roles()})
        for (const auto& child : children)
            child->collectVirtualClasses(classes);
}
