/*
 * Carries an application's forms, texts and group rights from resource files into its database,
 * and puts a log-on's user into a group. importResources runs importBundle once per bundle, which
 * saves and hands the growing list of modules on to the next; only then are the group entries made
 * and the digest of the resources recorded. The context is the state the row helpers share: they
 * read and insert rows there and leave the saving to their callers. resourcesDifferFromImported
 * later compares against the digest that importResources wrote.
 */
#include "Tessarine/LogOn/LogOnImport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Strings/MD5Extension.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Exchange/OVObjectXMLExchange.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <unordered_set>
#include <vector>

#include <utility>

namespace {

// The modules whose forms and boxes every user of the default group gets: the demo's and the
// business modules' before the document modules', so that their menu groups come first.
// In the order their forms join the default group: the Forms menu's groups follow it ("Demo", whose
// group the document forms join, then the contacts module's, the website's last).
const char* const documentModules[] = {"Demo", "SDM", "Contacts", "Schematics", "Website"};

// Written by importResources and read by recordedDigest. Under another key the digest in an
// existing database is not found, and resourcesDifferFromImported answers true for it.
const char* const resourcesDigestKey = "importedResourcesDigest";

// Groups whose members the business modules give a role ("MailAdmin": the mail settings of every
// employee): made by the import when missing, without members, and never the default group.
const char* const roleGroups[] = {"MailAdmin"};

Ref<String> importText(const char* text) { return String::withUTF8(text); }

// The resources are UTF-8 text; a file that is not is skipped like a missing one.
Ref<String> resourceText(const String* path) { return path ? String::withContentsOfFile(*path, StringEncoding::UTF8) : nullptr; }

Ref<Object> rowValue(OVObject& row, const char* keyPath) { return nilForNull(row.valueForKeyPath(*importText(keyPath))); }

bool isFilledText(Object* value)
{
    auto* text = as<String>(value);
    return text && text->length() > 0;
}

Ref<Array> importXMLResource(OVEditingContext& context, const String* path)
{
    auto text = resourceText(path);
    if (!text)
        return nullptr;
    // The switch belongs to the class, not to this import, so it is off only while the XML is
    // read. The guard puts the earlier value back, also when the import raises an exception.
    const bool exportedAll = TXClassDescription::exportImportAll();
    TXClassDescription::setExportImportAll(false);
    ScopeGuard restore([&] { TXClassDescription::setExportImportAll(exportedAll); });
    return OVObjectXMLExchange::objectsFromXMLRepresentation(*text, context, 2, nullptr, nullptr, &OVApplicationContext::uniqueDic());
}

// A form or page row is named by its "identifier", a box row by its "identification".
int writeDescription(OVObject& presentation, const char* identifierKey, const Dictionary& descriptions)
{
    // Answers 0 or 1 for the caller to add up. A row without a textual identifier, an identifier
    // the resource does not list and a description equal to the stored one all give 0 and leave
    // the row untouched.
    auto* identifier = as<String>(rowValue(presentation, identifierKey).get());
    auto* description = identifier ? as<String>(descriptions.objectForKey(*identifier)) : nullptr;
    if (!description || isEqual(rowValue(presentation, "propertyList").get(), description))
        return 0;
    presentation.takeValueForKey(description, importText("propertyList").get());
    return 1;
}

// Answers how many rows got a new description. An unreadable file, text that is no property list
// and a top level other than a dictionary each cost this step only and give 0.
int writeDescriptions(OVObject& application, const String* formsPath)
{
    auto text = resourceText(formsPath);
    Ref<Dictionary> descriptions;
    try {
        descriptions = text ? as<Dictionary>(PropertyList::propertyListFromString(*text)) : nullptr;
    } catch (const Exception& exception) {
        SRLog("The form resource %@ is no property list: %@", formsPath, &exception.reason());
    }
    if (!descriptions)
        return 0;
    int written = 0;
    auto modules = as<Array>(rowValue(application, "modules"));
    for (const auto& module : modules ? modules->elements() : Array::Elements {}) {
        auto& moduleRow = static_cast<OVObject&>(*module);
        // All three kinds are looked up in the same dictionary, so a form and a box of equal name
        // get the same description. With two forms and one box listed, one of the forms unchanged,
        // the module adds 2.
        for (auto [kind, identifierKey] : {std::pair {"forms", "identifier"}, {"boxes", "identification"}, {"pages", "identifier"}}) {
            auto presentations = as<Array>(rowValue(moduleRow, kind));
            for (const auto& presentation : presentations ? presentations->elements() : Array::Elements {})
                written += writeDescription(static_cast<OVObject&>(*presentation), identifierKey, *descriptions);
        }
    }
    return written;
}

Ref<OVObject> insertNamedRow(OVEditingContext& context, const char* entityName, Object* name)
{
    auto row = TXBase::insertRow(context, entityName);
    if (row)
        row->takeValueForKey(name, importText("name").get());
    return row;
}

// The targets the group's entries of the entity tie it to already, read once per pass. The group
// has no list of its form and box entries; each entry names its group.
std::unordered_set<const Object*> heldTargets(OVEditingContext& context, OVObject* group, const char* entryEntity, const char* targetKey)
{
    // Targets are compared by address, which relies on the context handing out one object per row.
    // The set owns nothing and serves only the contains tests of the grant functions. Without a
    // group it is empty, so no form or box counts as held.
    std::unordered_set<const Object*> held;
    if (!group)
        return held;
    auto entries = TXBase::fetchRows(context, entryEntity, nullptr);
    for (const auto& element : entries->elements()) {
        auto& entry = static_cast<OVObject&>(*element);
        if (rowValue(entry, "txgroup").get() == group)
            held.insert(rowValue(entry, targetKey).get());
    }
    return held;
}

// The rows of the document modules, module by module in the order of their list, so that the Forms
// menu's groups come in that order whatever order the rows were made in.
Ref<Array> rowsOfDocumentModules(OVEditingContext& context, const char* entityName, const char* moduleKey)
{
    auto rows = MutableArray::array();
    for (const char* module : documentModules)
        rows->addObjectsFromArray(
            *TXBase::fetchRows(context, entityName, OVInQualifier::qualifierWithKey(*importText(moduleKey), Array::withObjects({importText(module)}))));
    return rows;
}

// Adds entries only for forms the group lacks. Existing entries are passed over, so an access
// level or menu group changed in them survives a later import.
void grantDocumentForms(OVEditingContext& context, OVObject* group)
{
    auto forms = rowsOfDocumentModules(context, "TXForm", "backTo_TXModule_forms.name");
    const auto held = heldTargets(context, group, "TXGroup_forms", "txform");
    for (const auto& object : forms->elements()) {
        auto& form = static_cast<OVObject&>(*object);
        // A form needs both a menu group and a menu name to get an entry; one of the two is not
        // enough.
        auto menuGroupName = rowValue(form, "defaultMenuGroup");
        if (!isFilledText(menuGroupName.get()) || !isFilledText(rowValue(form, "menuName").get()))
            continue;
        if (held.contains(&form))
            continue;
        auto entry = TXBase::insertRow(context, "TXGroup_forms");
        entry->takeValueForKey(&form, importText("txform").get());
        entry->takeValueForKey(Number::numberWithInt(2).get(), importText("accesslevel").get());
        entry->takeValueForKey(group, importText("txgroup").get());
        // Found by name and inserted only when the lookup finds none, so a menu group the database
        // has already is reused.
        auto menuGroup = context.objectForEntityName(*importText("TXMenuGroup"), *importText("name"), menuGroupName.get());
        if (!menuGroup)
            menuGroup = insertNamedRow(context, "TXMenuGroup", menuGroupName.get());
        entry->takeValueForKey(menuGroup.get(), importText("menuGroup").get());
    }
}

void grantDocumentBoxes(OVEditingContext& context, OVObject* group)
{
    auto boxes = rowsOfDocumentModules(context, "TXBox", "backTo_TXModule_boxes.name");
    const auto held = heldTargets(context, group, "TXGroup_boxes", "txbox");
    for (const auto& object : boxes->elements()) {
        auto& box = static_cast<OVObject&>(*object);
        if (held.contains(&box))
            continue;
        auto entry = TXBase::insertRow(context, "TXGroup_boxes");
        entry->takeValueForKey(&box, importText("txbox").get());
        entry->takeValueForKey(group, importText("txgroup").get());
    }
}

// The web pages of the application's modules, for every user of the group.
void grantApplicationPages(OVEditingContext& context, const std::vector<Ref<OVObject>>& modules, OVObject* group)
{
    // Pages get no entries at all when there is no default group, unlike forms and boxes, whose
    // entries are then made without one.
    if (!group)
        return;
    const auto held = heldTargets(context, group, "TXGroup_pages", "txpage");
    for (const auto& module : modules) {
        auto pages = as<Array>(rowValue(*module, "pages"));
        for (const auto& page : pages ? pages->elements() : Array::Elements {}) {
            if (held.contains(page.get()))
                continue;
            auto entry = TXBase::insertRow(context, "TXGroup_pages");
            entry->takeValueForKey(page.get(), importText("txpage").get());
            entry->takeValueForKey(Number::numberWithInt(2).get(), importText("accesslevel").get());
            entry->takeValueForKey(group, importText("txgroup").get());
        }
    }
}

bool isRoleGroup(OVObject& group)
{
    auto name = rowValue(group, "name");
    for (const char* role : roleGroups)
        if (isEqual(name.get(), importText(role).get()))
            return true;
    return false;
}

// With more than one group (role groups aside) none is the default: the entries are made, and
// reach no group.
Ref<OVObject> defaultGroup(OVEditingContext& context)
{
    // Only groups that are no role groups count. With "MailAdmin" and "Sales" one is left, and
    // "Sales" is the default; with "MailAdmin" alone the count is 0 and "All" is made.
    std::vector<Ref<OVObject>> groups;
    auto rows = TXBase::fetchRows(context, "TXGroup", nullptr);
    for (const auto& group : rows->elements())
        if (!isRoleGroup(static_cast<OVObject&>(*group)))
            groups.emplace_back(static_cast<OVObject*>(group.get()));
    if (groups.size() == 1)
        return groups.front();
    if (groups.size() > 1)
        return nullptr;
    insertNamedRow(context, "TXMenuGroup", importText("Documents").get());
    return insertNamedRow(context, "TXGroup", importText("All").get());
}

void makeRoleGroups(OVEditingContext& context)
{
    for (const char* role : roleGroups)
        if (!context.objectForEntityName(*importText("TXGroup"), *importText("name"), importText(role).get()))
            insertNamedRow(context, "TXGroup", importText(role).get());
}

// Goes by the name alone, whereas defaultGroup goes by the number of groups: where "Sales" is the
// only group, defaultGroup answers "Sales" and this function inserts "All".
Ref<OVObject> groupAll(OVEditingContext& context)
{
    auto groups = TXBase::fetchRows(context, "TXGroup", nullptr);
    for (const auto& group : groups->elements())
        if (isEqual(rowValue(static_cast<OVObject&>(*group), "name").get(), importText("All").get()))
            return Ref<OVObject>(static_cast<OVObject*>(group.get()));
    return insertNamedRow(context, "TXGroup", importText("All").get());
}

// The resources' texts in order, each file's name and length before its text, as an MD5 digest:
// it tells a change of any of them, not who made it. A missing file counts as empty.
Ref<String> resourcesDigest(const std::vector<LogOnResourcePaths>& bundles)
{
    // A Model.xml holding "hello" enters as "Model.xml:5:hello". The length fixes where a text
    // ends, so moving characters from the end of one file to the start of the next changes the
    // digest. The folder is left out, so the same files elsewhere give the same digest; the order
    // of the bundles counts.
    std::u16string all;
    for (const auto& paths : bundles) {
        for (const String* path : {paths.model.get(), paths.forms.get(), paths.translations.get()}) {
            auto text = resourceText(path);
            auto entry = String::format("%@:%lu:", path ? path->lastPathComponent().get() : nullptr, static_cast<unsigned long>(text ? text->length() : 0));
            all += entry->characters();
            if (text)
                all += text->characters();
        }
    }
    return md5(*String::withCharacters(std::move(all)));
}

// Answers nullptr when there is no state row or its value is not data, which
// resourcesDifferFromImported takes as a difference.
Ref<String> recordedDigest(OVEditingContext& context)
{
    auto state = context.objectForEntityName(*importText("TXState"), *importText("key"), importText(resourcesDigestKey).get());
    auto* data = state ? as<Data>(rowValue(*state, "value").get()) : nullptr;
    return data ? String::withData(*data, StringEncoding::UTF8) : nullptr;
}

// Each bundle's model names the application with its own modules only: the modules earlier
// bundles brought stay in the application.
void keepEarlierModules(OVObject& application, const std::vector<Ref<OVObject>>& earlier)
{
    // If the first model brought Demo and SDM and the second leaves the application with Contacts
    // alone, the loop adds Demo and SDM back. The test is by identity, so a module still in the
    // list is not added again.
    auto modules = as<Array>(rowValue(application, "modules"));
    for (const auto& module : earlier)
        if (!modules || modules->indexOfObjectIdenticalTo(module.get()) == NotFound)
            application.addObjectToBothSidesOfRelationshipWithKey(module.get(), *importText("modules"));
}

void importBundle(OVEditingContext& context, const LogOnResourcePaths& paths, LogOnImport::Result& result, std::vector<Ref<OVObject>>& modules)
{
    auto imported = importXMLResource(context, paths.model.get());
    // The application is expected as the last object of the import. Without one the form resource
    // is not applied and the module list stays as it was, but the translations are still imported.
    auto* application = imported && imported->count() > 0 ? as<OVObject>(imported->lastObject()) : nullptr;
    result.applicationImported = result.applicationImported || application != nullptr;
    if (application) {
        // The earlier modules must be tied back before the list is cleared and read anew. The
        // descriptions follow, so they reach the modules of all bundles so far, and a later bundle
        // can replace the description of an earlier one's form.
        keepEarlierModules(*application, modules);
        modules.clear();
        auto all = as<Array>(rowValue(*application, "modules"));
        for (const auto& module : all ? all->elements() : Array::Elements {})
            modules.emplace_back(static_cast<OVObject*>(module.get()));
        result.descriptionsWritten += writeDescriptions(*application, paths.forms.get());
    }
    importXMLResource(context, paths.translations.get());
    context.saveChanges();
}

} // namespace

