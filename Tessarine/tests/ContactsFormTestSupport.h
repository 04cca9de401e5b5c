#pragma once

// The contacts module's forms in the program: opened from Forms → Contacts as a person does, their
// buttons clicked and their lists read.

#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Private/QtDragging.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"
#include "Tessarine/tests/ContactsBlobServiceSupport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"
#include "Tessarine/tests/ControllerTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Notes the files the desktop is asked to open instead of opening them.
struct RecordingDesktop : WorkspaceLauncher {
    RecordingDesktop() { Workspace::setLauncher(this); }
    ~RecordingDesktop() override { Workspace::setLauncher(nullptr); }
    bool launch(const std::string&, const std::vector<std::string>& arguments) override
    {
        if (!arguments.empty())
            opened.push_back(arguments.back());
        return true;
    }
    std::vector<std::string> opened;
};

class ContactsFormTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        launch();
        ASSERT_TRUE(controller->databaseConnection());
    }

    // The form of the menu item under Forms → the group ("Contacts" unless named); its window.
    FBMarkupController* openContactsForm(const char* title, const char* identifier, const char* groupTitle = "Contacts")
    {
        MenuItem* group = formMenu->itemWithTitle(*text(groupTitle));
        MenuItem* item = group && group->submenu() ? group->submenu()->itemWithTitle(*text(title)) : nullptr;
        if (!item) {
            ADD_FAILURE() << "no Forms, " << groupTitle << ", " << title;
            return nullptr;
        }
        controller->openForm(item);
        endOfEvent();
        auto* form = as<FBMarkupController>(controller->formManager().controllerForFormWithIdentifier(text(identifier).get(), nullptr, false));
        if (form)
            window = form->mainWin();
        return form;
    }

    // The display group of the form's table listing the entity.
    OVDisplayGroup* listOf(const char* entityName) const
    {
        for (FormTableView* table : viewsIn<FormTableView>(*window))
            if (OVDisplayGroup* group = table->displayGroup(); group && group->dataSource() && group->dataSource()->entity()
                && group->dataSource()->entity()->name()->isEqualToString(text(entityName).get()))
                return group;
        return nullptr;
    }

    // Delete with its question answered "Yes"; the question asked.
    std::string deleteAnsweringYes()
    {
        std::string question;
        SRAlertPanel::setAskStep([&](const String&, const String& message, const String&, const String&) {
            question = message.utf8();
            return SRAlertPanel::Answer::AlternateButton;
        });
        click("Delete");
        SRAlertPanel::setAskStep(nullptr);
        return question;
    }

    // The form's seek field: the one whose Return runs the search.
    TextField* seekFieldOfForm() const
    {
        for (TextField* field : viewsIn<TextField>(*window))
            if (field->action() && field->action()->name() == "fetch:")
                return field;
        return nullptr;
    }

    // The editable field whose label reads so; nil when there is none.
    TextField* fieldLabelled(const char* label)
    {
        for (TextField* field : fieldsIn(*window))
            if (TextField* caption = labelOf(field); caption && caption->stringValue()->utf8() == label)
                return field;
        return nullptr;
    }

    // The label left of the field in its row, else right above it; labels on pages not shown
    // stand elsewhere.
    TextField* labelOf(TextField* field) const
    {
        auto at = field->convertPointToView(field->bounds().origin, nullptr);
        TextField* nearest = nullptr;
        double distance = 1e9;
        for (TextField* label : viewsIn<TextField>(*window)) {
            if (label->isHiddenOrHasHiddenAncestor())
                continue;
            auto labelAt = label->convertPointToView(label->bounds().origin, nullptr);
            const bool left = std::abs(labelAt.y - at.y) < 12 && labelAt.x < at.x;
            const bool above = std::abs(labelAt.x - at.x) < 4 && labelAt.y > at.y && labelAt.y - at.y < 40;
            const double apart = std::abs(at.x - labelAt.x) + std::abs(at.y - labelAt.y);
            if (!label->isEditable() && (left || above) && apart < distance) {
                nearest = label;
                distance = apart;
            }
        }
        return nearest;
    }

    // Clicks the button of that title the form shows (pages not shown have theirs too).
    void click(const char* title)
    {
        for (Button* button : viewsIn<Button>(*window))
            if (button->title()->utf8() == title && !button->isHiddenOrHasHiddenAncestor()) {
                button->performClick(nullptr);
                endOfEvent();
                return;
            }
        ADD_FAILURE() << "no button " << title;
    }

    // The form's radio buttons, set to the row (0: any, 1: all).
    void chooseRadio(int row)
    {
        auto matrices = viewsIn<Matrix>(*window);
        ASSERT_EQ(matrices.size(), 1u);
        matrices.front()->selectCellAtRowColumn(row, 0);
        EXPECT_EQ(matrices.front()->selectedTag(), row);
    }

    static std::vector<std::string> namesOf(const Array& objects)
    {
        std::vector<std::string> names;
        for (const auto& object : objects.elements())
            names.push_back(textOfValue(static_cast<OVObject&>(*object).valueForKey(*text("name")).get()));
        return names;
    }

    // A new object of the entity in the context, inserted, with the values.
    static Ref<OVObject> insertObject(OVEditingContext& context, const char* entityName,
        std::initializer_list<std::pair<const char*, Ref<Object>>> values = {})
    {
        auto object = context.createObjectForEntity(context.entityNamed(*text(entityName), false).get());
        if (!object)
            return nullptr;
        context.insertObject(*object);
        for (const auto& [key, value] : values)
            object->takeValueForKey(value.get(), *text(key));
        return object;
    }

    // The path the next save or open panel chooses; nil cancels it.
    void answerPanel(const std::string* path)
    {
        panelAnswers.push_back([path = path ? std::optional<std::string>(*path) : std::nullopt](SavePanel& panel) {
            if (!path) {
                panel.cancel(nullptr);
                return;
            }
            std::filesystem::path chosen(*path);
            panel.setDirectory(*String::withUTF8(chosen.parent_path().string()));
            panel.setNameFieldStringValue(*String::withUTF8(chosen.filename().string()));
            panel.ok(nullptr);
        });
    }

    // The stored values of the class's property, as SQLite holds them, sorted.
    std::vector<std::string> storedTexts(const std::string& className, const std::string& propertyName) const
    {
        auto table = rowsInFile(*databaseFile(), ("SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = '" + className + "'").c_str());
        auto column = rowsInFile(*databaseFile(), ("SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE NAME = '" + propertyName + "' AND "
                                                   "BACKTOTXCLASSPROPERTIESID = (SELECT TXCLASSID FROM TXCLASS WHERE NAME = '" + className + "')").c_str());
        std::vector<std::string> values;
        for (const auto& row : rowsInFile(*databaseFile(), ("SELECT " + column.at(0).at(0) + " FROM " + table.at(0).at(0) + " ORDER BY 1").c_str()))
            values.push_back(row.at(0));
        return values;
    }

    std::string scratch(const char* name) const { return (std::filesystem::path(folder.path->utf8()) / name).string(); }
    // A file of the scratch folder holding the contents; its path.
    std::string scratchFileWith(const char* name, const std::string& contents) const
    {
        const std::string path = scratch(name);
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    // A mail as a mail program keeps it, with the message identifier when there is one.
    static std::string mailFileText(const char* identifier, const char* subject)
    {
        std::string headers = identifier ? std::string("Message-ID: <") + identifier + ">\r\n" : std::string();
        return headers + "From: Anna Berger <anna@example.org>\r\nTo: office@example.org\r\nSubject: " + subject + "\r\n\r\nHello\r\n";
    }
    // The object's viewer, opened by the form; its window becomes the one looked into.
    FBMarkupController* openViewerFrom(FBMarkupController& opener, OVObject& object)
    {
        auto* viewer = as<FBMarkupController>(opener.openViewerForObject(&object, nullptr, false));
        endOfEvent();
        if (viewer && viewer->mainWin())
            window = viewer->mainWin();
        else
            ADD_FAILURE() << "no viewer of " << textOfValue(object.valueForKey(*text("shortDescription")).get());
        return viewer;
    }

    // Shows the viewer's page of that label.
    void showPage(const char* label)
    {
        for (TabView* tabs : viewsIn<TabView>(*window))
            for (long index = 0; index < tabs->numberOfTabViewItems(); ++index)
                if (tabs->tabViewItemAtIndex(index)->label()->utf8() == label) {
                    tabs->selectTabViewItemAtIndex(index);
                    endOfEvent();
                    return;
                }
        ADD_FAILURE() << "no page " << label;
    }

    // The viewer's table listing the entity; the page must be shown.
    FormTableView* tableOf(const char* entityName)
    {
        for (FormTableView* table : viewsIn<FormTableView>(*window))
            if (OVDisplayGroup* group = table->displayGroup(); group && group->dataSource() && group->dataSource()->entity()
                && group->dataSource()->entity()->name()->utf8() == entityName)
                return table;
        ADD_FAILURE() << "no table of " << entityName;
        return nullptr;
    }

    // The identities of the objects under their type, as a form of this program drags them.
    static Ref<Pasteboard> objectsPasteboard(std::initializer_list<OVObject*> objects)
    {
        auto identities = MutableArray::array();
        for (OVObject* object : objects)
            identities->addObject(object->objectID()->stringRepresentation().get());
        auto pasteboard = make<Pasteboard>(std::string("ContactsObjectsDrop"));
        pasteboard->declareTypes(*Array::withObjects({text("OVObjectsPboardType")}), nullptr);
        pasteboard->setPropertyList(identities.get(), *text("OVObjectsPboardType"));
        return pasteboard;
    }

    // The objects dragged out of a view of this program, as the desktop hands them to a window.
    static std::unique_ptr<PasteboardMimeData> objectsDraggedFrom(View& source, std::initializer_list<OVObject*> objects)
    {
        return std::make_unique<PasteboardMimeData>(*objectsPasteboard(objects), &source, DragOperationEvery, QPoint(), QSize());
    }

    // A drop of this process's objects on the table, through its own drop path.
    void dropObjects(FormTableView& table, std::initializer_list<OVObject*> objects)
    {
        auto pasteboard = objectsPasteboard(objects);
        auto info = make<DraggingInfo>(*pasteboard, static_cast<Object*>(&table), 15u, table.window());
        ASSERT_TRUE(table.performDragOperation(info.get()));
        table.concludeDragOperation(info.get());
        endOfEvent();
    }

    // A log-on of its own to the database file, the application loaded, to read what is stored.
    Ref<OVDatabaseConnection> readingLogOn() const
    {
        auto later = logOnToFile(*databaseFile(), "ROOT", false, "");
        if (later)
            later->editingContext()->loadApplication(text("Tessarine").get());
        return later;
    }

    // The texts at the key path of the objects the stored object's to-many relationship holds,
    // read in a log-on of its own, sorted.
    std::vector<std::string> storedTextsOfRelated(OVObject& object, const char* relationship, const char* keyPath) const
    {
        auto later = readingLogOn();
        auto stored = later ? later->editingContext()->objectWithPrimaryKey(object.primaryKey().get(), *object.entity()->name()) : nullptr;
        std::vector<std::string> texts;
        for (const auto& related : stored ? as<Array>(stored->valueForKey(*text(relationship)))->elements() : Array::Elements {})
            texts.push_back(valueText(static_cast<OVObject*>(related.get()), keyPath));
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    static std::vector<Window*> visibleWindowsNow()
    {
        std::vector<Window*> windows;
        for (const Ref<Window>& each : Application::sharedApplication().windows())
            if (each->isVisible())
                windows.push_back(each.get());
        return windows;
    }

    Window* window = nullptr;
};

// A contacts form test whose stored files go to the blob service program, run on a free port.
class ContactsBlobServiceFormTest : public ContactsFormTest {
protected:
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(blobs.start());
        client = blobs.client;
    }

    void TearDown() override
    {
        blobs.stop();
        ContactsFormTest::TearDown();
    }

    // What the service holds for the stored file, "(none)" when nothing.
    std::string storedContents(OVObject& file) { return blobs.contentsOf(file.primaryKey().get()); }

    ContactsBlobService blobs;
    ServiceProcess& service = blobs.service;
    Ref<SRBlobServiceClient> client;
};

