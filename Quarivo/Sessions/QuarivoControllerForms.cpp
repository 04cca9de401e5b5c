// The form store's forms: read as descriptions, written back by identifier, listed per user.

#include "Quarivo/Sessions/QuarivoController.h"

#include "Appterra/Meta/FBMetaRows.h"
#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/Sessions/QuarivoStoreRows.h"

namespace {

// Flags are stored as 1 or nothing (see storedFlag), so a test for null is enough to tell the
// kinds apart. AllForms and unknown numbers fall to the default, where nil means no restriction.
Ref<OVQualifier> formSelectionQualifier(int32_t formSelection)
{
    switch (formSelection) {
    case QuarivoController::NonWebForms:
        return OVKeyIsNullQualifier::qualifierWithKey(*"isWebForm"_s);
    case QuarivoController::WebForms:
        return OVKeyIsNotNullQualifier::qualifierWithKey(*"isWebForm"_s);
    case QuarivoController::ResizableForms:
        return OVKeyIsNotNullQualifier::qualifierWithKey(*"isResizable"_s);
    default:
        return nullptr;
    }
}

// Group decides first and name only within a group: group A with name Z comes before group B with
// name A.
Ref<Array> sortedByGroupAndName(const Array& rows)
{
    auto orderings = Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"group"_s, true), SRSortOrdering::sortOrderingWithKey(*"name"_s, true)});
    return sortedArrayUsingSortOrderings(rows, orderings.get());
}

// Nil keys ask for the complete value dictionary of each row, otherwise just the named keys are
// copied. The order of the rows is kept.
Ref<Array> valueDictionariesOfRows(const Array& rows, const Array* keys)
{
    auto dictionaries = MutableArray::array();
    for (const auto& row : rows) {
        auto* object = static_cast<OVObject*>(row.get());
        dictionaries->addObject(keys ? object->keyValueDicForKeys(*keys).get() : object->keyValueDic().get());
    }
    return dictionaries;
}

} // namespace

Ref<Array> QuarivoController::uiforms() { return uiformsFromSchema(*"ROOT"_s); }

Ref<Array> QuarivoController::uiformsFromSchema(const String& schema)
{
    auto forms = MutableArray::array();
    auto modelRow = modelRowNamed(schema);
    auto rows = modelRow ? as<Array>(modelRow->valueForKey(*"forms"_s)) : nullptr;
    for (const auto& element : rows ? rows->elements() : Array::Elements {}) {
        auto& row = *static_cast<OVObject*>(element.get());
        // A missing or unreadable description gives nil here, and an empty form takes its place,
        // so the result has one form for each row.
        auto form = formOfDescription(propertyListForPropertyListData(rowValue(row, "propertyList").get()).get());
        if (!form)
            form = make<UIForm>();
        // The row's own columns are set after the description is read and so override what the
        // archive says about name, id and web flag. A missing isWebForm counts as false.
        form->setName(as<String>(rowValue(row, "name")).get());
        form->setFormId(as<Number>(rowValue(row, "formId")).get());
        auto webForm = as<Number>(rowValue(row, "isWebForm"));
        form->setIsWebForm(webForm && webForm->intValue() > 0);
        forms->addObject(form.get());
    }
    endRead();
    return forms;
}

void QuarivoController::setUIForms(const Array& forms) { setUIFormsToSchema(forms, *"ROOT"_s, false); }

// Follows the same match, create and detach steps as the boxes, then brings the given form objects
// up to date with the store.
void QuarivoController::setUIFormsToSchema(const Array& forms, const String& schema, bool forceWrite)
{
    // Pairs each newly made row with its form, because the form id is read back from the row only
    // after the change is done.
    std::vector<std::pair<Ref<OVObject>, Ref<UIForm>>> made;
    changeStore([&] {
        auto modelRow = modelRowForWriting(schema);
        auto unmatched = unmatchedRows(*modelRow, "forms");
        for (const auto& element : forms) {
            auto* form = as<UIForm>(element.get());
            auto row = takeRowWithIdentifier(*unmatched, form->identifier());
            if (!row) {
                row = newRowOfModelRow(*modelRow, "forms", "_Form_");
                made.emplace_back(row, form);
            }
            row->takeValueForKey(form->name(), *"name"_s);
            row->takeValueForKey(form->group(), *"group"_s);
            row->takeValueForKey(form->identifier(), *"identifier"_s);
            // A false flag is written as nil, which clears a value the row held before; the null
            // tests of formSelectionQualifier depend on that.
            row->takeValueForKey(storedFlag(form->isWebForm()).get(), *"isWebForm"_s);
            row->takeValueForKey(storedFlag(form->isResizable()).get(), *"isResizable"_s);
            if (forceWrite || form->isFormEdited())
                row->takeValueForKey(archivedDescription(form->propertyList().get()).get(), *"propertyList"_s);
        }
        detachRows(*modelRow, "forms", *unmatched);
    });
    // The privilege caches find form rows by identifier, so they would miss rows just made or
    // given another identifier.
    dropPrivilegeRowCaches();
    for (const auto& [row, form] : made)
        form->setFormId(as<Number>(rowValue(*row, "formId")).get());
    // Runs last: if an exception leaves changeStore, the forms stay marked as edited and the next
    // write archives them again.
    for (const auto& element : forms)
        static_cast<UIForm*>(element.get())->setFormEdited(false);
}

