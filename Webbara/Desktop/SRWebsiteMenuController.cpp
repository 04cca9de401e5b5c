// The website form's menu editor: the menu tree in a column browser and its entries edited.
#include "Webbara/Desktop/SRWebsiteMenuController.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/Panels/GetObjectNameController.h"
#include "Webbara/Desktop/SRWebsiteDrops.h"

#include <algorithm>
#include <vector>

// The strings are the names by which the form's Action and Outlet connections and the selectors in
// awakeFromSleep reach this class; renaming one here means renaming it there too.
DEFINE_CLASS(SRWebsiteMenuController, NativeSuperController,
    c.adopts<BrowserDelegate>();
    c.adopts<GSTextFieldDragAndDropHandler>();
    c.method("browserClicked", &SRWebsiteMenuController::browserClicked);
    c.method("browserDoubleClicked", &SRWebsiteMenuController::browserDoubleClicked);
    c.method("addMenuItem", &SRWebsiteMenuController::addMenuItem);
    c.method("removeMenuItem", &SRWebsiteMenuController::removeMenuItem);
    c.method("selectLeft", &SRWebsiteMenuController::selectLeft);
    c.method("moveUp", &SRWebsiteMenuController::moveUp);
    c.method("moveDown", &SRWebsiteMenuController::moveDown);
    c.method("menuUp", &SRWebsiteMenuController::menuUp);
    c.keySetter("setBrowser:", &SRWebsiteMenuController::setBrowser);
    c.keySetter("setWebsiteDisplayGroup:", &SRWebsiteMenuController::setWebsiteDisplayGroup);
    c.keySetter("setMenuDisplayGroup:", &SRWebsiteMenuController::setMenuDisplayGroup);
    c.keySetter("setPageField:", &SRWebsiteMenuController::setPageField););

namespace {

// A new entry's title has at least this many characters.
constexpr size_t ShortestTitle = 3;

Ref<String> menuText(const char* text) { return String::withUTF8(text); }

// A stored Null object comes back as nil, so callers have one kind of absence to test.
Ref<Object> menuValue(Object& menu, const char* key) { return nilForNull(menu.valueForKey(*menuText(key))); }

Ref<String> titleOf(Object& menu) { return as<String>(menuValue(menu, "title")); }

// Follows the back side of "submenus". The root entry made by addMenuItem has no owner, as it is
// linked to its website alone; walks up the tree end there.
OVObject* ownerOf(OVObject& menu) { return as<OVObject>(menuValue(menu, "backTo_Menu_submenus").get()); }

bool hasTitle(const String* title, const String& wanted) { return title && title->isEqualToString(&wanted); }

// The last entry of the list with the title (the later of equal titles).
OVObject* lastWithTitle(const Array& menus, const String& title)
{
    OVObject* found = nullptr;
    for (const auto& menu : menus.elements())
        if (hasTitle(titleOf(*menu).get(), title))
            found = as<OVObject>(menu.get());
    return found;
}

// Splits a browser path into titles: "/Products/Tools" gives "Products" and "Tools", and "/" gives
// none. A doubled separator inside the path yields an empty component, a trailing one does not.
std::vector<Ref<String>> pathComponents(const String& path)
{
    std::vector<Ref<String>> components;
    std::u16string text = path.characters();
    size_t start = text.starts_with(u'/') ? 1 : 0;
    while (start < text.size()) {
        size_t end = text.find(u'/', start);
        if (end == std::u16string::npos)
            end = text.size();
        components.push_back(String::withCharacters(text.substr(start, end - start)));
        start = end + 1;
    }
    return components;
}

// Asks for a text under a translated title. No answer and a Null answer both come back as nil, on
// which the callers leave without a change.
Ref<String> askedText(const char* panelTitle, Object* preset)
{
    Ref<String> title = SRInfoCenter::infoCenter().translationForKey(menuText(panelTitle).get());
    Ref<Object> answer = GetObjectNameController::controller().runWithTitle(title.get(), preset);
    return as<String>(nilForNull(answer).get());
}

} // namespace

SRWebsiteMenuController::~SRWebsiteMenuController() = default;

