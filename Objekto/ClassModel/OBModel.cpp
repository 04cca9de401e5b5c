/*
 * Keeps the top-level classes in a dictionary keyed by name and answers lookups and reference
 * searches by asking each of them in turn. Reading a property list takes two passes: the first
 * builds the classes and indexes them, the second builds the attributes whose classes were not yet
 * known. The index exists only during that read and changes where classNamedAtAnyLevel looks. The
 * dictionary key has to match the class's name, so a rename must end in rekeyClass.
 */
#include "Objekto/ClassModel/OBModel.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"

DEFINE_CLASS(OBModel, Object, );

// Names each referencing class once, however many of its attributes refer to the removed one: two
// attributes in Order and one in Invoice give "Person is referenced by Order, Invoice!". The
// result is false in every case, so callers can return it directly as their refusal.
bool refuseRemovingReferencedClass(const OBClass& removed, Ref<Array> references, Ref<Array>* handedOut)
{
    auto referencingNames = MutableArray::array();
    for (const auto& reference : *references) {
        auto* owner = as<OBClass>(as<Dictionary>(reference.get())->objectForKey("obclass"));
        if (owner && owner->name() && !referencingNames->containsObject(owner->name().get()))
            referencingNames->addObject(owner->name().get());
    }
    SRErrorManager::addMessage(*String::format("%@ is referenced by %@!", removed.name(),
        referencingNames->componentsJoinedByString(*", "_s)));
    if (handedOut)
        *handedOut = std::move(references);
    return false;
}

OBModel::OBModel()
    : classesDic_(MutableDictionary::dictionary())
{
}

Ref<OBModel> OBModel::modelWithPropertyList(const Array& propertyList)
{
    auto model = make<OBModel>();
    model->setPropertyList(propertyList);
    return model;
}

void OBModel::setPropertyList(const Array& propertyList)
{
    // Old classes may live on through references held elsewhere, so their link to this model is
    // cut before they are dropped.
    for (const auto& old : classes())
        old->setModel(nullptr);
    classesDic_->removeAllObjects();
    // The attributes' class types are found in the index of the classes read so far, not by
    // collecting every class again for each of them.
    readClasses_ = MutableDictionary::dictionary();
    // Clears the index on every way out. If it stayed, classNamedAtAnyLevel would go on answering
    // from it and miss later changes to the model.
    ScopeGuard dropIndex([this] { readClasses_ = nullptr; });
    std::vector<OBPostponedAttribute> postponed;
    for (const auto& entry : propertyList) {
        auto* dictionary = as<Dictionary>(entry.get());
        if (!dictionary)
            continue;
        // Marks where this class's postponed entries begin. If the class is rejected as a
        // duplicate, the list is cut back: with 3 entries before and 2 added by the duplicate, it
        // returns to 3.
        const size_t postponedBefore = postponed.size();
        auto read = OBClass::classWithPropertyList(*dictionary, postponed, this);
        // A second class of a name would replace the first, whose roles and sub-classes the
        // references read so far may name: written, they would name classes no longer there.
        if (read && read->name() && classNamed(*read->name())) {
            SRLog("The class model has two classes named %@: the second is not read", read->name());
            postponed.resize(postponedBefore);
            continue;
        }
        addClass(read.get());
        // Indexed only after the whole top-level class is read, so during its own read a lookup
        // finds neither it nor its children; attributes naming them have to wait for the second
        // pass.
        if (read && read->name())
            read->collectAllClasses(*readClasses_);
    }
    // The index is still in place here and now holds the classes of all entries that were kept, so
    // the order of the list no longer matters.
    for (const auto& later : postponed)
        if (auto attribute = OBAttribute::attributeWithPropertyList(*later.propertyList, this))
            later.owner->addAttribute(attribute.get());
}

Ref<Array> OBModel::propertyList() const
{
    auto list = MutableArray::array();
    for (const auto& top : classes())
        list->addObject(top->propertyList().get());
    return list;
}

void OBModel::addClass(OBClass* added)
{
    // The name is the key, so a class without one cannot be stored and is ignored.
    if (!added || !added->name())
        return;
    added->setModel(this);
    classesDic_->setObjectForKey(added, *added->name());
}

void OBModel::removeClass(OBClass* removed)
{
    // Compares the object, not just the name: a different class stored under the same name stays.
    if (!removed || !removed->name() || classesDic_->objectForKey(*removed->name()) != removed)
        return;
    removed->setModel(nullptr);
    classesDic_->removeObjectForKey(*removed->name());
}

