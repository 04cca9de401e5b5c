/*
 * Keeps what the tags of one page declare and answers for it by ident: display groups,
 * controllers, tag attributes, form names and connectors, and from these the HTML of a value and
 * whether an element may be edited. Calls depend on their order: a parent group comes before its
 * detail groups, the form name before the idents inside the form, and the connectors before a
 * white list given by outlets. Lookups return null for an unknown ident, and the per-ident format
 * and type queries pass that null on.
 */
#include "Webbara/HTML/SRMarkupCarrier.h"

#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Webbara/Connectors/SRMarkupConnectors.h"
#include "Webbara/HTML/WebbaraTagDisplayGroup.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/HTML/WebbaraValueHTML.h"
#include "Webbara/Pages/WOPage.h"

#include <algorithm>

DEFINE_CLASS(SRMarkupCarrier, Object, );

namespace {

// Returns a reference, so the fallback for null has to be a static string that outlives the call.
const std::u16string& keyOf(const String* text)
{
    static const std::u16string empty;
    return text ? text->characters() : empty;
}

// The pointer returned is borrowed from the map's reference; it is good only while the entry stays
// and is not replaced by a second tag with the same id.
template <typename Map>
auto* entryFor(const Map& map, const String* key)
{
    auto found = map.find(keyOf(key));
    return found == map.end() ? nullptr : found->second.get();
}

// One formatter for every number format of the process's pages; only the web thread writes pages.
FBFormatter& sharedNumberFormatter()
{
    static Ref<FBFormatter> formatter = make<FBFormatter>();
    return *formatter;
}

// Flags are on unless the tag says NO, so a tag has to switch a behaviour off explicitly.
bool isOnFlag(const Dictionary& attributes, const char* key) { return !attributeEquals(&attributes, key, "NO"); }

} // namespace

SRMarkupCarrier::~SRMarkupCarrier() = default;

Ref<SRMarkupCarrier> SRMarkupCarrier::carrierWithEditingContext(OVEditingContext* editingContext, WOPage* owner)
{
    auto carrier = make<SRMarkupCarrier>();
    carrier->editingContext_ = editingContext;
    carrier->owner_ = owner;
    return carrier;
}

// The cast relies on the factory method above, which takes nothing but a WOPage as owner.
WOPage* SRMarkupCarrier::owner() const { return static_cast<WOPage*>(owner_.get()); }

// Builds the group in one of two ways, as the detail of an earlier group or for an entity, then
// registers it under the tag's id and applies flags, qualifier and orderings. It returns null and
// registers nothing if the id, the parent group or the entity name is missing. Nothing is fetched
// here; that waits for sendFetchToDisplayGroups().
OVDisplayGroup* SRMarkupCarrier::createDisplayGroupForTagAttributes(const Dictionary& attributes)
{
    auto orderings = WebbaraTagDisplayGroup::sortOrderingsFromString(attributeText(&attributes, "sortOrderings"));
    String* identifier = attributeText(&attributes, "id");
    if (!identifier) {
        SRLog("ATTENTION: dic %@ does not contain an entry for key id", &attributes);
        return nullptr;
    }
    String* qualifierText = attributeText(&attributes, "qualifier");
    Ref<OVDisplayGroup> group;
    Ref<OVQualifier> qualifier;
    String* parent = attributeText(&attributes, "parent");
    String* detailKey = attributeText(&attributes, "detailKey");
    // Both attributes are needed for a detail group; with only one of them the tag is treated as
    // an entity group and needs an entity name.
    if (parent && detailKey) {
        // The parent is looked up among the groups registered so far, so its tag has to be handled
        // before this one.
        OVDisplayGroup* parentGroup = displayGroupForIdent(parent);
        if (!parentGroup) {
            SRLog("Warning: parent display group %@ does not exist (yet)", parent);
            return nullptr;
        }
        group = OVDisplayGroup::createDisplayGroupForParentDisplayGroup(parentGroup, *detailKey);
        if (!group)
            return nullptr;
        OVEntity* entity = group->dataSource() ? group->dataSource()->entity() : nullptr;
        // The qualifier text is parsed against the entity, so it takes effect only when the group
        // has a data source that knows one.
        if (qualifierText && entity)
            qualifier = OVQualifier::qualifierWithQualifierString(*qualifierText, *entity);
    } else {
        Ref<String> entityName = attributeText(&attributes, "entityName");
        // With an editing context, "ovIdent" takes precedence over "entityName": its result
        // replaces the name even if it is null, and then no group is made.
        if (String* ovIdent = attributeText(&attributes, "ovIdent"); ovIdent && editingContext_)
            entityName = TXClass::entityNameForIdentifierRepresentation(*ovIdent, *editingContext_);
        if (!entityName)
            return nullptr;
        group = OVDisplayGroup::createDisplayGroupForEntityNamed(*entityName, editingContext_.get());
        if (!group)
            return nullptr;
        OVEntity* entity = group->dataSource() ? group->dataSource()->entity() : nullptr;
        if (qualifierText && entity)
            qualifier = OVQualifier::qualifierWithQualifierString(*qualifierText, *entity, false, nullptr);
    }
    // A second tag with the same id replaces the earlier group.
    displayGroups_[identifier->characters()] = group;
    group->setFetchOnLoad(isOnFlag(attributes, "fetchOnLoad"));
    group->setObserveObjects(isOnFlag(attributes, "observeObjects"));
    group->setAutoSelect(isOnFlag(attributes, "autoSelect"));
    if (qualifier && group->dataSource())
        group->dataSource()->setAuxiliaryQualifier(qualifier.get());
    // An empty list is not set, which leaves the group's own orderings as they are.
    if (orderings && orderings->count() > 0)
        group->setSortOrderings(orderings.get());
    return group.get();
}