void SRWebsiteMenuController::awakeFromSleep()
{
    // Each outlet is tested on its own, so a missing one leaves the others working.
    if (Browser* menus = browser()) {
        menus->setDelegate(this);
        menus->setTarget(this);
        menus->setAction(Selector("browserClicked"));
        menus->setDoubleAction(Selector("browserDoubleClicked"));
        menus->setMaxVisibleColumns(3);
        // Must stay the character that pathComponents splits at and that selectMenu and selectLeft
        // join with.
        menus->setPathSeparator(*menuText("/"));
        menus->setAllowsEmptySelection(true);
    }
    if (GSTextField* field = pageField())
        field->setDragAndDropHandler(this);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Edits of the entry shown in the fields arrive through this group, a change of website
    // through the other one below.
    if (OVDisplayGroup* menus = menuDisplayGroup())
        subjectObservation_ = center.observe(&OVDisplayGroupSubjectChangedNotification, menus, [this](Notification& note) { subjectChanged(note); });
    if (OVDisplayGroup* websites = websiteDisplayGroup())
        selectionObservation_ =
            center.observe(&OVDisplayGroupSelectionDidChangeNotification, websites, [this](Notification& note) { displayGroupDidChangeSelection(note); });
}

// Looked up anew at each call, so it follows the website selection without being reset. Nil
// without a selected website or when that has no menu yet.
OVObject* SRWebsiteMenuController::rootMenu() const
{
    OVDisplayGroup* websites = websiteDisplayGroup();
    Object* website = websites ? websites->selectedObject() : nullptr;
    return website ? as<OVObject>(menuValue(*website, "menu").get()) : nullptr;
}

// Gives the subentries in order and, on the way, renumbers them from 0 without gaps, so even a
// read can change records. With indexes 0, 2 and 5 the last two become 1 and 2. The other methods
// rely on this: the count is the next free index, and neighbours have distinct indexes to swap.
Ref<Array> SRWebsiteMenuController::menusForMenu(OVObject& menu)
{
    Ref<Object> value = menuValue(menu, "submenus");
    auto* submenus = as<Array>(value.get());
    if (!submenus)
        return Array::array();
    Ref<Array> sorted = sortedArrayUsingSortOrderings(*submenus, Array::withObjects({SRSortOrdering::sortOrderingWithKey(*menuText("sortIndex"), true)}).get());
    long place = 0;
    for (const auto& submenu : sorted->elements()) {
        Ref<Object> index = menuValue(*submenu, "sortIndex");
        auto* number = as<Number>(index.get());
        // Writes just the entries whose index is missing or differs, leaving well-numbered records
        // untouched.
        if (!number || number->longLongValue() != place)
            submenu->takeValueForKey(Number::numberWithLongLong(place).get(), *menuText("sortIndex"));
        ++place;
    }
    return sorted;
}

// Walks down from the root, one level for each column to the left. For column 2 it takes the entry
// selected in column 0, then the one selected in column 1, and answers the latter's subentries.
Ref<Array> SRWebsiteMenuController::menusInColumn(long column) const
{
    OVObject* root = rootMenu();
    Browser* menus = browser();
    if (!root || !menus)
        return Array::array();
    Ref<Array> level = menusForMenu(*root);
    for (long left = 0; left < column; ++left) {
        Cell* cell = menus->selectedCellInColumn(left);
        // Matching by text works because the cells get their titles from these same entries. A
        // column without a selection on the way ends in an empty list.
        OVObject* entry = cell ? lastWithTitle(*level, *cell->stringValue()) : nullptr;
        if (!entry)
            return Array::array();
        level = menusForMenu(*entry);
    }
    return level;
}

// Answers the root entry, not nil, when no entry is selected or the path no longer matches the
// titles; nil means that there is no menu at all. Callers that must not touch the root compare
// with rootMenu.
OVObject* SRWebsiteMenuController::selectedMenu() const
{
    OVObject* root = rootMenu();
    Browser* menus = browser();
    // Without a browser the column is -1, so the return below also covers the use of menus after
    // it.
    const long column = menus ? menus->selectedColumn() : -1;
    if (!root || column < 0)
        return root;
    std::vector<Ref<String>> components = pathComponents(*menus->path());
    OVObject* reached = nullptr;
    Ref<Array> level = menusForMenu(*root);
    // The path may reach deeper than the selected column: with "/Products/Tools/Old" and column 1
    // the walk stops at "Tools".
    for (size_t index = 0; index < components.size() && index <= size_t(column); ++index) {
        reached = lastWithTitle(*level, *components[index]);
        if (!reached)
            return root;
        level = menusForMenu(*reached);
    }
    return reached ? reached : root;
}