bool OBModel::removeClass(OBClass* removed, Ref<Array>* references)
{
    if (!removed)
        return false;
    // The out-parameter is written only on refusal. A caller can pass that array to
    // removeReferences and then try again.
    auto found = referencesForClass(*removed);
    if (!found->isEmpty())
        return refuseRemovingReferencedClass(*removed, found, references);
    removeClass(removed);
    return true;
}

void OBModel::removeReferences(const Array& references)
{
    for (const auto& reference : references) {
        auto* entry = as<Dictionary>(reference.get());
        auto* owner = entry ? as<OBClass>(entry->objectForKey("obclass")) : nullptr;
        auto* attribute = entry ? as<OBAttribute>(entry->objectForKey("attribute")) : nullptr;
        if (owner && attribute)
            owner->removeAttribute(attribute);
    }
}

Ref<Array> OBModel::referencesForClass(const OBClass& referenced) const
{
    auto references = MutableArray::array();
    // No top-level class is left out of the search, not even the referenced one.
    for (const auto& top : classes())
        top->collectReferencesForClass(referenced, *references);
    return references;
}

OBClass* OBModel::classForRoleClass(const OBClass& roleClass) const
{
    for (const auto& top : classes())
        if (OBClass* found = top->classForRoleClass(roleClass))
            return found;
    return nullptr;
}

Ref<Array> OBModel::classNames() const { return classesDic_->allKeys(); }

// Returns a separate list of strong references, so a caller can change the dictionary while going
// through the result.
OBClassList OBModel::classes() const
{
    OBClassList list;
    for (const auto& entry : *classesDic_)
        list.emplace_back(as<OBClass>(entry.second.get()));
    return list;
}

Ref<OBClass> OBModel::classNamed(const String& name) const { return as<OBClass>(classesDic_->objectForKey(name)); }

// Keeps the order of the names. Entries that are no strings or name no top-level class are
// skipped, so the result can be shorter than the input.
OBClassList OBModel::classesForClassNames(const Array& names) const
{
    OBClassList found;
    for (const auto& name : names)
        if (auto* text = as<String>(name.get()))
            if (auto named = classNamed(*text))
                found.push_back(named);
    return found;
}

// For "Person.Employee.Customer" the dot is at 6: "Person" is looked up here and
// "Employee.Customer", from index 7, is left to that class. Without a dot the class found first is
// the answer.
Ref<OBClass> OBModel::classWithPath(const String& path) const
{
    const Range dot = path.rangeOfString(*"."_s);
    auto first = dot.found() ? path.substringToIndex(dot.location) : Ref<String>(const_cast<String*>(&path));
    auto start = classNamed(*first);
    // Sub-classes are collected only when no top-level class fits, so a top-level class wins over
    // a sub-class of the same name.
    if (!start) {
        auto subClasses = MutableDictionary::dictionary();
        collectSubClasses(*subClasses);
        start = as<OBClass>(subClasses->objectForKey(*first));
    }
    if (!start || !dot.found())
        return start;
    return start->classWithPath(*path.substringFromIndex(dot.end()));
}

void OBModel::renameClassFrom(const String& oldName, const String& newName)
{
    if (auto renamed = classNamed(oldName))
        renamed->setName(&newName);
}

// Expects the class to carry its new name already while the dictionary still has it under the old
// one.
void OBModel::rekeyClass(const String& oldName)
{
    // This strong reference keeps the class alive between removal and re-insertion, when the
    // dictionary no longer holds it.
    Ref<Object> moved(classesDic_->objectForKey(oldName));
    auto* renamed = as<OBClass>(moved.get());
    if (!renamed)
        return;
    classesDic_->removeObjectForKey(oldName);
    classesDic_->setObjectForKey(renamed, *renamed->name());
}

void OBModel::collectAllClasses(MutableDictionary& classes) const
{
    for (const auto& top : this->classes())
        top->collectAllClasses(classes);
}

Ref<OBClass> OBModel::classNamedAtAnyLevel(const String& name) const
{
    // During a read, null can simply mean that the class comes later in the list.
    if (readClasses_)
        return as<OBClass>(readClasses_->objectForKey(name));
    // Outside a read the dictionary is rebuilt on each call, which walks the whole model; avoid it
    // in loops.
    auto classes = MutableDictionary::dictionary();
    collectAllClasses(*classes);
    return as<OBClass>(classes->objectForKey(name));
}

void OBModel::collectSubClasses(MutableDictionary& classes) const
{
    for (const auto& top : this->classes())
        top->collectSubClasses(classes);
}

// Sub-classes are counted by distinct name: 2 top-level classes and 3 different sub-class names
// give 5, and two sub-classes sharing a name count once.
size_t OBModel::numberOfClassesIncludingAllSubClasses() const
{
    auto all = MutableDictionary::dictionary();
    collectSubClasses(*all);
    return numberOfClasses() + all->count();
}
