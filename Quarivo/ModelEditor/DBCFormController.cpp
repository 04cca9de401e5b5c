/*
 * Adds access levels and privilege files to the assignment page. A click in the browser reads the
 * chosen form's level from the store and shows it in the pop-up; a choice in the pop-up goes the
 * other way, into the cached entry and the store. Export writes the store's privileges as property
 * list text, and import hands a parsed list to the store and then fetches the page again. Levels
 * apply to a single user and form, so they need exactly one entry chosen in column 1.
 */
#include "Quarivo/ModelEditor/DBCFormController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/Range.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Views/View.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/ModelEditor/ModelEditorFiles.h"
#include "Quarivo/Sessions/QuarivoController.h"

// The buttons made in makeViews find their methods through these selector strings, so "export:"
// and "import:" must be spelled alike in both places.
DEFINE_CLASS(DBCFormController, DBCAssignmentPage,
    c.method("levelPopUpClicked:", &DBCFormController::levelPopUpClicked);
    c.method("setPrivilegesForUsers:", &DBCFormController::setPrivilegesForUsers);
    c.method("export:", &DBCFormController::exportPrivileges);
    c.method("import:", &DBCFormController::importPrivileges););

namespace {

// The pop-up's items, the index and tag of each its level.
constexpr const char* levelTitleKeys[] = {"Read Only", "Insert and Change", "Insert, Change and Delete"};

} // namespace

DBCFormController::DBCFormController() = default;

DBCFormController::~DBCFormController() = default;

Ref<String> DBCFormController::title() const { return Quarivo::text("Forms"); }

void DBCFormController::makeViews()
{
    DBCAssignmentPage::makeViews();
    View& box = this->box();
    levelPopUp_ = make<PopUpButton>(makeRect(206, 12, 190, 24), false);
    for (int level = 0; level < int(std::size(levelTitleKeys)); ++level) {
        // Index, tag and stored level are the same number, so reordering the titles would change
        // what existing levels mean: index 1 shows "Insert and Change" and stores level 1.
        levelPopUp_->addItemWithTitle(*Quarivo::text(levelTitleKeys[level]));
        levelPopUp_->itemAtIndex(size_t(level))->setTag(level);
    }
    levelPopUp_->setTarget(this);
    levelPopUp_->setAction(Selector("levelPopUpClicked:"));
    // Stays disabled until browserClicked finds a single chosen form with a level to show.
    levelPopUp_->setEnabled(false);
    box.addSubview(*levelPopUp_);
    box.addSubview(*makePanelButton(Quarivo::text("Export…")->utf8().c_str(), makeRect(404, 10, 70, 28), *this, "export:"));
    box.addSubview(*makePanelButton(Quarivo::text("Import…")->utf8().c_str(), makeRect(480, 10, 70, 28), *this, "import:"));
}

std::vector<PageTableColumn> DBCFormController::panelColumns() const { return {{"group", "Group"}, {"name", "Name"}, {"isWebForm", "Kind"}}; }

// The forms the store lists for ROOT serve as the full list offered in the panel, whichever user
// is chosen.
Ref<Array> DBCFormController::fetchAllEntries(QuarivoController& store) const { return store.formDicsForUser(*"ROOT"_s); }

Ref<Array> DBCFormController::fetchEntriesOfUser(QuarivoController& store, const String& user) const { return store.formDicsAssignedToUser(user); }

void DBCFormController::assign(QuarivoController& store, const String& identifier, const String& user, bool add) const
{
    if (add)
        store.addFormWithIdentifierToUser(identifier, user);
    else
        store.removeFormWithIdentifierFromUser(identifier, user);
}

Ref<String> DBCFormController::entryText(const Dictionary& entry) const
{
    Ref<String> kind = integerForKey(entry, *"isWebForm"_s) > 0 ? "-W-"_s : "-A-"_s;
    auto* group = as<String>(entry.objectForKey("group"));
    auto* name = as<String>(entry.objectForKey("name"));
    // A web form "Orders" in group "Sales" reads "-W- Sales  Orders"; a form that is not a web
    // form and has no group reads "-A- None  Orders".
    auto head = String::format("%@ %@", kind.get(), group && group->length() > 0 ? group : "None"_s.get());
    return String::format("%@  %@", head.get(), name ? name : ""_s.get());
}

