/*
 * Holds the display group of a form and answers the connections aimed at it: which outlets to
 * offer, what value an outlet has, what receives an action and whether it is enabled. In data mode
 * power-up either builds a group from the description or, for an anchor, borrows the one of the
 * parent form; both power-downs give it up. A new group is set through replaceDisplayGroup, which
 * detaches the old one with letGroupGo before it observes the new one, and builtGroup_ decides how
 * much is detached. Without a group, the outlet lists rely on the description and the form's
 * model.
 */
#include "Quarivo/CarrierForms/DisplayGroupCarrier.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Desivo/Connections/UIConnection.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/DisplayGroups/UIDisplayGroupExtension.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVAction.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Model/OVValue.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/AlertPanel.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/CarrierForms/CarrierFormWindow.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/CarrierForms/UIDisplayGroupCarrierExtension.h"
#include "Quarivo/FormViews/Quarivo.h"

// removeObjects is registered by name because selectorForConnection hands that name out as the
// action for "@remove"; the two spellings have to stay the same.
DEFINE_CLASS(DisplayGroupCarrier, ComponentCarrier,
    c.adopts<ControlTextEditingDelegate>();
    c.adopts<UIValueConnectionTargetProtocol>();
    c.adopts<UIActionConnectionTargetProtocol>();
    c.adopts<UIEnabledConnectionTargetProtocol>();
    c.adopts<UIMasterDetailConnectionOwnerProtocol>();
    c.adopts<UIMasterDetailConnectionTargetProtocol>();
    c.adopts<UITableViewConnectionTargetProtocol>();
    c.adopts<UIOutlineViewConnectionTargetProtocol>();
    c.adopts<UITabViewConnectionTargetProtocol>();
    c.adopts<UIUploadConnectionTargetProtocol>();
    c.method("removeObjects", &DisplayGroupCarrier::removeObjects););
DEFINE_CLASS(AnchorDisplayGroupCarrier, DisplayGroupCarrier, );

namespace {

const char* const removeOutlet = "@remove";

void addNames(MutableArray& names, const auto& parts)
{
    for (const auto& part : parts)
        names.addObject(part->name().get());
}

void addTexts(MutableArray& names, const Array& texts)
{
    for (const Ref<Object>& text : texts)
        names.addObject(text.get());
}

bool isRemoveOutlet(const String* outlet) { return outlet && outlet->isEqualToASCII(removeOutlet); }

// Entries that are not dictionaries or have no string under "key" are skipped. The order is
// ascending only for a number above 0: "ascending" = 1 gives true, while 0 or a missing entry
// gives false. When no entry is usable the answer is null, not an empty array.
Ref<Array> sortOrderingsOfDescription(const UIDisplayGroup& description)
{
    auto orderings = MutableArray::array();
    for (const Ref<Object>& entry : description.sortKeys()) {
        auto* sortKey = as<Dictionary>(entry.get());
        auto* key = sortKey ? as<String>(sortKey->objectForKey("key")) : nullptr;
        if (!key)
            continue;
        const bool ascending = intValueOf(sortKey->objectForKey("ascending")).value_or(0) > 0;
        orderings->addObject(SRSortOrdering::sortOrderingWithKey(*key, ascending).get());
    }
    return orderings->isEmpty() ? nullptr : Ref<Array>(orderings);
}

} // namespace

DisplayGroupCarrier::DisplayGroupCarrier() = default;

DisplayGroupCarrier::~DisplayGroupCarrier() { letGroupGo(); }

void DisplayGroupCarrier::initWithDisplayGroup(UIDisplayGroup& displayGroup)
{
    setControl(&displayGroup);
    setFrame(CarrierIcon::carrierFrame(image(), 40, 20));
}

Image* DisplayGroupCarrier::displayGroupImage()
{
    // The lookup runs once, on the first call, and its result is kept, so a resource that is
    // missing then stays null for the rest of the process.
    static const Ref<Image> image = [] {
        Ref<String> path = pathForResource(*"DisplayGroup"_s, &*"tiff"_s);
        return path ? Image::imageWithContentsOfFile(*path) : nullptr;
    }();
    return image.get();
}

