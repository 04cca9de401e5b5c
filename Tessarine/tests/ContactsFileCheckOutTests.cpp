// The check-outs form of Forms → Files: the check-outs from a day on, of one user when one is
// chosen in the box.

#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <algorithm>

// Checks the search by day and user from the stored rows to the list on screen. The rows are saved
// through an editing context before the form opens, then the test fills the two fields, clicks
// Search and reads the display group behind the list. One form serves all the searches, so each
// search sets both fields again instead of relying on what the last one left.
class ContactsFileCheckOuts : public ContactsFormTest {};

TEST_F(ContactsFileCheckOuts, ListFromTheDayOnOfTheChosenUser)
{
    // Users, files and check-outs made elsewhere before the form opens, as other users' would be.
    OVEditingContext& elsewhere = *controller->databaseConnection()->editingContext();
    auto anna = insertObject(elsewhere, "_User_", {{"username", text("ANNA")}});
    auto ben = insertObject(elsewhere, "_User_", {{"username", text("BEN")}});
    const Ref<Date> today = Date::date();
    const Ref<Date> lastWeek = today->dateByAddingYears(0, 0, -7, 0, 0, 0);
    // The pointers are borrowed: anna, ben, today and lastWeek keep the objects alive past the
    // loop.
    struct CheckOut {
        const char* file;
        OVObject* user;
        Date* taken;
    };
    // The first element names its type because the list's element type is deduced from it; the
    // bare braces after it could not supply one.
    for (const CheckOut& each : {CheckOut {"today-anna", anna.get(), today.get()}, {"today-ben", ben.get(), today.get()},
             {"week-anna", anna.get(), lastWeek.get()}}) {
        auto file = insertObject(elsewhere, "Contacts_File", {{"name", text(each.file)}, {"extension", text("pdf")}});
        insertObject(elsewhere, "Contacts_FileAccess", {{"file", file}, {"user", Ref<Object>(each.user)}, {"creation", Ref<Object>(each.taken)}});
    }
    elsewhere.saveChanges();

    ASSERT_TRUE(openContactsForm("Check-outs", "CONTACTS-FILE-CHECK-OUTS", "Files"));
    OVDisplayGroup* accesses = listOf("Contacts_FileAccess");
    TextField* from = fieldLabelled("From:");
    auto boxes = viewsIn<ComboBox>(*window);
    // Checked before the lambda and the field accesses below dereference them, as the box count is
    // before front().
    ASSERT_TRUE(accesses && from);
    ASSERT_EQ(boxes.size(), 1u);
    ComboBox* userBox = boxes.front();
    // Reads the display group anew at each call and sorts the names, so the expected lists are
    // alphabetical and the order of the rows is not tested.
    auto shown = [&] {
        std::vector<std::string> files;
        for (const auto& access : accesses->displayedObjects())
            files.push_back(textOfValue(static_cast<OVObject&>(*access).valueForKey(*text("file.filename")).get()));
        std::sort(files.begin(), files.end());
        return files;
    };
    EXPECT_EQ(from->stringValue()->utf8(), today->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*text("%d.%m.%Y"))->utf8());
    EXPECT_EQ(shown(), (std::vector<std::string> {"today-anna.pdf", "today-ben.pdf"})) << "the form opens on today's check-outs";

    struct Case {
        const char* user;
        bool fromLastWeek;
        std::vector<std::string> expected;
    };
    // The names are stored as ANNA and BEN, so "anna" and "Ben" also show that letter case does
    // not matter. From last week ANNA gets two files, since week-anna, taken exactly seven days
    // ago, falls on the first day and still counts; from today only today-anna is left.
    const Case cases[] = {
        {"anna", false, {"today-anna.pdf"}},
        {"ANNA", true, {"today-anna.pdf", "week-anna.pdf"}},
        {"", true, {"today-anna.pdf", "today-ben.pdf", "week-anna.pdf"}},
        {"Ben", true, {"today-ben.pdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + (c.fromLastWeek ? " from last week" : " from today"));
        userBox->setStringValue(*text(c.user));
        from->setStringValue(*(c.fromLastWeek ? lastWeek : today)->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*text("%d.%m.%Y")));
        click("Search");
        EXPECT_EQ(shown(), c.expected);
    }
    // The last case left "Ben" and last week's day in the fields, so both are emptied before the
    // search.
    from->setStringValue(*text(""));
    userBox->setStringValue(*text(""));
    click("Search");
    EXPECT_EQ(shown().size(), 3u) << "no day and no user: every check-out";
}
