/*
 * Inserts the module's forms, web pages, viewer boxes and translations as rows of the editing
 * context, and collects what the form resource needs alongside them. Forms, pages and viewers take
 * the same path: a row is inserted, identified by its kind and name, filled and joined to the
 * module. Their description is parsed, written back by the form model and stored under its
 * identifier. Translations are gathered in a list instead and are not joined to the module here.
 * The two free functions only assemble property-list text, which a caller passes on as a
 * description or part of one.
 */
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include "Desivo/Forms/UIForm.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <string>

namespace {

// A C string passed here first becomes a std::string, so it must not be null.
Ref<String> rowText(const std::string& text) { return String::withUTF8(text); }

void setRowValue(OVObject& row, const char* key, Ref<Object> value) { row.takeValueForKey(value.get(), rowText(key).get()); }

// The description as the form model writes it back, so the resource holds what an import reads.
Ref<String> normalizedDescription(const char* description)
{
    // The text must parse to a dictionary at its top level, because the result is dereferenced at
    // once. Whatever the form model does not write back is absent from the returned text.
    auto parsed = as<Dictionary>(PropertyList::propertyListFromString(*rowText(description)));
    return PropertyList::openStepText(UIForm::formWithPropertyList(*parsed)->propertyList().get());
}

} // namespace

// Both collections exist from the start, so the accessors can dereference them before the first
// row is added.
ContactsMetaRows::ContactsMetaRows(OVDatabaseEditingContext& context, TXModule& module)
    : OVModuleRows(context, module, "Contacts")
    , descriptions_(MutableDictionary::dictionary())
    , translations_(MutableArray::array())
{
}

void ContactsMetaRows::addForm(const char* name, const char* identifier, const char* description, const char* menuGroup)
{
    auto form = TXBase::insertRow(context(), "TXForm");
    // The name is part of the row's identity: "Roles" gives "Form.Roles", so renaming a form also
    // changes what identifies it.
    identify(*form, std::string("Form.") + name);
    setRowValue(*form, "name", rowText(name));
    setRowValue(*form, "identifier", rowText(identifier));
    setRowValue(*form, "menuName", rowText(name));
    setRowValue(*form, "defaultMenuGroup", rowText(menuGroup));
    module().addObjectToBothSidesOfRelationshipWithKey(form.get(), *rowText("forms"));
    // Forms, pages and viewers share this one dictionary, so an identifier must be unique across
    // all three.
    descriptions_->setObjectForKey(normalizedDescription(description).get(), identifier);
}

void ContactsMetaRows::addPage(const char* name, const char* identifier, const char* description)
{
    auto page = TXBase::insertRow(context(), "TXPage");
    identify(*page, std::string("Page.") + name);
    setRowValue(*page, "name", rowText(name));
    setRowValue(*page, "identifier", rowText(identifier));
    setRowValue(*page, "kind", Number::numberWithInt(1));
    module().addObjectToBothSidesOfRelationshipWithKey(page.get(), *rowText("pages"));
    // The opening brace is added here but the closing one must come with the description:
    // identifier P and the text name = X; } give { identifier = "P"; name = X; }.
    const std::string whole = std::string("{ identifier = \"") + identifier + "\"; " + description;
    descriptions_->setObjectForKey(normalizedDescription(whole.c_str()).get(), identifier);
}

std::string editableListForm(const char* identifier, const char* name, const char* size, const char* entityName, const char* tableRect,
    const char* columns)
{
    // Connections refer to elements by number, so renumbering one means changing its owner, target
    // and box entries too. New goes to display group 1, while Delete and Save go to the files
    // owner, -2. The identifier is inserted without quotes and must be readable that way.
    return std::string("{ identifier = ") + identifier + "; name = \"" + name + "\"; title = \"" + name + "\"; size = \"" + size + "\";\n"
        + "filesOwner = { identifier = -2; className = FBMarkupController; };\n"
        + "displayGroups = ({ identifier = 1; entityName = " + entityName + "; fetchOnLoad = 1; });\n"
        + "elements = ({ identifier = 2; kind = TableView; rect = \"" + tableRect + "\"; columns = (" + columns + "); },\n"
        + "{ identifier = 3; kind = Button; rect = \"0,0,90,24\"; title = New; },\n"
        + "{ identifier = 4; kind = Button; rect = \"0,0,90,24\"; title = Delete; },\n"
        + "{ identifier = 5; kind = Button; rect = \"0,0,90,24\"; title = Save; },\n"
        + "{ identifier = 8; kind = Box; boxType = 1; elements = (3, 4, 5); },\n"
        + "{ identifier = 9; kind = Box; boxType = 2; elements = (2, 8); });\n"
        + "connections = ({ kind = TableView; owner = 2; target = 1; aspect = displayGroup; },\n"
        + "{ kind = Action; owner = 3; target = 1; aspect = action; outlet = \"@insert\"; },\n"
        + "{ kind = Action; owner = 4; target = -2; aspect = action; outlet = \"deleteObject:\"; },\n"
        + "{ kind = Action; owner = 5; target = -2; aspect = action; outlet = \"save:\"; }); }";
}

std::string linksContainerPage(const char* identifier, const char* height, const char* links, const char* controller)
{
    // The numbers 1 and 2 belong to this nested form, whereas the links and controller arguments
    // are inserted as they stand. A height of 300 gives the rect "0,0,540,300".
    return std::string("{ label = Links; uiform = { identifier = ") + identifier + "; formPrefix = links;\n"
        + "elements = ({ identifier = 1; kind = ContainerView; rect = \"0,0,540," + height
        + "\"; instanceOf = FormContainerView; allowsEmptySelection = 1; hExpand = 1; vExpand = 1;\n"
        + "columns = ({ key = backTo_TXObject_destinations.stringRepresentation; }); },\n"
        + "{ identifier = 2; kind = Box; boxType = 2; elements = (1); });\n"
        + "connections = ({ kind = ContainerView; owner = 1; target = " + links + "; aspect = displayGroup; },\n"
        + "{ kind = Action; owner = 1; target = " + controller + "; aspect = action; outlet = \"objectDoubleClicked:\"; },\n"
        + "{ kind = DragHandler; owner = 1; target = " + controller + "; aspect = handler; }); }; }";
}

void ContactsMetaRows::addViewer(TXClass& shown, const char* name, const char* identification, const char* description)
{
    auto viewer = TXBase::insertRow(context(), "TXBox");
    identify(*viewer, std::string("Box.") + name);
    setRowValue(*viewer, "name", rowText(name));
    setRowValue(*viewer, "identification", rowText(identification));
    setRowValue(*viewer, "viewer", Number::numberWithInt(1));
    // Normalized once, so that the row and the resource hold the same text.
    auto text = normalizedDescription(description);
    setRowValue(*viewer, "propertyList", text);
    shown.addObjectToBothSidesOfRelationshipWithKey(viewer.get(), *rowText("boxes"));
    module().addObjectToBothSidesOfRelationshipWithKey(viewer.get(), *rowText("boxes"));
    descriptions_->setObjectForKey(text.get(), identification);
}

void ContactsMetaRows::addTranslation(const char* key, const char* english, const char* german)
{
    auto row = TXBase::insertRow(context(), "TXTranslation");
    identify(*row, std::string("Translation.") + key);
    setRowValue(*row, "key", rowText(key));
    setRowValue(*row, "english", rowText(english));
    setRowValue(*row, "german", rowText(german));
    translations_->addObject(row.get());
}
