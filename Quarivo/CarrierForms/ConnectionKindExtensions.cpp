// What each connection kind means on a carrier form: which carriers may own a connection of the
// kind and be its target for an aspect (categories answering "isValidOwner:" and
// "isValidTarget:forAspect:" for the designer), and the association the kind makes at power-up.

#include "Quarivo/CarrierForms/UIAssociation.h"

#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/Controllers/UIFilesOwner.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIListElements.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"
#include "Quarivo/CarrierForms/ControllerCarrier.h"
#include "Quarivo/CarrierForms/DisplayGroupCarrier.h"
#include "Quarivo/CarrierForms/EditingContextCarrier.h"
#include "Quarivo/CarrierForms/ElementCarrierClasses.h"
#include "Quarivo/CarrierForms/SubFormCarrier.h"
#include "Quarivo/CarrierForms/UIDisplayGroupCarrierExtension.h"

namespace {

// The protocols are plain C++ bases unrelated to Object, so only a dynamic_cast can find them
// across the carrier's other bases. A null carrier fails the test. The connection is unused but
// belongs to the signature of isValidOwner:.
template <class Protocol>
bool adopts(UIConnection&, Object* carrier)
{
    return dynamic_cast<Protocol*>(carrier) != nullptr;
}

// The same test with the signature of isValidTarget:forAspect:, for kinds whose target rule is the
// same for every aspect.
template <class Protocol>
bool targetAdopts(UIConnection&, Object* carrier, String*)
{
    return dynamic_cast<Protocol*>(carrier) != nullptr;
}

// Tests the class rather than a protocol, so any carrier on the form passes and any other object
// fails.
bool isAnyCarrier(UIConnection&, Object* carrier, String*) { return as<ControlCarrier>(carrier) != nullptr; }

// Asks for the carrier class itself; adopting DisplayGroupCarrierProtocol alone is not enough.
bool isDisplayGroupCarrier(UIConnection&, Object* carrier, String*) { return as<DisplayGroupCarrier>(carrier) != nullptr; }

// The action itself wants a receiver and a selector; the arguments want values.
bool isValidActionTarget(UIConnection& connection, Object* carrier, String* aspect)
{
    // Asked with no connections, the kind names just the aspects it has before any argument is
    // connected. An aspect outside that list, or a null one, is treated as an argument and needs a
    // carrier that supplies values.
    Ref<Array> fixedAspects = connection.aspectsForConnections({});
    if (aspect && fixedAspects->containsObject(aspect))
        return dynamic_cast<UIActionConnectionTargetProtocol*>(carrier) != nullptr;
    return dynamic_cast<UIValueConnectionTargetProtocol*>(carrier) != nullptr;
}

bool isValidTableTarget(UIConnection&, Object* carrier, String* aspect)
{
    // The group that supplies the rows must adopt the table protocol; for every other aspect, and
    // for none, any carrier will do.
    if (aspect && aspect->isEqualToASCII("displayGroup"))
        return dynamic_cast<UITableViewConnectionTargetProtocol*>(carrier) != nullptr;
    return as<ControlCarrier>(carrier) != nullptr;
}

// A master whose own masters return to the detail would close a cycle of details.
bool isValidMasterTarget(UIConnection& connection, Object* carrier, String*)
{
    // A carrier of another class leaves both target and master null and is refused below, as is a
    // display group carrier that holds no group.
    auto* target = as<DisplayGroupCarrier>(carrier);
    UIDisplayGroup* master = target ? target->uidisplayGroup() : nullptr;
    if (!dynamic_cast<UIMasterDetailConnectionTargetProtocol*>(carrier) || !master)
        return false;
    // Say group D owns the connection and M is the proposed master. If M is already a detail of D,
    // following M's masters leads back to D and the target is refused; if M has no master, it is
    // accepted.
    return !masterChainReturns(*master, as<UIDisplayGroup>(connection.owner()));
}

// Gives each association class a function of the one type AssociationMaker, so that all of them
// fit in the table at the end.
template <class Association>
Ref<Object> makeAssociation(const UIConnection::Connections& connections, FBFormContent* content)
{
    return UIAssociation::create<Association>(connections, content);
}

// The initializer is chosen at compile time: the branch not taken is discarded, so a carrier class
// needs only the one that matches its part.
template <class Carrier, class Part>
Ref<Carrier> madeCarrier(Part& part)
{
    auto carrier = make<Carrier>();
    if constexpr (std::is_base_of_v<DisplayGroupCarrier, Carrier>)
        carrier->initWithDisplayGroup(part);
    else
        carrier->initWithController(part);
    return carrier;
}

// A plain function is needed around the template: CarrierMakers stores pointers to functions
// answering Ref<ComponentCarrier>, and a pointer to one answering a Ref of the subclass does not
// convert.
Ref<ComponentCarrier> makeDisplayGroupCarrier(UIDisplayGroup& displayGroup) { return madeCarrier<DisplayGroupCarrier>(displayGroup); }

Ref<ComponentCarrier> makeAnchorDisplayGroupCarrier(UIDisplayGroup& displayGroup) { return madeCarrier<AnchorDisplayGroupCarrier>(displayGroup); }

Ref<ComponentCarrier> makeControllerCarrier(UIController& controller)
{
    // A files owner arrives as a UIController too, so it has to be picked out before the general
    // case, or it would get the ordinary controller carrier.
    if (as<UIFilesOwner>(&controller))
        return madeCarrier<FilesOwnerCarrier>(controller);
    return madeCarrier<ControllerCarrier>(controller);
}

Ref<ControlCarrier> makeEditingContextCarrier() { return make<EditingContextCarrier>(); }

} // namespace

