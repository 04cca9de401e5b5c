#pragma once

// The calendar form opened from Forms → Calendar as a person does, on the module's SQLite file:
// its real calendar view in a window, ROOT as the employee Anna and Bert as another one, and the
// helpers that click, drop and read back its entries.

#include "Appterra/Printing/PrintManager.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Quarivo/FormViews/SRCalendarViewDataSourceProtocol.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Quarivo/FormViews/SRCalendarView.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "Tessarine/tests/ContactsCalendarTestSupport.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <optional>

class ContactsCalendarForm : public ContactsFormTest {
protected:
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        // Wednesday, 12 March 2025, 10:00.
        clock.emplace(*calendarDay(2025, 3, 12, 10));
        form = openMenuForm("Calendar", "Calendar", "CONTACTS-CALENDAR");
        ASSERT_TRUE(form) << "no Forms, Calendar, Calendar";
        window = form->mainWin();
        auto views = viewsIn<SRCalendarView>(*window);
        ASSERT_EQ(views.size(), 1u);
        calendar = views.front();
        overview = calendar->dataSource();
        source = dynamic_cast<SRCalendarViewDataSourceProtocol*>(overview);
        ASSERT_TRUE(source) << "the form's controller is the calendar's data source";
        context = form->editingContext();
        // ROOT is Anna; Bert is another employee.
        anna = insertEmployee("Anna", "Adler", context->currentUser().get());
        bert = insertEmployee("Bert", "Brandt", nullptr);
        context->saveChanges();
        // Bert is no user's: he is listed with all employees.
        click("All employees");
    }

    void TearDown() override
    {
        SRAlertPanel::setAskStep(nullptr);
        clock.reset();
        ContactsFormTest::TearDown();
    }

    Ref<OVObject> insertEmployee(const char* firstname, const char* lastname, OVObject* user)
    {
        auto person = insertObject(*context, "Contacts_Person", {{"firstname", text(firstname)}, {"lastname", text(lastname)}});
        auto employee = insertObject(*context, "Contacts_Employee", {{"person", person}});
        if (user)
            employee->takeValueForKey(user, *text("user"));
        return employee;
    }

    Ref<OVObject> insertEntry(const char* entity, const char* subject, OVObject& employee, Ref<Date> day, Ref<Date> toDate = nullptr)
    {
        auto entry = insertObject(*context, entity, {{"subject", text(subject)}, {"date", day}, {"employee", Ref<Object>(&employee)}});
        if (toDate)
            entry->takeValueForKey(toDate.get(), *text("toDate"));
        return entry;
    }

    void showEmployees(std::initializer_list<OVObject*> shown)
    {
        OVDisplayGroup* employees = listOf("Contacts_Employee");
        ASSERT_TRUE(employees);
        auto list = MutableArray::array();
        for (OVObject* employee : shown)
            list->addObject(employee);
        employees->selectObjects(*list);
        rebuild();
    }

    // The controller's action, by default the rebuild of the cells with a redisplay.
    void rebuild(const char* action = "validateCellDics:")
    {
        overview->perform(Selector(action), std::vector<Ref<Object>> {nullptr});
        calendar->display();
    }

    // The middle of the day's cell as last drawn, in the window's content pixels from the top left.
    std::pair<double, double> middleOfDay(int day, double fromTop = 0.5)
    {
        for (const auto& cell : calendar->cellBezierPaths())
            if (cell.date->dateWithTimeZone(nullptr)->dayOfMonth() == day) {
                const Rect rect = calendar->convertRectToView(cell.rect, nullptr);
                const double height = window->contentView()->bounds().size.height;
                return {rect.origin.x + rect.size.width / 2, height - (rect.origin.y + rect.size.height * (1 - fromTop))};
            }
        ADD_FAILURE() << "no cell of day " << day;
        return {0, 0};
    }

    // The point of the day's column (week) that the view maps to the time.
    std::pair<double, double> pointOfTime(int day, int hour, int minute)
    {
        const auto column = middleOfDay(day);
        const double height = window->contentView()->bounds().size.height;
        const Point base = calendar->convertPointToView(Point {0, 0}, nullptr);
        for (double y = 1; y < calendar->bounds().size.height; y += 0.5) {
            auto time = calendar->timeAtLocation(Point {column.first - base.x, y});
            if (time && time->hourOfDay() == hour && time->minuteOfHour() == minute)
                return {column.first, height - (base.y + y)};
        }
        ADD_FAILURE() << "no height for " << hour << ":" << minute;
        return column;
    }

    // The middle of the entry's line as last drawn.
    std::pair<double, double> middleOfEntry(OVObject& entry)
    {
        for (const auto& line : calendar->eventBezierPaths())
            if (::isEqual(line.representedObject.get(), entry.objectID())) {
                const Rect rect = calendar->convertRectToView(line.path->bounds(), nullptr);
                const double height = window->contentView()->bounds().size.height;
                return {rect.origin.x + rect.size.width / 2, height - (rect.origin.y + rect.size.height / 2)};
            }
        ADD_FAILURE() << "no line of " << valueText(&entry, "subject");
        return {0, 0};
    }

    void doubleClick(std::pair<double, double> at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        postMousePress(*window, 5, 5);
        postMouseRelease(*window, 5, 5);
        for (int i = 0; i < 2; ++i) {
            postMousePress(*window, at.first, at.second, Qt::LeftButton, modifiers);
            postMouseRelease(*window, at.first, at.second, Qt::LeftButton, modifiers);
        }
        deliverPostedInput();
        endOfEvent();
    }

    // The entries in the file whose subject is like the pattern, read with SQLite directly.
    long long storedEntries(const char* pattern) const
    {
        const long long event = countInFile("SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'Event'");
        const long long subject = countInFile(
            ("SELECT TXPROPERTYID FROM TXPROPERTY WHERE BACKTOTXCLASSPROPERTIESID = " + std::to_string(event) + " AND NAME = 'subject'").c_str());
        return countInFile(("SELECT COUNT(*) FROM C" + std::to_string(event) + " WHERE A" + std::to_string(subject) + " LIKE '" + pattern + "'").c_str());
    }

    // The entries of the entity in the form's context, inserted ones too.
    std::vector<Ref<OVObject>> entriesOf(const char* entity, const char* subject)
    {
        std::vector<Ref<OVObject>> found;
        auto all = context->objectsWithFetchSpecification(
            *OVFetchSpecification::fetchSpecificationWithEntityName(text(entity).get(), nullptr, nullptr));
        for (const auto& element : all->elements())
            if (valueText(static_cast<OVObject*>(element.get()), "subject") == subject)
                found.push_back(static_cast<OVObject*>(element.get()));
        return found;
    }

    std::optional<ContactsClock::Fixed> clock;
    FBMarkupController* form = nullptr;
    SRCalendarView* calendar = nullptr;
    // The form's controller, reached by name as the form's markup reaches it.
    Object* overview = nullptr;
    SRCalendarViewDataSourceProtocol* source = nullptr;
    OVEditingContext* context = nullptr;
    Ref<OVObject> anna;
    Ref<OVObject> bert;
};