// The recorded digest then covers this one bundle, so a later check has to pass the same single
// bundle to find it unchanged.
LogOnImport::Result LogOnImport::importResources(OVEditingContext& context, const LogOnResourcePaths& paths)
{
    return importResources(context, std::vector<LogOnResourcePaths> {paths});
}

// The bundles have to come in the order of their import, since the digest depends on it. Without a
// record the files are not read.
bool LogOnImport::resourcesDifferFromImported(OVEditingContext& context, const std::vector<LogOnResourcePaths>& bundles)
{
    auto recorded = recordedDigest(context);
    return !recorded || !recorded->isEqualToString(resourcesDigest(bundles).get());
}

LogOnImport::Result LogOnImport::importResources(OVEditingContext& context, const std::vector<LogOnResourcePaths>& bundles)
{
    Result result;
    std::vector<Ref<OVObject>> modules;
    for (const auto& paths : bundles)
        importBundle(context, paths, result, modules);

    // The grants wait until all bundles are in: the forms and boxes are fetched across modules,
    // and the pages need the final module list.
    auto group = defaultGroup(context);
    grantDocumentForms(context, group.get());
    grantDocumentBoxes(context, group.get());
    grantApplicationPages(context, modules, group.get());
    makeRoleGroups(context);
    // The digest goes into the last save together with the group entries, so an import broken off
    // earlier by an exception is not recorded as done.
    if (auto state = context.stateObjectForKey(importText(resourcesDigestKey).get()))
        state->takeValueForKey(resourcesDigest(bundles)->dataUsingEncoding(StringEncoding::UTF8).get(), importText("value").get());
    context.saveChanges();
    return result;
}

