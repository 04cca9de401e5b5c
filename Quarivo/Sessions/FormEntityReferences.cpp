/*
 * Works out which entities a form depends on by two nested recursions. The outer one walks the
 * form, its tab pages and its sub-forms; for each display group whose entity the model knows, it
 * starts the inner one, which walks the model from that entity. Both append to one shared array of
 * names, where repeats are allowed, and the public entry point removes them at the end.
 */
#include "Quarivo/Sessions/FormEntityReferences.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Controllers/UISubForm.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Platform/Core/Collections/Array.h"

#include <set>
#include <vector>

namespace {

// Marking the entity before recursing is what ends cycles: if A has a mandatory relationship to B
// and B one to A, the walk goes A, B, then returns at the second A.
void addNamesOfEntityVisitedOnce(const OVEntity& entity, MutableArray& names, std::set<const OVEntity*>& visited)
{
    if (!visited.insert(&entity).second)
        return;
    // Ancestors give only their names; their other sub-entities and relationships are not
    // followed. Names repeat here: for Base, Person, Employee in descending order, starting at
    // Person adds Person, Base, then Employee, Person, Base.
    for (const OVEntity* ancestor = &entity; ancestor; ancestor = ancestor->parentEntity())
        names.addObject(ancestor->name().get());
    for (const auto& subEntity : entity.subEntities())
        addNamesOfEntityVisitedOnce(*subEntity, names, visited);
    for (const auto& relationship : entity.allMandatoryToOneClassRelationshipsToEntitiesWithoutSubEntities()) {
        if (const OVEntity* destination = relationship->destinationEntity())
            addNamesOfEntityVisitedOnce(*destination, names, visited);
    }
}

void addNamesReferencedByForm(const UIForm& form, UIFormSource& source, OVModel* model, MutableArray& names)
{
    std::vector<UIDisplayGroup*> groups = form.displayGroups();
    if (form.anchorDisplayGroup())
        groups.push_back(form.anchorDisplayGroup());
    for (const UIDisplayGroup* group : groups) {
        const String* entityName = group->entityName();
        auto entity = model && entityName ? model->entityNamed(*entityName) : nullptr;
        // A group without an entity name ends here too, and without a model every group does.
        if (!entity) {
            SRLog("The form %@ shows the entity %@, which the model lacks", form.identifier(), entityName);
            continue;
        }
        addReferencedEntityNamesToArray(*entity, names);
    }
    for (const UIElement* element : form.elements()) {
        auto* tabView = dynamic_cast<const UITabViewElement*>(element);
        // For an element that is not a tab view the condition fails at once, so the loop body
        // never sees a null tabView.
        for (size_t page = 0; tabView && page < tabView->numberOfPages(); ++page) {
            if (const UIForm* pageForm = tabView->uiformForPageAtIndex(page))
                addNamesReferencedByForm(*pageForm, source, model, names);
        }
    }
    for (const UISubForm* subForm : form.subForms()) {
        // The reference has to live through the recursive call, because nested is a plain pointer
        // into it.
        Ref<UIForm> stored = subForm->formIdentifier() ? source.formForIdentifier(*subForm->formIdentifier()) : nullptr;
        if (const UIForm* nested = stored ? stored.get() : subForm->form())
            addNamesReferencedByForm(*nested, source, model, names);
    }
}

} // namespace

void addReferencedEntityNamesToArray(const OVEntity& entity, MutableArray& names)
{
    // The set lasts for one call, so two display groups of the same entity add its names twice.
    std::set<const OVEntity*> visited;
    addNamesOfEntityVisitedOnce(entity, names, visited);
}

Ref<Array> referencedEntityNamesWithFormSource(const UIForm& form, UIFormSource& source)
{
    auto names = MutableArray::array();
    addNamesReferencedByForm(form, source, source.fbmodel(), *names);
    auto unique = MutableArray::array();
    for (const auto& name : *names) {
        if (!unique->containsObject(name.get()))
            unique->addObject(name.get());
    }
    return unique;
}