Object* DBCFormController::panelValue(const Dictionary& entry, const String& column) const
{
    if (!column.isEqualToASCII("isWebForm"))
        return DBCAssignmentPage::panelValue(entry, column);
    // The strings are static because the method returns a bare pointer, which would dangle if they
    // were made for each call.
    static const Ref<String> web = "Web"_s;
    static const Ref<String> desktop = "Aqua"_s;
    return integerForKey(entry, column) > 0 ? web.get() : desktop.get();
}

void DBCFormController::browserClicked()
{
    DBCAssignmentPage::browserClicked();
    // fetchObjects ends with browserClicked, so the level is also read again after every fetch,
    // not only after a click.
    updateLevelPoUp();
}

int32_t DBCFormController::selectedUserFormAccesslevel()
{
    auto* store = this->store();
    auto user = selectedUser();
    auto identifier = selectedUserFormIdentifier();
    MutableDictionary* entry = mutableSelectedEntry();
    // No store, no user, or no entry or several entries chosen all give -1, which updateLevelPoUp
    // takes as the sign to disable the pop-up.
    if (!store || !user || !identifier || !entry)
        return -1;
    int32_t level = store->levelForFormWithIdentifier(*identifier, *user);
    // Reading the level also notes it in the cached entry, which is why the entry has to be
    // mutable.
    entry->setObjectForKey(Number::numberWithInt(level).get(), "accesslevel");
    return level;
}

void DBCFormController::setSelectedUserFormAccesslevel(int32_t level)
{
    auto* store = this->store();
    auto user = selectedUser();
    auto identifier = selectedUserFormIdentifier();
    MutableDictionary* entry = mutableSelectedEntry();
    if (!store || !user || !identifier || !entry)
        return;
    // The cached entry gets the new level along with the store, since no fetch follows that would
    // bring it in.
    entry->setObjectForKey(Number::numberWithInt(level).get(), "accesslevel");
    store->setLevel(level, *identifier, *user);
}

void DBCFormController::updateLevelPoUp()
{
    int32_t level = selectedUserFormAccesslevel();
    // Level 2 selects the third item; a negative level passes NotFound instead of an index. Only
    // -1 disables the pop-up.
    levelPopUp_->selectItemAtIndex(level < 0 ? NotFound : size_t(level));
    levelPopUp_->setEnabled(level != -1);
}

void DBCFormController::levelPopUpClicked(Object*)
{
    MenuItem* item = levelPopUp_->selectedItem();
    // The tag set in makeViews is the level itself, so no translation is needed.
    if (item)
        setSelectedUserFormAccesslevel(item->tag());
}

void DBCFormController::setPrivilegesForUsers(Object*)
{
    if (auto* store = this->store())
        store->setPrivilegesForUsers();
}

bool DBCFormController::exportPrivilegesToFile(const String& path)
{
    auto* store = this->store();
    if (!store)
        return false;
    auto list = store->privilegesList();
    SRLog("Exported %d objects!", int(list->count()));
    // The result is that of the write; without a store the method has already returned false and
    // no file is touched.
    return ModelEditorFiles::writeReporting(*PropertyList::openStepText(list.get()), path);
}

bool DBCFormController::importPrivilegesFromFile(const String& path)
{
    auto* store = this->store();
    if (!store)
        return false;
    Ref<Array> list;
    try {
        auto data = Data::withContentsOfFile(path);
        // A missing file, text that does not parse and a property list that is not an array all
        // end with a null list, so they share the one error path below and the store keeps its
        // privileges.
        list = data ? as<Array>(PropertyList::propertyListFromData(*data).get()) : nullptr;
    } catch (const Exception&) {
        list = nullptr;
    }
    if (!list) {
        Application::beep();
        SRErrorManager::outputMessage(*Quarivo::text("Could not load file!"));
        return false;
    }
    size_t leftOut = store->setPrivilegesList(*list);
    // The import can change which forms a user has, so the caches are read again before any
    // message appears.
    fetchObjects();
    // Entries left out do not make the import fail: with 10 in the file and 2 unknown, the user is
    // told of 2 and the method still returns true.
    if (leftOut > 0)
        SRErrorManager::outputMessage(*String::format(Quarivo::text("%d privileges name no stored user or form and were left out.")->utf8(), int(leftOut)));
    return true;
}

void DBCFormController::exportPrivileges(Object*)
{
    if (auto path = ModelEditorFiles::pathToSave("Export Privileges", "orvprivs"))
        exportPrivilegesToFile(*path);
}

void DBCFormController::importPrivileges(Object*)
{
    if (auto path = ModelEditorFiles::pathToOpen("Import Privileges", "orvprivs"))
        importPrivilegesFromFile(*path);
}