void LogOnImport::synchronizeSchema(OVModel& model)
{
    // The model passes through its property list into a new one, so the second context works on a
    // model object of its own.
    auto copy = OVModel::modelWithPropertyList(*model.propertyList());
    auto context = make<OVDatabaseEditingContext>();
    if (!copy || !context->initWithModel(copy.get(), true)) {
        SRLog("The database of %@ could not be opened to bring its tables up to the model", &model);
        // The guard that shuts the context down is not set up yet, so this exit does it itself.
        context->shutdown();
        return;
    }
    context->loadAllAvailableModules();
    ScopeGuard shutDown([&] { context->shutdown(); });
    // The switch is static and so not limited to this context; it is on only while the tables are
    // synchronized. Guards run in reverse order, so it is off again before the context shuts down.
    OVDatabaseChannel::setVersatile(true);
    ScopeGuard plain([] { OVDatabaseChannel::setVersatile(false); });
    try {
        if (!context->synchronizeSchema())
            SRLog("The tables of %@ could not be brought up to the model", context->databaseIdentifierString());
    } catch (const Exception& exception) {
        SRErrorManager::reportException(exception);
    }
}

void LogOnImport::forgetForceUpdate() { UserDefaults::standardUserDefaults().removeObjectForKey(*importText("forceUpdate")); }

bool LogOnImport::putUserIntoGroup(OVEditingContext& context)
{
    // Without a current user, for a super user and for a member of some group the answer is true
    // and nothing is saved. A user whose name is no text cannot be recognised as a super user and
    // goes on to the group test.
    auto user = context.currentUser();
    auto* userName = user ? as<String>(rowValue(*user, "username").get()) : nullptr;
    if (!user || (userName && context.isSuperUser(*userName)))
        return true;
    auto groups = as<Array>(rowValue(*user, "backTo_TXGroup_users_txgroup_users"));
    if (groups && groups->count() > 0)
        return true;
    auto group = groupAll(context);
    // The entry is the link between the two: the group is tied to it through the relationship, the
    // user through the key "_user_". Both are set before the save.
    auto entry = context.createObjectForEntity(context.entityNamed(*importText("TXGroup_users"), false).get());
    group->addObjectToBothSidesOfRelationshipWithKey(entry.get(), *importText("txgroup_users"));
    entry->takeValueForKey(user.get(), importText("_user_").get());
    try {
        context.saveChanges();
    } catch (const Exception& exception) {
        SRErrorManager::reportException(exception);
        return false;
    }
    return true;
}