// Attaches the two tests to a connection class under the selectors the designer asks by. An owner
// test takes the connection and the carrier, a target test also the aspect. A test that is a
// template must have a single argument here, because the preprocessor would split it at a comma
// between angle brackets.
#define CONNECTION_KIND_EXTENSION(Kind, Category, OwnerTest, TargetTest)                            \
    DEFINE_CATEGORY(Kind, Category, c.method("isValidOwner:", &OwnerTest); c.method("isValidTarget:forAspect:", &TargetTest);)

// The target test depends on the aspect: the action needs an action target, its arguments need
// value targets.
CONNECTION_KIND_EXTENSION(UIActionConnection, UIActionConnectionExtension, adopts<UIActionConnectionOwnerProtocol>, isValidActionTarget);
CONNECTION_KIND_EXTENSION(UIValueConnection, UIValueConnectionExtension, adopts<UIValueConnectionOwnerProtocol>,
    targetAdopts<UIValueConnectionTargetProtocol>);
CONNECTION_KIND_EXTENSION(UIEnabledConnection, UIEnabledConnectionExtension, adopts<UIEnabledConnectionOwnerProtocol>,
    targetAdopts<UIEnabledConnectionTargetProtocol>);
CONNECTION_KIND_EXTENSION(UITableViewConnection, UITableViewConnectionExtension, adopts<UITableViewConnectionOwnerProtocol>, isValidTableTarget);
CONNECTION_KIND_EXTENSION(UIOutlineViewConnection, UIOutlineViewConnectionExtension, adopts<UIOutlineViewConnectionOwnerProtocol>,
    targetAdopts<UIOutlineViewConnectionTargetProtocol>);
CONNECTION_KIND_EXTENSION(UIDragHandlerConnection, UIDragHandlerConnectionExtension, adopts<UIDragHandlerConnectionOwnerProtocol>,
    targetAdopts<UIDragHandlerConnectionTargetProtocol>);
// Here the target has to be a display group's carrier, while the owner is still recognised by the
// protocol of its kind.
CONNECTION_KIND_EXTENSION(UIContainerViewConnection, UIContainerViewConnectionExtension, adopts<UIContainerViewConnectionOwnerProtocol>,
    isDisplayGroupCarrier);
// The one kind whose target test also looks at the connection's owner, to keep master and detail
// groups free of cycles.
CONNECTION_KIND_EXTENSION(UIMasterDetailConnection, UIMasterDetailConnectionExtension, adopts<UIMasterDetailConnectionOwnerProtocol>,
    isValidMasterTarget);
