/*
 * Turns the record of a display group into fields and back, and tells whether the group shows the
 * details of a master. The lists are created at construction and replaced by each read; the
 * accessors and propertyList dereference them untested, so they must not become null. The static
 * outlet lists name what belongs to the group itself, as opposed to keys of its selected object,
 * and the code that serves a running group has to agree with them.
 */
#include "Desivo/DisplayGroups/UIDisplayGroup.h"

#include "Desivo/Components/UIRecordValues.h"
#include "Desivo/Connections/UIConnectionKinds.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <initializer_list>

DEFINE_CLASS(UIDisplayGroup, UIComponent,
    c.keyAccessor("markup", &UIDisplayGroup::markup);
    c.keyAccessor("entityName", &UIDisplayGroup::entityName);
    c.keyAccessor("title", &UIDisplayGroup::title););

namespace {

Ref<Array> outletNames(std::initializer_list<const char*> names)
{
    auto outlets = MutableArray::array();
    for (const char* name : names)
        outlets->addObject(String::withUTF8(name).get());
    return outlets;
}

// Copies each sort key into a new mutable dictionary, so an edit in place does not change the
// entries of the record. Entries that are no dictionaries are dropped: a list of one dictionary
// and one text gives one sort key. A missing or wrongly typed "sortKeys" gives an empty list, not
// null.
Ref<MutableArray> sortKeysOfRecord(const Dictionary& record)
{
    auto sortKeys = MutableArray::array();
    if (auto* entries = as<Array>(record.objectForKey("sortKeys")))
        for (const auto& entry : *entries)
            if (auto* sortKey = as<Dictionary>(entry.get()))
                sortKeys->addObject(MutableDictionary::withDictionary(*sortKey).get());
    return sortKeys;
}

} // namespace

// A group made without a record has all four flags off, as set in the class, while one read from a
// record without the flag entries has fetchOnLoad, autoSelect and delayed on.
UIDisplayGroup::UIDisplayGroup()
    : singleValueKeys_(MutableArray::array())
    , multiValueKeys_(MutableArray::array())
    , actionKeys_(MutableArray::array())
    , sortKeys_(MutableArray::array())
{
}

UIDisplayGroup::~UIDisplayGroup() = default;

// receiverForOutlet looks names up in this list, but selectorForOutlet has its own table of the
// same names. A new action outlet needs an entry in both and a branch in
// performDisplayGroupOperation.
Ref<Array> UIDisplayGroup::actionOutlets()
{
    return outletNames({"@insert", "@insertObject:", "@insertObjects:", "@delete", "@next", "@previous", "@fetch"});
}

// The names in this list and the next two have their own branches in valueForOutlet and
// enabledForOutlet. A name added only here would be looked up there as a key of the selected
// object.
Ref<Array> UIDisplayGroup::singleValueBaseOutlets() { return outletNames({"@count", "@selectedIndex", "@isDeleteEnabled"}); }

Ref<Array> UIDisplayGroup::singleValueClassOutlets() { return outletNames({"@selectedObject"}); }

Ref<Array> UIDisplayGroup::multiValueClassOutlets() { return outletNames({"@selectedObjects"}); }

Ref<UIDisplayGroup> UIDisplayGroup::displayGroupForPropertyList(const Dictionary& record)
{
    auto group = make<UIDisplayGroup>();
    return group->initWithPropertyList(record) ? group : nullptr;
}

bool UIDisplayGroup::initWithPropertyList(const Dictionary& record)
{
    if (!UIComponent::initWithPropertyList(record))
        return false;
    entityName_ = textForKey(record, "entityName");
    title_ = textForKey(record, "title");
    ovIdent_ = textForKey(record, "ovIdent");
    qualifier_ = textForKey(record, "qualifier");
    singleValueKeys_ = textArrayForKey(record, "singleValueKeys");
    multiValueKeys_ = textArrayForKey(record, "multiValueKeys");
    actionKeys_ = textArrayForKey(record, "actionKeys");
    sortKeys_ = sortKeysOfRecord(record);
    fetchOnLoad_ = flagForKey(record, "fetchOnLoad", true);
    // Read as a number, not as a flag: 2 turns it on, 0 and -1 leave it off.
    observeObjects_ = integerForKey(record, "observeObjects") > 0;
    autoSelect_ = flagForKey(record, "autoSelect", true);
    delayed_ = flagForKey(record, "delayed", true);
    return true;
}

Ref<MutableDictionary> UIDisplayGroup::propertyList() const
{
    auto record = UIComponent::propertyList();
    setEntryIfPresent(*record, entityName_.get(), "entityName");
    setEntryIfPresent(*record, title_.get(), "title");
    setEntryIfPresent(*record, ovIdent_.get(), "ovIdent");
    setEntryIfPresent(*record, qualifier_.get(), "qualifier");
    setEntriesIfAny(*record, *singleValueKeys_, "singleValueKeys");
    setEntriesIfAny(*record, *multiValueKeys_, "multiValueKeys");
    setEntriesIfAny(*record, *actionKeys_, "actionKeys");
    setEntriesIfAny(*record, *sortKeys_, "sortKeys");
    // The flags are written even when off, because a missing fetchOnLoad, autoSelect or delayed
    // reads back as on.
    record->setObjectForKey(flagText(fetchOnLoad_).get(), "fetchOnLoad");
    record->setObjectForKey(flagText(observeObjects_).get(), "observeObjects");
    record->setObjectForKey(flagText(autoSelect_).get(), "autoSelect");
    record->setObjectForKey(flagText(delayed_).get(), "delayed");
    return record;
}

void UIDisplayGroup::setEntityName(const String* name) { entityName_ = copiedString(name); }

void UIDisplayGroup::setTitle(const String* title) { title_ = copiedString(title); }

void UIDisplayGroup::setOVIdent(const String* ident) { ovIdent_ = copiedString(ident); }

void UIDisplayGroup::setQualifier(const String* qualifier) { qualifier_ = copiedString(qualifier); }

// Naming an entity does not rule out a detail group: with an entity and no master connection the
// answer is NO, with both it is YES.
bool UIDisplayGroup::isDetailDisplayGroup() const { return !entityName_ || masterDetailConnection(); }

// Later master-detail connections are ignored. The result is a plain pointer without ownership, to
// be used only while the connection is held elsewhere.
UIMasterDetailConnection* UIDisplayGroup::masterDetailConnection() const
{
    for (const auto& connection : connections())
        if (auto* masterDetail = as<UIMasterDetailConnection>(connection.get()))
            return masterDetail;
    return nullptr;
}