// Builds the path from the entry upwards, putting each owner's title in front. The untitled root
// adds nothing, so it gives "/", as nil does, which names no entry.
void SRWebsiteMenuController::selectMenu(OVObject* menu)
{
    Browser* menus = browser();
    if (!menus)
        return;
    std::u16string path;
    for (OVObject* entry = menu; entry; entry = ownerOf(*entry))
        if (Ref<String> title = titleOf(*entry); title && title->length() > 0)
            path = u"/" + title->characters() + path;
    menus->setPath(*String::withCharacters(path.empty() ? u"/" : path));
}

void SRWebsiteMenuController::showMenu(OVObject* menu)
{
    // Holds the entry while the browser is reloaded and the display group is given new contents.
    Ref<OVObject> kept(menu);
    if (Browser* menus = browser()) {
        // The rows are loaded before the path is set, so that the path is looked up among the
        // current titles.
        menus->loadColumnZero();
        selectMenu(menu);
    }
    // Brings the display group, and with it the entry fields, into line with the path just set.
    browserClicked();
}

// Makes the menu display group hold the selected entry alone, or nothing, so the fields edit what
// the browser shows.
void SRWebsiteMenuController::browserClicked()
{
    OVDisplayGroup* entries = menuDisplayGroup();
    if (!entries)
        return;
    Browser* menus = browser();
    // The column is tested first because selectedMenu would answer the root for an empty
    // selection, and the root would then appear in the fields.
    OVObject* entry = menus && menus->selectedColumn() >= 0 ? selectedMenu() : nullptr;
    // Filling the group may itself report a changed subject; without this flag subjectChanged
    // would call showMenu, which comes back here.
    ignoreSubjectChanged_ = true;
    entries->setObjectArray(entry ? Array::withObjects({Ref<Object>(entry)}).get() : Array::array().get());
    if (entry)
        entries->selectObject(entry);
    ignoreSubjectChanged_ = false;
}

// The entry edited is the one the menu display group holds: an edited title is no longer the one
// in the browser's path.
void SRWebsiteMenuController::subjectChanged(Notification&)
{
    if (ignoreSubjectChanged_)
        return;
    OVDisplayGroup* entries = menuDisplayGroup();
    auto* edited = entries ? as<OVObject>(entries->selectedObject()) : nullptr;
    // If "Tools" is edited to "Instruments", the path is rebuilt with the new title and the entry
    // stays selected. Without an entry in the group the browser's own selection is kept.
    showMenu(edited ? edited : selectedMenu());
}

void SRWebsiteMenuController::displayGroupDidChangeSelection(Notification&)
{
    // The columns still show the former website's entries until they are loaded again from the new
    // root.
    if (Browser* menus = browser())
        menus->loadColumnZero();
    browserClicked();
}

void SRWebsiteMenuController::browserDoubleClicked()
{
    OVObject* entry = selectedMenu();
    // The root has no title to edit, and it is also what selectedMenu answers when nothing is
    // selected.
    if (!entry || entry == rootMenu())
        return;
    // The entry is used again after the panel has run, so it is held across it.
    Ref<OVObject> kept(entry);
    Ref<String> current = titleOf(*entry);
    Ref<String> title = askedText("Rename", current.get());
    // A cancelled, empty or unchanged title leaves the record untouched.
    if (!title || title->length() == 0 || hasTitle(current.get(), *title))
        return;
    entry->takeValueForKey(title.get(), *menuText("title"));
    showMenu(entry);
}