UIDisplayGroup* DisplayGroupCarrier::uidisplayGroup() const { return as<UIDisplayGroup>(control()); }

void DisplayGroupCarrier::setDisplayGroup(OVDisplayGroup* displayGroup) { replaceDisplayGroup(displayGroup, true, nullptr); }

void DisplayGroupCarrier::setDetailDisplayGroup(OVDisplayGroup* displayGroup, OVDisplayGroup* master)
{
    replaceDisplayGroup(displayGroup, true, master);
}

void DisplayGroupCarrier::shareDisplayGroup(OVDisplayGroup* displayGroup) { replaceDisplayGroup(displayGroup, false, nullptr); }

void DisplayGroupCarrier::replaceDisplayGroup(OVDisplayGroup* displayGroup, bool built, OVDisplayGroup* master)
{
    // Detaching the old group drops references and registrations, so the carrier holds itself
    // until the new group is in place.
    Ref<DisplayGroupCarrier> keep(this);
    // This has to run before the assignments, because it reads the old group's builtGroup_ and
    // master_. If a shared group replaced a built one and builtGroup_ were already false, the
    // built group would stay registered with its context and its master.
    letGroupGo();
    displayGroup_ = displayGroup;
    builtGroup_ = built;
    master_ = master;
    if (displayGroup)
        OVObserverCenter::addObserver(this, displayGroup);
}

// A group built here stops observing its master, its context and the notifications it registered
// for, so that it goes with this reference; a shared group stays as its own form has it.
void DisplayGroupCarrier::letGroupGo()
{
    // The group is moved into a local, so displayGroup_ is already null during the detaching while
    // the group itself lives until the end of the method. A second call, such as the destructor's
    // after a power-down, finds no group and returns.
    Ref<OVDisplayGroup> group = std::move(displayGroup_);
    Ref<OVDisplayGroup> master = master_.strong();
    master_ = nullptr;
    if (!group)
        return;
    // The carrier observes shared groups as well as built ones, so this step comes before the
    // builtGroup_ test.
    OVObserverCenter::removeObserver(this, group.get());
    if (!builtGroup_)
        return;
    // The master is held weakly; if it has already gone, there is nothing left to unregister from.
    if (master)
        OVObserverCenter::removeObserver(group.get(), master.get());
    NotificationCenter::defaultCenter().removeObserver(group.get());
    OVDataSource* dataSource = group->dataSource();
    if (OVEditingContext* context = dataSource ? dataSource->editingContext() : nullptr)
        context->removeEditor(group.get());
}

OVEntity* DisplayGroupCarrier::entity() const
{
    // A live group's data source has priority. Without one, as in design mode, the entity is
    // worked out from the description and the form's model, and it is null if either the
    // description or the form controller cannot be found.
    if (OVDataSource* dataSource = displayGroup_ ? displayGroup_->dataSource() : nullptr)
        return dataSource->entity();
    CarrierFormControllerProtocol* controller = carrierFormControllerOf(*this);
    UIDisplayGroup* description = uidisplayGroup();
    return description && controller ? entityWithModel(*description, controller->fbmodel()) : nullptr;
}

Ref<String> DisplayGroupCarrier::outletRoot() const
{
    OVEntity* entity = this->entity();
    return entity ? entity->name() : nullptr;
}

