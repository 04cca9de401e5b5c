// A save from a form that fails tells the user its reason, once: a rule of the object that refuses
// the change, and the database that refuses the statement.

#include "Quarivo/tests/FormWindowsTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

#include <string>
#include <vector>

// The firm exists before the form opens, so each case changes a stored row and its save is an
// update. "Refused" is stopped by the object and "Forbidden" by the database, yet the form has to
// treat both alike.
TEST_F(FormWindowsTest, AFailingSaveFromAFormShowsItsReasonOnce)
{
    insertObject("Contacts_Firm", "Acme");
    save();
    OVEntity* companies = applicationContext().model()->entityNamed(*text("Contacts_Firm")).get();
    ASSERT_TRUE(companies && companies->tableEntity());
    const std::string table = companies->tableEntity()->externalName()->utf8();
    auto name = companies->attributeNamed(*text("name"));
    ASSERT_TRUE(name && name->columnName());
    struct Case {
        const char* what;
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"a rule of the object", "Refused", "A company needs its real name"},
        {"the database", "Forbidden", "the database refuses this company"},
    };
    // The trigger fires on updates, and just for the name 'Forbidden', so the first case cannot
    // fail because of it. Table and column names are taken from the model, which keeps the
    // statement in step with the mapping.
    runSQL(*file, "CREATE TRIGGER REFUSE_FORBIDDEN BEFORE UPDATE ON \"" + table
            + "\" WHEN NEW.\"" + name->columnName()->utf8() + "\" = 'Forbidden' BEGIN SELECT RAISE(ABORT, 'the database refuses this company'); END");
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        auto window = openForm("F-COMPANIES");
        ASSERT_TRUE(window);
        auto* group = as<OVDisplayGroup>(window->markupCarrier()->platformObjectForKey(&"1"_key));
        ASSERT_TRUE(group && group->displayedObjects().count() == 1);
        ASSERT_TRUE(as<OVObject>(group->displayedObjects().objectAtIndex(0))->takeValueForKey(text(each.name).get(), &"name"_key));
        std::vector<std::string> shown;
        // The step holds a reference to shown. The guard is declared after the list and so runs
        // before the list is destroyed, also when an assertion leaves the loop early.
        SRErrorManager::setOutputStep([&shown](const String& message) { shown.push_back(message.utf8()); });
        auto restore = ScopeGuard([] { SRErrorManager::setOutputStep(nullptr); });
        EXPECT_FALSE(window->save());
        // This has to stop the test on a wrong count, because front() on an empty list is
        // undefined.
        ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
        EXPECT_NE(shown.front().find(each.reason), std::string::npos) << shown.front();
        EXPECT_TRUE(window->isDocumentEdited()) << "the edit waits for another try";
    }
}
