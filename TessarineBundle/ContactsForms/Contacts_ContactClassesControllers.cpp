/*
 * Two form controllers work on what is selected in their display groups: one links the selected
 * contact classes to the selected profit centre, the other deletes the selected classes. Both hold
 * their groups weakly and look them up at each click, so a click without a connected group does
 * nothing.
 */
#include "TessarineBundle/ContactsForms/Contacts_ContactClassesControllers.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

DEFINE_CLASS(Contacts_ContactClassesController, NativeSuperController,
    c.method("assign:", &Contacts_ContactClassesController::assign);
    c.keySetter("setProfitCenterDisplayGroup:", &Contacts_ContactClassesController::setProfitCenterDisplayGroup);
    c.keySetter("setContactClassesDisplayGroup:", &Contacts_ContactClassesController::setContactClassesDisplayGroup););

DEFINE_CLASS(Contacts_ContactContactClassesController, NativeSuperController,
    c.method("remove:", &Contacts_ContactContactClassesController::remove);
    c.keySetter("setContactClassesDisplayGroup:", &Contacts_ContactContactClassesController::setContactClassesDisplayGroup););

void Contacts_ContactClassesController::assign(Object*)
{
    OVDisplayGroup* centres = profitCenterDisplayGroup_.get();
    OVDisplayGroup* classes = contactClassesDisplayGroup_.get();
    auto* centre = centres ? as<OVObject>(centres->selectedObject()) : nullptr;
    // The tests run left to right, so the business is read only from a centre that exists.
    if (!centre || !classes || !contactsModelValue(*centre, "backTo_Business_profitCenters"))
        return;
    // The link is written from the class's side: three selected classes take the same centre in
    // three writes. Nothing is saved here.
    Ref<Array> selected = classes->selectedObjects();
    for (const auto& each : selected->elements())
        if (auto* contactClass = as<OVObject>(each.get()))
            contactClass->takeValueForKey(centre, *"backTo_ProfitCenter_contactClasses"_s);
}

void Contacts_ContactContactClassesController::remove(Object*)
{
    // This is the forced deletion; the Remarks page instead asks deleteAccessGranted first and
    // then calls the plain deleteSelection.
    if (OVDisplayGroup* classes = contactClassesDisplayGroup_.get())
        classes->deleteSelectionForce(true);
}