// Here the key is the identifier inside the description, not the row's column as in boxDic.
// Entries that are no dictionary or have no identifier are left out.
Ref<Dictionary> QuarivoController::formsDic()
{
    auto descriptions = MutableDictionary::dictionary();
    auto modelRow = modelRowNamed(*"ROOT"_s);
    auto rows = modelRow ? as<Array>(modelRow->valueForKey(*"forms"_s)) : nullptr;
    for (const auto& element : rows ? rows->elements() : Array::Elements {}) {
        auto description = propertyListForPropertyListData(rowValue(*static_cast<OVObject*>(element.get()), "propertyList").get());
        if (auto identifier = descriptionText(description.get(), "identifier"))
            descriptions->setObjectForKey(description.get(), *identifier);
    }
    endRead();
    return descriptions;
}

// Replaces the ROOT forms by the given descriptions. Unlike setUIFormsToSchema it writes nothing
// when the model row is missing, and it archives every description, as there is no edited flag to
// go by.
void QuarivoController::setFormsDic(const Dictionary& formsDic)
{
    auto modelRow = modelRowNamed(*"ROOT"_s);
    if (!modelRow) {
        endRead();
        return;
    }
    changeStore([&] {
        auto unmatched = unmatchedRows(*modelRow, "forms");
        for (const auto& [key, description] : formsDic) {
            // The dictionary's own key is ignored; the identifier inside the description decides
            // the match. Without one, no row is taken and a new row is made.
            auto identifier = descriptionText(description.get(), "identifier");
            auto row = takeRowWithIdentifier(*unmatched, identifier.get());
            if (!row)
                row = newRowOfModelRow(*modelRow, "forms", "_Form_");
            row->takeValueForKey(descriptionText(description.get(), "name").get(), *"name"_s);
            row->takeValueForKey(descriptionText(description.get(), "group").get(), *"group"_s);
            row->takeValueForKey(identifier.get(), *"identifier"_s);
            auto* dictionary = as<Dictionary>(description.get());
            row->takeValueForKey(storedFlag(dictionary && integerForKey(*dictionary, *"isWebForm"_s) != 0).get(), *"isWebForm"_s);
            row->takeValueForKey(storedFlag(true).get(), *"isResizable"_s);
            row->takeValueForKey(archivedDescription(description.get()).get(), *"propertyList"_s);
        }
        detachRows(*modelRow, "forms", *unmatched);
    });
    dropPrivilegeRowCaches();
}

// Lists the form rows by entity, whatever model row they belong to, with all their values.
Ref<Array> QuarivoController::formDics()
{
    auto rows = metaRows(*editingContext(), "_Form_", nullptr);
    auto dictionaries = valueDictionariesOfRows(*sortedByGroupAndName(*rows), nullptr);
    endRead();
    return dictionaries;
}

Ref<Array> QuarivoController::formDicsForUser(const String& user, int32_t formSelection)
{
    // In a root or system session every form is listed, whichever user is asked about; the
    // selection still applies.
    return formDicsOfUser(user, formSelection, isRootSession() || isSystemSession());
}

// Leaves the session out of account, so a root session also sees just the user's own forms, unless
// isAllFormsUser holds for that user.
Ref<Array> QuarivoController::formDicsAssignedToUser(const String& user) { return formDicsOfUser(user, AllForms, false); }

Ref<Array> QuarivoController::formDicsOfUser(const String& user, int32_t formSelection, bool everyForm)
{
    auto selection = formSelectionQualifier(formSelection);
    Ref<Array> rows;
    // There are three outcomes: all form rows, the rows assigned to the user, or nil for an
    // unknown user, which ends as an empty list. The selection limits the first two.
    if (everyForm || isAllFormsUser(user)) {
        rows = metaRows(*editingContext(), "_Form_", selection);
    } else if (auto userRow = firstMetaRow(*editingContext(), "_User_", keyEquals("username", user.uppercaseString()))) {
        rows = userRow->valuesForDetailKey(*"forms"_s, selection.get());
    }
    auto keys = Array::withObjects({"name"_s, "group"_s, "identifier"_s, "isWebForm"_s});
    auto dictionaries = valueDictionariesOfRows(rows ? *sortedByGroupAndName(*rows) : *Array::array(), keys.get());
    endRead();
    return dictionaries;
}

Ref<UIForm> QuarivoController::formForIdentifier(const String& identifier)
{
    // The description is unarchived before endRead, and the form is then built from it alone. The
    // row's name and form id are not laid over it as in uiformsFromSchema. No row or an unreadable
    // description gives nil.
    auto row = lastRowWithIdentifier("_Form_", identifier);
    auto description = row ? propertyListForPropertyListData(rowValue(*row, "propertyList").get()) : nullptr;
    endRead();
    return formOfDescription(description.get());
}
