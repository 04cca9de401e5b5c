#include "Facetta/DisplayGroups/GSMarkupTagDisplayGroup.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/String.h"

#include <string>

DEFINE_CLASS(GSMarkupTagDisplayGroup, GSMarkupTagObject, c.keyAccessor("displayGroup", &GSMarkupTagDisplayGroup::displayGroup););

namespace {

bool isSortOrderingBlank(char16_t character)
{
    return character == u' ' || character == u'\t' || character == u'\n' || character == u'\r';
}

bool isAscendingFlag(std::u16string_view flag)
{
    if (flag.size() != 3)
        return false;
    auto upper = [](char16_t character) { return character >= u'a' && character <= u'z' ? char16_t(character - 32) : character; };
    return upper(flag[0]) == u'Y' && upper(flag[1]) == u'E' && upper(flag[2]) == u'S';
}

// Flags that hold unless the attribute says "no", and flags that hold only when it says "yes".
bool flagUnlessNo(const GSMarkupTagObject& tag, std::string_view name) { return tag.boolValueForAttribute(name) != GSMarkupFlag::No; }
bool flagOnlyIfYes(const GSMarkupTagObject& tag, std::string_view name) { return tag.boolValueForAttribute(name) == GSMarkupFlag::Yes; }

} // namespace

GSMarkupTagDisplayGroup::GSMarkupTagDisplayGroup() = default;
GSMarkupTagDisplayGroup::~GSMarkupTagDisplayGroup() = default;

const Class* GSMarkupTagDisplayGroup::defaultPlatformObjectClass() const { return &OVDisplayGroup::staticClass(); }

void GSMarkupTagDisplayGroup::initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier, int kind)
{
    GSMarkupTagObject::initWithContents(element, carrier, kind);
    editingContext_ = as<OVEditingContext>(carrier.platformObjectForKey("editingContext"_s.get()));
}

Ref<Array> GSMarkupTagDisplayGroup::sortOrderingsFromString(const String* text)
{
    if (!text)
        return nullptr;
    std::u16string compact;
    for (char16_t character : text->characters()) {
        if (!isSortOrderingBlank(character))
            compact.push_back(character);
    }
    auto orderings = MutableArray::array();
    std::u16string_view rest = compact;
    while (!rest.empty()) {
        size_t comma = rest.find(u',');
        std::u16string_view entry = rest.substr(0, comma);
        rest = comma == std::u16string_view::npos ? std::u16string_view() : rest.substr(comma + 1);
        size_t colon = entry.find(u':');
        if (colon == std::u16string_view::npos || colon == 0)
            continue;
        auto key = String::withCharacters(std::u16string(entry.substr(0, colon)));
        orderings->addObject(SRSortOrdering::sortOrderingWithKey(*key, isAscendingFlag(entry.substr(colon + 1))).get());
    }
    return orderings;
}

OVDisplayGroup* GSMarkupTagDisplayGroup::displayGroup() { return as<OVDisplayGroup>(platformObject()); }

const Class* GSMarkupTagDisplayGroup::platformObjectAlloc()
{
    Ref<String> parent = valueForAttribute("parent");
    Ref<String> detailKey = valueForAttribute("detailKey");
    makingGroup_ = true;
    Ref<OVDisplayGroup> group;
    try {
        group = parent && detailKey ? makeDetailGroup(*parent, *detailKey) : makeMasterGroup();
    } catch (...) {
        makingGroup_ = false;
        throw;
    }
    makingGroup_ = false;
    if (!group)
        return nullptr;

    if (Ref<String> sortOrderings = valueForAttribute("sortOrderings"))
        group->setSortOrderings(sortOrderingsFromString(sortOrderings.get()).get());
    if (OVDataSource* dataSource = group->dataSource())
        dataSource->setAuxiliaryQualifier(qualifierForGroup(*group).get());
    setPlatformObject(group.get());
    return defaultPlatformObjectClass();
}