void SRWebsiteMenuController::addMenuItem()
{
    OVDisplayGroup* websites = websiteDisplayGroup();
    auto* website = websites ? as<OVObject>(websites->selectedObject()) : nullptr;
    if (!website) {
        Application::beep();
        return;
    }
    Ref<String> title = askedText("New Entry", nullptr);
    // "FAQ" is accepted, while "Go" is dropped without a beep, like a cancelled panel.
    if (!title || title->length() < ShortestTitle)
        return;
    // The new entry goes below the selected one, or to the top level when none is selected, since
    // selectedMenu then answers the root.
    Ref<OVObject> owner(selectedMenu());
    OVEditingContext* context = owner ? owner->editingContext() : website->editingContext();
    Ref<OVEntity> entity = context ? context->entityNamed(*menuText("Website_Menu"), true) : nullptr;
    // Gives nil when the entity is unknown, the record cannot be made or the context refuses it;
    // nothing is linked to the menu in that case.
    auto create = [&]() -> Ref<OVObject> {
        Ref<OVObject> record = entity ? context->createObjectForEntity(entity.get()) : nullptr;
        return record && context->insertObject(*record) ? record : nullptr;
    };
    // A website without menu gets its root entry, which has no title, with its first entry.
    if (!owner) {
        owner = create();
        if (!owner)
            return;
        website->takeValueForKey(owner.get(), *menuText("menu"));
    }
    Ref<OVObject> entry = create();
    if (!entry)
        return;
    entry->takeValueForKey(title.get(), *menuText("title"));
    // Counted before the entry is added, so it comes last: below three entries numbered 0 to 2 it
    // gets 3.
    entry->takeValueForKey(Number::numberWithLongLong(static_cast<long long>(menusForMenu(*owner)->count())).get(), *menuText("sortIndex"));
    owner->addObjectToBothSidesOfRelationshipWithKey(entry.get(), *menuText("submenus"));
    // Selects the owner instead of the new entry, so a further Add goes to the same level. The
    // comparison asks rootMenu again, as the root may have been created just above.
    showMenu(owner == rootMenu() ? nullptr : owner.get());
}

void SRWebsiteMenuController::removeMenuItem()
{
    OVObject* entry = selectedMenu();
    OVObject* owner = entry ? ownerOf(*entry) : nullptr;
    // The root has no owner, so an empty selection beeps here too.
    if (!owner || entry == rootMenu()) {
        Application::beep();
        return;
    }
    // Keeps the entry alive once its owner's list has let go of it.
    Ref<OVObject> kept(entry);
    owner->removeObjectFromBothSidesOfRelationshipWithKey(entry, *menuText("submenus"), true);
    // The removed entry has no path any more, so its owner is selected. The gap it leaves, such as
    // 0 and 2, is closed by menusForMenu as the column is loaded.
    showMenu(owner == rootMenu() ? nullptr : owner);
}

// Selects the entry one level to the left by cutting the last title off the path:
// "/Products/Tools" becomes "/Products", and "/Products" becomes "/".
void SRWebsiteMenuController::selectLeft()
{
    Browser* menus = browser();
    if (!menus)
        return;
    std::vector<Ref<String>> components = pathComponents(*menus->path());
    if (!components.empty())
        components.pop_back();
    std::u16string path;
    for (const auto& component : components)
        path += u"/" + component->characters();
    menus->loadColumnZero();
    menus->setPath(*String::withCharacters(path.empty() ? u"/" : path));
    browserClicked();
}

// Swaps the entry's index with that of the neighbour step places away. There is no wrapping:
// moving the first entry up gives other = -1 and beeps.
void SRWebsiteMenuController::move(long step)
{
    OVObject* entry = selectedMenu();
    OVObject* owner = entry ? ownerOf(*entry) : nullptr;
    Ref<Array> siblings = owner ? menusForMenu(*owner) : Array::array();
    const auto& all = siblings->elements();
    // Compares identities, not titles. With no entry or no owner the list is empty and index stays
    // -1, so entry is not dereferenced below.
    auto found = std::find_if(all.begin(), all.end(), [&](const Ref<Object>& sibling) { return sibling.get() == entry; });
    const long index = found == all.end() ? -1 : long(found - all.begin());
    const long other = index + step;
    if (index < 0 || other < 0 || other >= long(all.size())) {
        Application::beep();
        return;
    }
    // Both indexes are read before either is written; otherwise the first write would lose the
    // value the neighbour needs. They are distinct because menusForMenu has just numbered the
    // list.
    Ref<Object> entryIndex = menuValue(*entry, "sortIndex");
    Ref<Object> otherIndex = menuValue(*all[size_t(other)], "sortIndex");
    entry->takeValueForKey(otherIndex.get(), *menuText("sortIndex"));
    all[size_t(other)]->takeValueForKey(entryIndex.get(), *menuText("sortIndex"));
    showMenu(entry);
}

