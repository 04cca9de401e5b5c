/*
 * Works on two weakly held display groups, one of roles and one of person records. fetch turns the
 * selected roles into a restriction on the second group's data source and reloads it; apply writes
 * a single selected role into the selected records of that same group. The two actions share no
 * state but these groups and their selections, and both beep and change nothing when a group or a
 * role selection is missing.
 */
#include "TessarineBundle/ContactsForms/Contacts_CompanyContactRolesController.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"

DEFINE_CLASS(Contacts_CompanyContactRolesController, NativeSuperController,
    c.method("fetch:", &Contacts_CompanyContactRolesController::fetch);
    c.method("apply:", &Contacts_CompanyContactRolesController::apply);
    c.keySetter("setRoleDisplayGroup:", &Contacts_CompanyContactRolesController::setRoleDisplayGroup);
    c.keySetter("setIntermediateDisplayGroup:", &Contacts_CompanyContactRolesController::setIntermediateDisplayGroup););

namespace {

// Observers of a display group hear of a change of its objects with this mask.
constexpr uint32_t objectsChangedMask = 2;

} // namespace

void Contacts_CompanyContactRolesController::fetch(Object*)
{
    OVDisplayGroup* roles = roleDisplayGroup_.get();
    OVDisplayGroup* people = intermediateDisplayGroup_.get();
    Ref<Array> chosen = roles ? roles->selectedObjects() : nullptr;
    if (!chosen || chosen->count() == 0 || !people || !people->dataSource()) {
        Application::beep();
        return;
    }
    auto keys = MutableArray::array();
    for (const auto& role : chosen->elements())
        keys->addObject(role->valueForKey(*"txobjectId"_s).get());
    // The restriction must be set before the fetch that uses it. Selected roles with the ids 3 and
    // 7 give the keys 3 and 7, and a record matches when its roleId is either of them.
    people->dataSource()->setAuxiliaryQualifier(OVInQualifier::qualifierWithKey(*"roleId"_s, keys).get());
    people->fetch();
}

void Contacts_CompanyContactRolesController::apply(Object*)
{
    OVDisplayGroup* roles = roleDisplayGroup_.get();
    OVDisplayGroup* people = intermediateDisplayGroup_.get();
    Object* role = roles ? nilForNull(roles->selectedObject()) : nullptr;
    if (!role || !people) {
        Application::beep();
        return;
    }
    // One pair of notices encloses the whole loop, so the writes must stay between them and both
    // must carry the same mask.
    OVObserverCenter::notifyObserversObjectWillChange(people, objectsChangedMask);
    Ref<Array> chosen = people->selectedObjects();
    for (const auto& person : chosen->elements())
        static_cast<OVObject*>(person.get())->takeValueForKey(role, *"role"_s);
    OVObserverCenter::notifyObserversObjectDidChange(people, objectsChangedMask);
}
