// The form store's creation, its user lists and its object model.

#include "Quarivo/Sessions/QuarivoController.h"

#include "Appterra/Meta/FBMetaRows.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Desivo/Access/UIAuthenticator.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Objekto/Converter/OBModelConverter.h"
#include "Objekto/Converter/OVDatabaseChannelObjektoExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <algorithm>
#include <string>
#include <vector>

DEFINE_CLASS(QuarivoController, FBMetaController, );

namespace {

// One list serves every controller in the process. Its entries must be upper-case, since
// isAllFormsUser upper-cases only the name it is given.
std::vector<std::string>& allFormsUserNames()
{
    static std::vector<std::string> names {"_SYSTEM", "ROOT"};
    return names;
}

} // namespace

QuarivoController::QuarivoController() = default;
QuarivoController::~QuarivoController() = default;

bool QuarivoController::privilegesAreNeverSetForUser(const String& username)
{
    // Unlike isAllFormsUser, this compares the name as it stands, so "_system" does not match.
    return username.isEqualToASCII("_SYSTEM") || username.isEqualToASCII("_PUBLIC") || username.isEqualToASCII("META");
}

bool QuarivoController::isAllFormsUser(const String& username)
{
    const auto& names = allFormsUserNames();
    return std::find(names.begin(), names.end(), username.uppercaseString()->utf8()) != names.end();
}

void QuarivoController::addAllFormsUser(const String& username)
{
    // Adding "Admin" stores "ADMIN"; adding "admin" afterwards finds it and changes nothing.
    if (!isAllFormsUser(username))
        allFormsUserNames().push_back(username.uppercaseString()->utf8());
}

bool QuarivoController::initWithConnectionDic(const Dictionary& connectionDictionary, const String* username, const String* password,
    const String* databasePassword)
{
    projectResourcesBundle(Quarivo::projectKey());
    if (!FBMetaController::initWithConnectionDic(connectionDictionary, username, password, databasePassword, *"rAzuza"_s,
            allowSchemaModification()))
        return false;
    // The entries stay nil for ROOT, in any letter case, and that is what the authenticator
    // receives for it. A missing username takes the fetching branch with a nil key.
    Ref<Array> boxEntries;
    if (!username || !username->uppercaseString()->isEqualToASCII("ROOT"))
        boxEntries = metaRows(*editingContext(), "_User_Box_", keyEquals("user.username", username ? username->copy() : nullptr));
    UIAuthenticator::sharedAuthenticator().setUserBoxEntries(boxEntries.get());
    endRead();
    return true;
}

// Saving happens inside the try block, so a failed save is rolled back like a failed change. The
// bare throw passes the original exception on to the caller.
void QuarivoController::changeStore(FunctionRef<void()> changes)
{
    try {
        changes();
        editingContext()->saveChanges();
    } catch (const Exception&) {
        editingContext()->rollback();
        throw;
    }
}

void QuarivoController::changeAssignment(const char* entityName, const char* relationship, const String& identifier, const String& user, bool add)
{
    changeStore([&] {
        auto userRow = lastMetaRow(*editingContext(), "_User_", keyEquals("username", user.copy()));
        auto row = lastRowWithIdentifier(entityName, identifier);
        // This leaves only the lambda: with the user or the row missing nothing is changed, but
        // changeStore still goes on to save.
        if (!userRow || !row)
            return;
        if (add)
            userRow->addObjectToBothSidesOfRelationshipWithKey(row.get(), *String::withUTF8(relationship));
        else
            userRow->removeObjectFromBothSidesOfRelationshipWithKey(row.get(), *String::withUTF8(relationship), true);
    });
}

Ref<OVObject> QuarivoController::modelRowNamed(const String& name)
{
    return firstMetaRow(*editingContext(), "_Model_", keyEquals("name", name.copy()));
}

// A schema without a row of its own is written to ROOT's: for "SALES" with no such row, the caller
// gets the ROOT row, not a new one. The date is only set here; saving it is left to the caller.
Ref<OVObject> QuarivoController::modelRowForWriting(const String& schema)
{
    auto modelRow = modelRowNamed(schema);
    if (!modelRow)
        modelRow = rootModelRow(*editingContext(), true);
    modelRow->takeValueForKey(Date::date().get(), *"date"_s);
    return modelRow;
}

Ref<OVObject> QuarivoController::lastRowWithIdentifier(const char* entityName, const String& identifier)
{
    return lastMetaRow(*editingContext(), entityName, keyEquals("identifier", identifier.copy()));
}

// Only a successful conversion is kept. After a failure fbmodel_ stays nil, so the next call reads
// and converts again, and logs again. A conversion that raises logs its reason and then the
// general line as well.
OVModel* QuarivoController::fbmodel()
{
    if (fbmodel_)
        return fbmodel_.get();
    auto classes = as<Array>(obmodelPropertyList());
    auto obmodel = classes ? OBModel::modelWithPropertyList(*classes) : nullptr;
    try {
        fbmodel_ = obmodel ? OBModelConverter::fbmodelForOBModel(*obmodel) : nullptr;
    } catch (const Exception& exception) {
        SRLog("The class model cannot be converted: %@", String::withUTF8(exception.reason()));
    }
    if (!fbmodel_)
        SRLog("The store holds no object model");
    return fbmodel_.get();
}

// fbmodel answers a plain pointer owned by this member, so a pointer obtained earlier must not be
// relied on after this call; ask for the model again.
void QuarivoController::invalidateSOModel() { fbmodel_ = nullptr; }

Ref<Object> QuarivoController::propertyListForPropertyListData(const Object* data)
{
    // Nil or a value of another type is answered silently; only an archive that fails to decode is
    // logged.
    auto* archive = dynamic_cast<const Data*>(data);
    if (!archive)
        return nullptr;
    try {
        return SRDeserializer::deserializedObjectFromData(*archive);
    } catch (const Exception& exception) {
        SRLog("A stored property list cannot be read: %@", String::withUTF8(exception.reason()));
        return nullptr;
    }
}

void QuarivoController::performAdditionalSchemaPopulationTasks()
{
    auto system = modelRowNamed(*"_SYSTEM"_s);
    auto root = modelRowNamed(*"ROOT"_s);
    // Both rows are needed, so with either one missing the read is ended and ROOT's forms stay as
    // they are.
    if (!system || !root) {
        endRead();
        return;
    }
    changeStore([&] {
        auto systemForms = as<Array>(system->valueForKey(*"forms"_s));
        // The new array separates the list being assigned from the one _SYSTEM's row holds. This
        // replaces ROOT's forms and does not merge them: if _SYSTEM has forms A and B and ROOT has
        // C, ROOT ends with A and B. When _SYSTEM has no list of forms, ROOT's becomes empty.
        root->setObjectsForRelationshipWithKey(systemForms ? Array::withElements(systemForms->elements()).get() : Array::array().get(), *"forms"_s);
    });
}
