#pragma once

#include "Entavo/MetaObjects/TXBase.h"

class OVQualifier;

// A module: classes, properties, forms, pages and boxes, sub-modules and privileges. Modules form
// a tree; a module sees its own rows and those of its ancestors. Keeps its sorted table classes
// and sorted forms from first use until they are dropped.
class TXModule : public TXBase {
    OBJECT_CLASS(TXModule)
public:
    TXModule* parentModule() const;
    // The module's id (when asked) followed by its ancestors' ids, nearest first.
    Ref<Array> parentmoduleIdsIncludingSelf(bool includingSelf) const;
    // The module's id (when asked) followed by all descendants' ids, depth first.
    Ref<Array> submoduleIdsIncludingSelf(bool includingSelf) const;
    // The module and its ancestors, nearest first.
    Ref<Array> superModulesIncludingSelf() const;
    // YES when this module is a strict ancestor of the other.
    bool isParentModuleOf(const TXModule& module) const;
    // YES when the other module is a strict ancestor of this one.
    bool inheritsFrom(const TXModule& module) const { return module.isParentModuleOf(*this); }
    // Ancestors sort before their descendants; unrelated modules are the same.
    ComparisonResult compare(const TXModule& module) const;

    // What the module sees: rows of the module or an ancestor.
    Ref<OVQualifier> classesQualifier() const;
    // Table classes that are no role classes.
    Ref<OVQualifier> sortedTableClassesQualifier() const;
    Ref<OVQualifier> protocolsQualifier() const;
    Ref<OVQualifier> propertiesQualifier() const;
    Ref<OVQualifier> formsQualifier() const;
    Ref<OVQualifier> pagesQualifier() const;
    Ref<OVQualifier> boxesQualifier() const;

    // Sorted by name; the first two are cached.
    Ref<Array> sortedTableClasses();
    Ref<Array> sortedForms();
    Ref<Array> allClasses() const;
    // The last own class of the name; nil when there is none.
    Ref<OVObject> classNamed(const String& name) const;
    // The last class of the name in this module or one it inherits from, inserted ones included.
    Ref<OVObject> findClassNamed(const String& name) const;
    // The own classes whose "virtual" is 1.
    Ref<Array> virtualClasses() const;
    // The first many-to-many property of the visible classes whose role is the class.
    Ref<OVObject> propertyForVirtualClass(const OVObject& txclass) const;

    // YES for a current user named "ROOT" and for one whose own privilege row on this module has
    // an access level above 0. Without a current user NO, unless the process is a tool that runs
    // as "ROOT".
    bool isUpdateableByCurrentUser() const;
    bool shouldChangeMetaProperty(const String& key) override;
    void didChangeMetaProperty(const String& key) override;
    // Invalidates the row, then drops the sorted table classes (also the descendants') and forms.
    void invalidate() override;
    // Drops the sorted table classes of the module and its descendants.
    void dropSortedTableClasses();
    void dropSortedForms() { sortedForms_ = nullptr; }

private:
    Ref<OVQualifier> visibleQualifier(const char* foreignKey) const;

    Ref<Array> sortedTableClasses_;
    Ref<Array> sortedForms_;
};