Ref<Array> DisplayGroupCarrier::outletsForMask(uint32_t mask, const String*, const String* propertyPath)
{
    OVEntity* entity = this->entity();
    UIDisplayGroup* description = uidisplayGroup();
    auto outlets = MutableArray::array();
    // The mask's kinds are tested in the order action, value, relationship, and the first match
    // decides the whole answer. A matching kind with nothing to list gives an empty array; null
    // means that no kind matched. The built-in actions and "@remove" are offered even without an
    // entity or a description.
    if (mask & UIConnection::actionMask) {
        if (entity)
            addNames(*outlets, entity->allActions());
        if (description)
            addTexts(*outlets, description->actionKeys());
        addTexts(*outlets, *UIDisplayGroup::actionOutlets());
        outlets->addObject(String::withUTF8(removeOutlet).get());
        return outlets;
    }
    if (mask & UIConnection::valueKeyMask) {
        // With 0x80 and 0x40 both set, 0x20 and 0x10 exclude nothing, but the inner tests do: only
        // the description's keys for the path and the multi-value class outlets are listed.
        // Otherwise 0x20 drops the single-value part and 0x10 the multi-value part, so of these
        // bits 0x20 alone leaves just the multi-value class outlets, and 0x10 with 0x20 leaves an
        // empty array. Within the single-value part, 0x80 drops the entity's and the base outlets,
        // and 0x40 drops the class outlets.
        const bool both = (mask & 0x80) && (mask & 0x40);
        const bool emptyPath = !propertyPath || !propertyPath->length();
        if (!(mask & 0x20) || both) {
            if (!(mask & 0x80)) {
                addTexts(*outlets, *singleValueOutletsForPath(propertyPath));
                if (emptyPath) {
                    if (entity)
                        addNames(*outlets, entity->allValues());
                    addTexts(*outlets, *UIDisplayGroup::singleValueBaseOutlets());
                }
            }
            if (!(mask & 0x40))
                addTexts(*outlets, *UIDisplayGroup::singleValueClassOutlets());
            addTexts(*outlets, *singleValueKeysForPath(propertyPath));
        }
        if (!(mask & 0x10) || both)
            addTexts(*outlets, *UIDisplayGroup::multiValueClassOutlets());
        return outlets;
    }
    if (mask & UIConnection::relationshipMask) {
        // 0x10 is tested before 0x20, so a mask with both lists only the to-one relationships, and
        // a mask with neither lists all of them.
        if (entity)
            addNames(*outlets, (mask & 0x10) ? entity->toOneRelationships() : (mask & 0x20) ? entity->toManyRelationships() : entity->allRelationships());
        return outlets;
    }
    return nullptr;
}

Ref<Array> DisplayGroupCarrier::singleValueOutlets() const { return singleValueOutletsForPath(nullptr); }

Ref<Array> DisplayGroupCarrier::singleValueOutletsForPath(const String* path) const
{
    auto outlets = MutableArray::array();
    OVEntity* entity = this->entity();
    const bool emptyPath = !path || !path->length();
    // For a path the listing moves on to the entity at its far end. A path that names no
    // relationship leaves entity null and gives an empty array.
    if (entity && !emptyPath) {
        Ref<OVRelationship> relationship = entity->findRelationshipNamed(*path, true);
        entity = relationship ? relationship->destinationEntity() : nullptr;
    }
    if (!entity)
        return outlets;
    // The names carry the full path. For the path "customer", an attribute "name" becomes
    // "customer.name" and a to-one relationship "city" becomes "customer.city."; without a path
    // they are "name" and "city.". The trailing dot tells a relationship, which can be followed
    // further, from an attribute. To-many relationships are left out because they have no single
    // value.
    for (const Ref<OVAttribute>& attribute : entity->allAttributes())
        outlets->addObject(emptyPath ? attribute->name().get() : String::format("%@.%@", path, attribute->name().get()).get());
    for (const Ref<OVRelationship>& relationship : entity->allRelationships())
        if (!relationship->isToMany())
            outlets->addObject(emptyPath ? String::format("%@.", relationship->name().get()).get()
                                         : String::format("%@.%@.", path, relationship->name().get()).get());
    return outlets;
}