CONNECTION_KIND_EXTENSION(UIPopUpConnection, UIPopUpConnectionExtension, adopts<UIPopUpConnectionOwnerProtocol>, isDisplayGroupCarrier);
CONNECTION_KIND_EXTENSION(UISwitchConnection, UISwitchConnectionExtension, adopts<UISwitchConnectionOwnerProtocol>, isDisplayGroupCarrier);
CONNECTION_KIND_EXTENSION(UIRadioConnection, UIRadioConnectionExtension, adopts<UIRadioConnectionOwnerProtocol>, isDisplayGroupCarrier);
CONNECTION_KIND_EXTENSION(UITextViewConnection, UITextViewConnectionExtension, adopts<UITextViewConnectionOwnerProtocol>, isDisplayGroupCarrier);
CONNECTION_KIND_EXTENSION(UIImageConnection, UIImageConnectionExtension, adopts<UIImageConnectionOwnerProtocol>, isDisplayGroupCarrier);
// An outlet may point at any carrier, so only the owner is restricted by a protocol.
CONNECTION_KIND_EXTENSION(UIOutletConnection, UIOutletConnectionExtension, adopts<UIOutletConnectionOwnerProtocol>, isAnyCarrier);
CONNECTION_KIND_EXTENSION(UIPickTextConnection, UIPickTextConnectionExtension, adopts<UIPickTextConnectionOwnerProtocol>, isDisplayGroupCarrier);
CONNECTION_KIND_EXTENSION(UISubFormConnection, UISubFormConnectionExtension, adopts<UISubFormConnectionOwnerProtocol>, isDisplayGroupCarrier);
CONNECTION_KIND_EXTENSION(UITabViewConnection, UITabViewConnectionExtension, adopts<UITabViewConnectionOwnerProtocol>,
    targetAdopts<UITabViewConnectionTargetProtocol>);
CONNECTION_KIND_EXTENSION(UIComboConnection, UIComboConnectionExtension, adopts<UIComboConnectionOwnerProtocol>, isDisplayGroupCarrier);
CONNECTION_KIND_EXTENSION(UIUploadConnection, UIUploadConnectionExtension, adopts<UIUploadConnectionOwnerProtocol>,
    targetAdopts<UIUploadConnectionTargetProtocol>);

#undef CONNECTION_KIND_EXTENSION

// Has to run before a form makes carriers or powers up, because both look up what is registered
// here. Running it again just puts the same entries in place.
void registerCarrierFormClasses()
{
    CarrierMakers makers;
    makers.displayGroupCarrier = makeDisplayGroupCarrier;
    makers.anchorDisplayGroupCarrier = makeAnchorDisplayGroupCarrier;
    makers.controllerCarrier = makeControllerCarrier;
    makers.subFormCarrier = makeSubFormCarrier;
    makers.editingContextCarrier = makeEditingContextCarrier;
    // The registry copies the set, so the local one may go out of scope. All fields are filled
    // first because the call replaces every maker at once.
    setCarrierMakers(makers);
    registerElementCarrierClasses();

    // Holds one row for each kind given a category above. Makers are found by exact class, so a
    // new kind needs a row here as well as its category: with the category alone it could be
    // connected in the designer but would make no association at power-up. The pairs refer to the
    // class objects instead of copying them, which matters because the registry uses their
    // addresses as keys.
    const std::pair<const Class&, AssociationMaker> associations[] = {
        {UIActionConnection::staticClass(), makeAssociation<UIActionAssociation>},
        {UIValueConnection::staticClass(), makeAssociation<UIValueAssociation>},
        {UIEnabledConnection::staticClass(), makeAssociation<UIEnabledAssociation>},
        {UITableViewConnection::staticClass(), makeAssociation<UITableViewAssociation>},
        {UIOutlineViewConnection::staticClass(), makeAssociation<UIOutlineViewAssociation>},
        {UIDragHandlerConnection::staticClass(), makeAssociation<UIDragHandlerAssociation>},
        {UIContainerViewConnection::staticClass(), makeAssociation<UIContainerViewAssociation>},
        {UIMasterDetailConnection::staticClass(), makeAssociation<UIMasterDetailAssociation>},
        {UIPopUpConnection::staticClass(), makeAssociation<UIPopUpAssociation>},
        {UISwitchConnection::staticClass(), makeAssociation<UISwitchAssociation>},
        {UIRadioConnection::staticClass(), makeAssociation<UIRadioAssociation>},
        {UITextViewConnection::staticClass(), makeAssociation<UITextViewAssociation>},
        {UIImageConnection::staticClass(), makeAssociation<UIImageAssociation>},
        {UIOutletConnection::staticClass(), makeAssociation<UIOutletAssociation>},
        {UIPickTextConnection::staticClass(), makeAssociation<UIPickTextAssociation>},
        {UISubFormConnection::staticClass(), makeAssociation<UISubFormAssociation>},
        {UITabViewConnection::staticClass(), makeAssociation<UITabViewAssociation>},
        {UIComboConnection::staticClass(), makeAssociation<UIComboAssociation>},
        {UIUploadConnection::staticClass(), makeAssociation<UIUploadAssociation>},
    };
    // The makers registered before are not kept, so these rows replace any earlier ones for the
    // same kinds.
    for (const auto& [kind, maker] : associations)
        registerAssociationMaker(kind, maker);
}