Ref<OVDisplayGroup> GSMarkupTagDisplayGroup::makeDetailGroup(const String& parent, const String& detailKey)
{
    GSMarkupCarrier* carrier = markupCarrier();
    // A master that is being made names this group again, directly or through other groups:
    // following it would never end, so this group is made as a master group instead.
    auto* parentTag = carrier ? as<GSMarkupTagDisplayGroup>(carrier->tagObjectForKey(&parent)) : nullptr;
    if (parentTag && parentTag->isMakingGroup()) {
        SRLog("Warning: %@ parent %@ closes a cycle of display groups; made as a master group", this, &parent);
        return makeMasterGroup();
    }
    Object* master = carrier ? carrier->platformObjectForKey(&parent) : nullptr;
    if (!master)
        SRLog("Warning: %@ No parentDisplayGroup for parentKey %@ detailKey %@\n%@", this, &parent, &detailKey, attributes());
    Ref<OVDisplayGroup> group = OVDisplayGroup::createDisplayGroupForParentDisplayGroup(master, detailKey);
    if (!group)
        return nullptr;
    group->setFetchOnLoad(flagUnlessNo(*this, "fetchOnLoad"));
    group->setObserveObjects(flagOnlyIfYes(*this, "observeObjects"));
    group->setAutoSelect(flagUnlessNo(*this, "autoSelect"));
    group->setDelayed(flagUnlessNo(*this, "delayed"));
    return group;
}

Ref<OVDisplayGroup> GSMarkupTagDisplayGroup::makeMasterGroup()
{
    Ref<String> ovIdent = valueForAttribute("ovIdent");
    Ref<String> entityName = valueForAttribute("entityName");
    if (ovIdent)
        entityName = editingContext_ ? TXClass::entityNameForIdentifierRepresentation(*ovIdent, *editingContext_) : nullptr;
    Ref<OVDisplayGroup> group = entityName ? OVDisplayGroup::createDisplayGroupForEntityNamed(*entityName, editingContext_.get()) : make<OVDisplayGroup>();
    if (!group) {
        SRLog("displayGroup for %@ could not be created", entityName.get());
        SRLog("%@ ovIdent %@", this, ovIdent.get());
        SRLog("entityName B %@", valueForAttribute("entityName").get());
        SRLog("sortOrderings %@", valueForAttribute("sortOrderings").get());
        SRLog("_editingContext %@", editingContext_.get());
        SRLog("%@ ovIdent %@", this, ovIdent.get());
        SRLog("DisplayGroup for %@ could not be created!", entityName.get());
        return nullptr;
    }
    group->setFetchOnLoad(flagUnlessNo(*this, "fetchOnLoad"));
    group->setObserveObjects(flagOnlyIfYes(*this, "observeObjects"));
    group->setAutoSelect(flagUnlessNo(*this, "autoSelect"));
    return group;
}

Ref<OVQualifier> GSMarkupTagDisplayGroup::qualifierForGroup(const OVDisplayGroup& group) const
{
    Ref<String> text = valueForAttribute("qualifier");
    OVEntity* entity = group.dataSource() ? group.dataSource()->entity() : nullptr;
    if (!text || !entity)
        return nullptr;
    // The text is data of the form: a syntax error leaves the group without qualifier rather than
    // failing the whole form.
    try {
        return OVQualifier::qualifierWithQualifierString(*text, *entity);
    } catch (const Exception& error) {
        SRLog("Warning: %@ qualifier %@ does not parse: %@", this, text.get(), &error.reason());
        return nullptr;
    }
}

void GSMarkupTagDisplayGroup::wakePlatformObject()
{
    auto* group = as<OVDisplayGroup>(existingPlatformObject());
    if (group && group->fetchOnLoad())
        group->fetch();
}

void GSMarkupTagDisplayGroup::shutdown()
{
    if (auto* group = as<OVDisplayGroup>(existingPlatformObject())) {
        NotificationCenter::defaultCenter().removeObserver(group);
        OVDataSource* dataSource = group->dataSource();
        if (OVEditingContext* context = dataSource ? dataSource->editingContext() : nullptr)
            context->removeEditor(group);
    }
    GSMarkupTagObject::shutdown();
}