// Lists the next step of the description's own keys below the path. Unlike
// singleValueOutletsForPath, it answers names relative to the path: for the path "a", the key
// "a.b" gives "b".
Ref<Array> DisplayGroupCarrier::singleValueKeysForPath(const String* path) const
{
    auto keys = MutableArray::array();
    UIDisplayGroup* description = uidisplayGroup();
    if (!description)
        return keys;
    const bool emptyPath = !path || !path->length();
    const Ref<String> dot = "."_s;
    const Ref<String> prefix = emptyPath ? dot : path->stringByAppendingString(*dot);
    for (const Ref<Object>& entry : description->singleValueKeys()) {
        auto* key = as<String>(entry.get());
        if (!key)
            continue;
        const bool dotted = key->rangeOfString(*dot).location != NotFound;
        if (emptyPath && !dotted) {
            keys->addObject(key);
            continue;
        }
        if (!key->hasPrefix(*prefix))
            continue;
        Ref<String> rest = key->substringFromIndex(prefix->length());
        const Range next = rest->rangeOfString(*dot);
        // Only one step is kept, with its dot if more follows. For the key "a.b.c" and the path
        // "a", rest is "b.c", the dot is at 1, and the first 2 characters give "b."; for the path
        // "a.b", rest is "c" and is added whole.
        keys->addObject(next.location == NotFound ? rest.get() : rest->substringToIndex(next.location + 1).get());
    }
    return keys;
}

void DisplayGroupCarrier::powerupWithEditingContext(OVEditingContext* editingContext)
{
    UIDisplayGroup* description = uidisplayGroup();
    if (!description)
        return;
    // The outcome is read from displayGroup_, not from a return value, so the sort orderings are
    // set only if a group is there afterwards. They are null when the description has no usable
    // sort key.
    createDisplayGroupWithEditingContext(*description, editingContext, formContentView());
    if (displayGroup_)
        displayGroup_->setSortOrderings(sortOrderingsOfDescription(*description).get());
}

void DisplayGroupCarrier::powerdown()
{
    // The inherited power-down comes first, while the group is still there. Setting a null group
    // then only detaches the old one, since there is nothing new to observe.
    ComponentCarrier::powerdown();
    setDisplayGroup(nullptr);
}

void DisplayGroupCarrier::powerdownForDesignMode()
{
    ComponentCarrier::powerdownForDesignMode();
    setDisplayGroup(nullptr);
}

void DisplayGroupCarrier::updateForDesign()
{
    icon_.install(*this, image(), true, this);
    UIDisplayGroup* description = uidisplayGroup();
    String* title = description ? description->title() : nullptr;
    icon_.showFittedTitle(*this, title ? *title : *"Untitled"_s);
}

void DisplayGroupCarrier::controlTextDidEndEditing(Notification*)
{
    UIDisplayGroup* description = uidisplayGroup();
    Ref<String> title = icon_.endTitleEditing(description ? description->title() : nullptr);
    if (!description || !title)
        return;
    description->setTitle(title.get());
    NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, description);
}

void DisplayGroupCarrier::addedConnection(UIConnection* connection)
{
    UIDisplayGroup* description = uidisplayGroup();
    String* outlet = connection ? connection->outlet() : nullptr;
    if (!description || !outlet)
        return;
    // Only a group without a title, or still called "Untitled", is named after a connection. The
    // first outlet "customer.name" makes the title "name", and later connections then leave it
    // alone.
    if (description->title() && !description->title()->isEqualToASCII("Untitled"))
        return;
    Ref<Array> keys = outlet->componentsSeparatedByString(*"."_s);
    description->setTitle(as<String>(keys->lastObject()));
    updateForDesign();
}

Ref<Object> DisplayGroupCarrier::valueForConnection(UIConnection* connection)
{
    String* outlet = connection ? connection->outlet() : nullptr;
    return displayGroup_ && outlet ? valueForOutlet(*displayGroup_, *outlet) : nullptr;
}

Ref<Object> DisplayGroupCarrier::receiverForConnection(UIConnection* connection)
{
    String* outlet = connection ? connection->outlet() : nullptr;
    if (!displayGroup_ || !outlet || !isActionConnection(connection))
        return nullptr;
    // "@remove" is handled by the carrier itself, so that removeObjects can ask before it deletes.
    // Other outlets get their receiver from the group. selectorForConnection makes the same
    // distinction, and the two must agree, or a selector would go to the wrong object.
    if (isRemoveOutlet(outlet))
        return Ref<Object>(this);
    return Ref<Object>(receiverForOutlet(*displayGroup_, *outlet));
}