// The exact ident is tried first, then the one without a leading "id_": "id_orders" finds the
// group "orders", unless a group is itself registered as "id_orders".
OVDisplayGroup* SRMarkupCarrier::displayGroupForIdent(const String* ident) const
{
    if (auto* group = entryFor(displayGroups_, ident))
        return group;
    if (ident && ident->characters().starts_with(u"id_"))
        return entryFor(displayGroups_, ident->substringFromIndex(3).get());
    return nullptr;
}

void SRMarkupCarrier::sendFetchToDisplayGroups()
{
    for (const auto& [identifier, group] : displayGroups_)
        if (group->fetchOnLoad())
            group->fetch();
}

// Compares keys as text, because the key arrives as a string. Every group is searched, since
// several can show the same record, and the result is true if at least one of them accepted the
// selection.
bool SRMarkupCarrier::selectDisplayedObjectWithPrimaryKey(const String& primaryKey)
{
    bool selected = false;
    for (const auto& [ident, group] : displayGroups_) {
        for (const auto& element : group->displayedObjects().elements()) {
            auto* object = as<OVObject>(element.get());
            auto key = object ? object->primaryKey() : nullptr;
            if (key && descriptionOf(key.get())->isEqualToString(&primaryKey)) {
                // The call stands left of the || so that it still runs when an earlier group has
                // already selected its object.
                selected = group->selectObject(object) || selected;
                // Leaves only the current group's objects; the search goes on with the next group.
                break;
            }
        }
    }
    return selected;
}

// Makes an instance of the class named by the tag and keeps it under the tag's id. A missing
// attribute, an unknown class or one without a factory leaves no entry, so controllerForIdent()
// then returns null.
void SRMarkupCarrier::createControllerForTagAttributes(const Dictionary& attributes)
{
    String* className = attributeText(&attributes, "instanceOf");
    String* identifier = attributeText(&attributes, "id");
    if (!className || !identifier)
        return;
    const Class* controllerClass = Class::named(className->utf8());
    size_t underscore = className->characters().find(u'_');
    // The full name has precedence; only if no such class exists is the part up to the first
    // underscore dropped, so "Abc_Menu_Tool" is looked up as "Menu_Tool".
    if (!controllerClass && underscore != std::u16string::npos)
        controllerClass = Class::named(className->substringFromIndex(underscore + 1)->utf8());
    if (!controllerClass || !controllerClass->hasFactory())
        return;
    controllers_[identifier->characters()] = controllerClass->createInstance();
}

