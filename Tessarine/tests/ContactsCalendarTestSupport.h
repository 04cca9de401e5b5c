#pragma once

// Two employees, Anna and Bert, with persons and users on the module's SQLite file, and entries
// of their calendars made and saved.

#include "Appterra/Printing/PrintManager.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The output of pdftotext (to standard output) or pdfinfo for the file; "(failed)" when it fails.
inline std::string outputOf(const char* program, const std::string& path)
{
    Ref<Data> output;
    auto arguments = MutableArray::array();
    arguments->addObject(String::withUTF8(path).get());
    if (std::string(program).ends_with("pdftotext"))
        arguments->addObject(String::withUTF8("-").get());
    int status = Task::run(*String::withUTF8(program), arguments.get(), nullptr, &output, nullptr);
    return status == 0 && output ? std::string(output->view()) : "(failed)";
}

// The text pdftotext reads from what the step prints, typeset in the folder and not opened.
inline std::string printedText(const std::string& folder, const std::function<void()>& print)
{
    std::filesystem::create_directories(folder);
    PrintManager::setSuppressOpenFile(true);
    PrintManager::setTempDir(String::withUTF8(folder).get());
    print();
    std::string printed = outputOf("/usr/bin/pdftotext", folder + "/output.pdf");
    PrintManager::setTempDir(nullptr);
    PrintManager::setSuppressOpenFile(false);
    return printed;
}

inline Ref<Date> calendarDay(int year, int month, int day, int hour = 0, int minute = 0)
{
    return Date::dateWithYear(year, month, day, hour, minute, 0, nullptr);
}

class ContactsCalendarTest : public ContactsLoggedOnTest {
protected:
    void SetUp() override
    {
        ContactsLoggedOnTest::SetUp();
        ASSERT_TRUE(addDatabaseUsers(*file, {{"ANNA", "a"}, {"BERT", "b"}}));
        // ROOT logs on again, to a database that has the users now.
        connection = logOnWithApplication();
        ASSERT_TRUE(connection);
        context = connection->editingContext();
        anna = insertEmployee("Anna", "Adler", "ANNA");
        bert = insertEmployee("Bert", "Brandt", "BERT");
        context->saveChanges();
        ASSERT_FALSE(context->hasChanges());
    }

    Ref<OVObject> insertEmployee(const char* firstname, const char* lastname, const char* userName)
    {
        auto person = insertRow(*context, "Contacts_Person", {{"firstname", text(firstname)}, {"lastname", text(lastname)}});
        auto employee = insertRow(*context, "Contacts_Employee", {{"person", person}});
        employee->takeValueForKey(context->userForUserName(*text(userName)).get(), *text("user"));
        return employee;
    }

    // An entry of the kind; iteration 0 leaves it unrepeated, a nil employee makes it nobody's.
    Ref<OVObject> insertEntry(const char* entityName, const char* subject, OVObject* employee, Ref<Date> day, Ref<Date> toDate = nullptr,
        int iteration = 0)
    {
        auto entry = insertRow(*context, entityName, {{"subject", text(subject)}, {"date", day}});
        if (employee)
            entry->takeValueForKey(employee, *text("employee"));
        if (toDate)
            entry->takeValueForKey(toDate.get(), *text("toDate"));
        if (iteration)
            entry->takeValueForKey(Number::numberWithInt(iteration).get(), *text("iteration"));
        return entry;
    }

    Ref<OVObject> anna;
    Ref<OVObject> bert;
};