void SRWebsiteMenuController::moveUp() { move(-1); }
void SRWebsiteMenuController::moveDown() { move(1); }

// Moves the entry out of its owner to the end of the owner's own level: "/Products/Tools" becomes
// "/Tools". A top-level entry has the root as owner and so no level above it, which beeps.
void SRWebsiteMenuController::menuUp()
{
    OVObject* entry = selectedMenu();
    OVObject* owner = entry ? ownerOf(*entry) : nullptr;
    OVObject* grandOwner = owner ? ownerOf(*owner) : nullptr;
    if (!grandOwner) {
        Application::beep();
        return;
    }
    // Between the removal and the new link neither owner holds the entry, so this reference does.
    Ref<OVObject> kept(entry);
    owner->removeObjectFromBothSidesOfRelationshipWithKey(entry, *menuText("submenus"), true);
    // Taken before the entry joins the list, so the count is the index after the last one.
    entry->takeValueForKey(Number::numberWithLongLong(static_cast<long long>(menusForMenu(*grandOwner)->count())).get(), *menuText("sortIndex"));
    grandOwner->addObjectToBothSidesOfRelationshipWithKey(entry, *menuText("submenus"));
    showMenu(entry);
}

// Row counts and cells both come from menusInColumn, so a row number means the same entry in both.
long SRWebsiteMenuController::browserNumberOfRowsInColumn(Browser*, long column) { return long(menusInColumn(column)->count()); }

void SRWebsiteMenuController::browserWillDisplayCellAtRowColumn(Browser*, Cell* cell, long row, long column)
{
    Ref<Array> menus = menusInColumn(column);
    // A row beyond the present list is left as it is, since the entries can change between
    // counting and drawing.
    if (!cell || row < 0 || size_t(row) >= menus->count())
        return;
    Object* menu = menus->objectAtIndex(size_t(row));
    Ref<String> title = titleOf(*menu);
    cell->setTitle(title ? *title : *String::string());
    if (auto* browserCell = as<BrowserCell>(cell)) {
        Ref<Object> submenus = menuValue(*menu, "submenus");
        auto* list = as<Array>(submenus.get());
        // An entry without subentries is a leaf, for which the browser offers no further column.
        browserCell->setLeaf(!list || list->count() == 0);
    }
}

Ref<Array> SRWebsiteMenuController::acceptedPboardTypesInTextField(GSTextField*) { return Array::withObjects({menuText(WebsiteObjectsPboardType)}); }

void SRWebsiteMenuController::textFieldConcludeDragWithPasteboardForPboardType(GSTextField* field, Pasteboard* pasteboard, String* type)
{
    // Another field, a missing pasteboard or another type leaves the menu unchanged.
    if (field != pageField() || !pasteboard || !isWebsiteObjectsPboardType(type))
        return;
    OVObject* entry = selectedMenu();
    OVDisplayGroup* entries = menuDisplayGroup();
    OVDataSource* source = entries ? entries->dataSource() : nullptr;
    // The context of the display group's source comes first, the entry's own is the fallback; the
    // dropped identities are looked up in it.
    OVEditingContext* context = source && source->editingContext() ? source->editingContext() : entry ? entry->editingContext() : nullptr;
    if (!context || !entry || entry == rootMenu())
        return;
    // An entry has one page: of several dropped pages the last one stays. A record of another
    // entity beeps and leaves the page set so far.
    for (const Ref<OVObject>& dropped : droppedWebsiteRecords(*pasteboard, *context)) {
        if (dropped->isKindOfEntityNamed(*menuText("Website_WebsitePage")))
            entry->takeValueForKey(dropped.get(), *menuText("page"));
        else
            Application::beep();
    }
}