Object* SRMarkupCarrier::controllerForIdent(const String* ident) const { return entryFor(controllers_, ident); }

// Display groups hide controllers of the same ident, and both hide the reserved name "NSOwner",
// which stands for the page itself.
Object* SRMarkupCarrier::targetForIdent(const String* ident) const
{
    if (auto* group = displayGroupForIdent(ident))
        return group;
    if (auto* controller = controllerForIdent(ident))
        return controller;
    return ident && ident->isEqualToASCII("NSOwner") ? owner() : nullptr;
}

// Also ties the ident to the form being read at this moment, so setCurrentFormName() has to come
// first. Registering an ident again outside a form replaces its attributes but keeps its earlier
// form name.
void SRMarkupCarrier::setAttributesForIdent(const Dictionary* attributes, const String& ident)
{
    if (!attributes)
        return;
    // The map holds the caller's dictionary itself, so later changes to it show here; the
    // const_cast is needed only because the reference type is not const.
    attributes_[ident.characters()] = Ref<Dictionary>(const_cast<Dictionary*>(attributes));
    if (currentFormName_)
        formNames_[ident.characters()] = currentFormName_;
}

const Dictionary* SRMarkupCarrier::attributesForIdent(const String* ident) const { return entryFor(attributes_, ident); }

String* SRMarkupCarrier::dateFormatForIdent(const String* ident) const { return attributeText(attributesForIdent(ident), "dateFormat"); }
String* SRMarkupCarrier::numberFormatForIdent(const String* ident) const { return attributeText(attributesForIdent(ident), "numberFormat"); }
String* SRMarkupCarrier::alignmentForIdent(const String* ident) const { return attributeText(attributesForIdent(ident), "alignment"); }
bool SRMarkupCarrier::switchForIdent(const String* ident) const { return attributeEquals(attributesForIdent(ident), "type", "switch"); }
bool SRMarkupCarrier::popUpForIdent(const String* ident) const { return attributeEquals(attributesForIdent(ident), "type", "popUp"); }
String* SRMarkupCarrier::formNameForIdent(const String* ident) const { return entryFor(formNames_, ident); }

// Hands back the previous name so that the caller can restore it when the form ends. Passing null
// means that idents registered from now on belong to no form.
Ref<String> SRMarkupCarrier::setCurrentFormName(String* formName)
{
    Ref<String> previous = currentFormName_;
    currentFormName_ = formName;
    return previous;
}

void SRMarkupCarrier::markPlaceholderInAttribute(const String& ident) { placeholdersInAttributes_.insert(ident.characters()); }

bool SRMarkupCarrier::isPlaceholderInAttribute(const String* ident) const { return placeholdersInAttributes_.contains(keyOf(ident)); }

// Turns a value into page text in three steps: check mark cells are settled first, then the value
// is formatted by the tag's date or number format or else by its description, and finally the text
// is sanitized as HTML or escaped. Null gives an empty string.
Ref<String> SRMarkupCarrier::htmlRepresentationForValue(Object* value, const String* ident, bool replaceLineFeeds, bool allowsHTML) const
{
    value = nilForNull(value);
    const Dictionary* attributes = attributesForIdent(ident);
    if (String* cellKind = attributeText(attributes, "cellKind"); cellKind && cellKind->intValue() == 2) {
        auto* number = as<Number>(value);
        // A number shows the mark only above zero, so 1 gives a mark and 0 or -1 gives nothing; a
        // value that is not a number shows it merely by being there.
        return (number && number->longLongValue() > 0) || (value && !number) ? webText("&#10003;") : String::string();
    }
    if (!value)
        return String::string();
    // A format counts only if the value has the matching type. A number under a "dateFormat" still
    // gets its "numberFormat", and a value that fits neither falls through to its plain
    // description.
    Ref<String> text;
    if (String* format = attributeText(attributes, "dateFormat"); format && as<Date>(value))
        text = as<Date>(value)->descriptionWithCalendarFormat(*format);
    else if (String* numberFormat = attributeText(attributes, "numberFormat"); numberFormat && as<Number>(value)) {
        // The formatter is shared and still holds the format of the last value, so the format has
        // to be set before each use.
        sharedNumberFormatter().setNumberFormat(*numberFormat);
        text = sharedNumberFormatter().stringForObjectValue(value);
    }
    if (!text)
        text = descriptionOf(value);
    if (!text)
        return String::string();
    // Inside a tag's attribute, markup would become part of the attribute's value, so a
    // placeholder there is escaped even if HTML is allowed.
    if (allowsHTML && !isPlaceholderInAttribute(ident))
        return sanitizedValueHTML(*text);
    return escapedValueText(*text, replaceLineFeeds);
}