// Runs /usr/bin/python3 with the script and the arguments; its standard output, or nothing when it
// failed (its error output is added to the test's failures).
inline std::optional<std::string> runPython(const std::string& script, const std::vector<std::string>& arguments = {})
{
    auto list = MutableArray::array();
    list->addObject(String::withUTF8("-c").get());
    list->addObject(String::withUTF8(script).get());
    for (const std::string& argument : arguments)
        list->addObject(String::withUTF8(argument).get());
    Ref<Data> output;
    Ref<Data> error;
    if (Task::run(*String::withUTF8("/usr/bin/python3"), list.get(), nullptr, &output, &error) != 0) {
        ADD_FAILURE() << "python3: " << (error ? std::string(error->view()) : std::string());
        return std::nullopt;
    }
    return output ? std::string(output->view()) : std::string();
}

// The path's cells as python3's csv reader reads them (";" separates): a line per row, cells
// divided by "|", a line feed inside a cell shown as "\n".
inline std::vector<std::string> csvRows(const std::string& path, const char* encoding = "utf-8")
{
    auto output = runPython("import csv, sys\n"
                            "for row in csv.reader(open(sys.argv[1], newline='', encoding=sys.argv[2]), delimiter=';'):\n"
                            "    print('|'.join(cell.replace('\\r\\n', '\\\\n').replace('\\n', '\\\\n') for cell in row))\n",
        {path, encoding});
    std::vector<std::string> rows;
    std::string line;
    for (char character : output.value_or(""))
        if (character == '\n') {
            rows.push_back(line);
            line.clear();
        } else
            line += character;
    return rows;
}