Ref<String> DisplayGroupCarrier::selectorForConnection(UIConnection* connection)
{
    String* outlet = connection ? connection->outlet() : nullptr;
    if (!outlet || !isActionConnection(connection))
        return nullptr;
    return isRemoveOutlet(outlet) ? "removeObjects"_s : selectorForOutlet(*outlet);
}

bool DisplayGroupCarrier::enabledForConnection(UIConnection* connection)
{
    String* outlet = connection ? connection->outlet() : nullptr;
    return displayGroup_ && outlet && enabledForOutlet(*displayGroup_, *outlet);
}

void DisplayGroupCarrier::takeValue(Object* value, const String& key)
{
    // The value is written to the group's selected object; without a group it is dropped.
    if (displayGroup_)
        displayGroup_->setSelectedObjectValue(value, key);
}

void DisplayGroupCarrier::removeObjects()
{
    // The strong reference lasts through the alert, so the deletion acts on the same group whose
    // count was shown, even if the carrier's group is replaced meanwhile.
    Ref<OVDisplayGroup> group = displayGroup_;
    if (!group)
        return;
    OVDataSource* dataSource = group->dataSource();
    OVEntity* entity = dataSource ? dataSource->entity() : nullptr;
    Ref<String> format = Quarivo::text("DeleteAcknowledge");
    // The arguments are the number of selected objects, then the entity's name, so the
    // "DeleteAcknowledge" text has to use them in that order and with matching types.
    Ref<String> message = String::withFormat(format->utf8(),
        {FormatArgument(static_cast<unsigned long long>(group->numberOfSelectedObjects())), FormatArgument(entity ? entity->name().get() : nullptr)});
    const long answer = runAlertPanel(ProcessInfo::processInfo().processName().get(), message.get(), Quarivo::text("No").get(),
        Quarivo::text("Yes").get(), nullptr);
    // "Yes" is the second, alternate button, so any other answer leaves the selection untouched.
    if (answer == AlertAlternateReturn)
        group->deleteSelection();
}

AnchorDisplayGroupCarrier::AnchorDisplayGroupCarrier() = default;

AnchorDisplayGroupCarrier::~AnchorDisplayGroupCarrier() = default;

Image* AnchorDisplayGroupCarrier::anchorDisplayGroupImage()
{
    static const Ref<Image> image = Quarivo::tiffImageNamed("AnchorDisplayGroup");
    return image.get();
}

void AnchorDisplayGroupCarrier::powerupWithEditingContext(OVEditingContext*)
{
    // The shared group is found in steps: the anchor connection in the parent form, which also
    // supplies the parent view, then the carrier of that connection's target, then that carrier's
    // group. If a step finds nothing, the method returns and no group is set. The editing context
    // passed in is not used, because the shared group comes with its own data source.
    Ref<FBFormContentView> view(formContentView());
    FBFormContentView* parentView = nullptr;
    UIConnection* connection = view ? FBFormContent::parentAnchorConnection(*view, &parentView) : nullptr;
    auto* target = connection && parentView ? dynamic_cast<DisplayGroupCarrierProtocol*>(parentView->controlCarrierForControl(connection->target())) : nullptr;
    Ref<OVDisplayGroup> shared = target ? target->displayGroup() : nullptr;
    UIDisplayGroup* description = uidisplayGroup();
    if (!shared || !description)
        return;
    // Sharing clears builtGroup_, so a later power-down only stops this carrier observing the
    // group and leaves its other registrations to the parent form.
    shareDisplayGroup(shared.get());
    // The four settings can only be switched on here, never off, since the parent form uses the
    // same group. If the group has false and the description true, the result is true; if the
    // group already has true, a false in the description is ignored.
    if (!shared->fetchOnLoad())
        shared->setFetchOnLoad(description->fetchOnLoad());
    if (!shared->observeObjects())
        shared->setObserveObjects(description->observeObjects());
    if (!shared->autoSelect())
        shared->setAutoSelect(description->autoSelect());
    if (!shared->delayed())
        shared->setDelayed(description->delayed());
}