// The list holds a reference to each connector, while the two maps only index it with plain
// pointers, so a connector must not leave the list while a map still names it. Of two connectors
// with the same source key and kind, the later one is found.
void SRMarkupCarrier::addConnector(SRMarkupConnector* connector)
{
    if (!connector)
        return;
    connectors_.emplace_back(connector);
    if (auto* table = dynamic_cast<SRMarkupTableViewConnector*>(connector))
        tableViewConnectors_[table->sourceKey().characters()] = table;
    else if (auto* container = dynamic_cast<SRMarkupContainerViewConnector*>(connector))
        containerViewConnectors_[container->sourceKey().characters()] = container;
}

SRMarkupTableViewConnector* SRMarkupCarrier::tableViewConnectorForSourceKey(const String& sourceKey) const
{
    auto found = tableViewConnectors_.find(sourceKey.characters());
    return found == tableViewConnectors_.end() ? nullptr : found->second;
}

SRMarkupContainerViewConnector* SRMarkupCarrier::containerViewConnectorForSourceKey(const String& sourceKey) const
{
    auto found = containerViewConnectors_.find(sourceKey.characters());
    return found == containerViewConnectors_.end() ? nullptr : found->second;
}

// Asks the outlet connectors in the order they were added; the first that knows the outlet
// decides.
Ref<String> SRMarkupCarrier::identForOutlet(const String& outlet) const
{
    for (const auto& connector : connectors_)
        if (auto* outletConnector = dynamic_cast<SRMarkupOutletConnector*>(connector.get()))
            if (auto ident = outletConnector->identForOutlet(outlet))
                return ident;
    return nullptr;
}

// Outlets are resolved to idents now, not when an element is checked, so connectors added later
// have no effect on the list. An outlet without a connector is left out. A null array lifts the
// restriction, whereas an empty one allows no element.
void SRMarkupCarrier::setEditWhiteListOutlets(const Array* outlets)
{
    hasWhiteList_ = outlets != nullptr;
    whiteList_.clear();
    for (const auto& outlet : outlets ? outlets->elements() : Array::Elements {})
        if (auto* name = as<String>(outlet.get()))
            if (auto ident = identForOutlet(*name))
                whiteList_.push_back(ident->characters());
}

// Replaces the whole list, including one set by outlets; the last call of either setter counts.
// Entries that are not strings are skipped.
void SRMarkupCarrier::setEditWhiteListIdents(const Array* idents)
{
    hasWhiteList_ = idents != nullptr;
    whiteList_.clear();
    for (const auto& ident : idents ? idents->elements() : Array::Elements {})
        if (auto* text = as<String>(ident.get()))
            whiteList_.push_back(text->characters());
}

Ref<Array> SRMarkupCarrier::editWhiteListIdents() const
{
    // Null means that no list is set, which differs from an empty array; passing the result back
    // to setEditWhiteListIdents() restores the same state.
    if (!hasWhiteList_)
        return nullptr;
    auto idents = MutableArray::array();
    for (const auto& ident : whiteList_)
        idents->addObject(String::withCharacters(ident).get());
    return idents;
}

// Without a list each element may be edited; with one, only an exact match of the ident counts,
// and the "id_" prefix is not stripped here as it is for display groups.
bool SRMarkupCarrier::shouldEditElementWithIdent(const String* ident) const
{
    return !hasWhiteList_ || std::find(whiteList_.begin(), whiteList_.end(), keyOf(ident)) != whiteList_.end();
}
