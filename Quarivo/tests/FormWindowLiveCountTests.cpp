// Closing a form window leaves nothing of it alive: its windows and views, its window and business
// controllers, the markup's tags, connectors and carrier, the associations, the display groups and
// their data sources, and the form context with its stand-ins. Counted per class by the live counts
// the CI build keeps.

#include "Quarivo/tests/FormWindowsTestSupport.h"

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Appterra/Desktop/Windows/FBWindowController.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/FormContexts/OVObjectProxy.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupConnector.h"
#include "Facetta/Markup/GSMarkupTagObject.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

#include <map>
#include <string>

namespace {

// What a form window builds: every class of these families is counted.
bool belongsToAFormWindow(const Class& cls)
{
    for (const Class* family : {&Window::staticClass(), &View::staticClass(), &FBWindowController::staticClass(),
             &NativeSuperController::staticClass(), &GSMarkupCarrier::staticClass(), &GSMarkupTagObject::staticClass(),
             &GSMarkupConnector::staticClass(), &FBAssociation::staticClass(), &OVDisplayGroup::staticClass(), &OVDataSource::staticClass(),
             &OVEditingContext::staticClass(), &OVObjectProxy::staticClass()})
        if (cls.isSubclassOf(*family))
            return true;
    return false;
}

std::map<std::string, long> formWindowLiveCounts()
{
    std::map<std::string, long> counts;
    for (const Class* cls : Class::allClasses())
        if (belongsToAFormWindow(*cls) && cls->liveCount() != 0)
            counts[cls->name()] = cls->liveCount();
    return counts;
}

// The classes that have more live objects now than before, with how many more.
std::map<std::string, long> outliving(const std::map<std::string, long>& before)
{
    std::map<std::string, long> more;
    for (const auto& [name, count] : formWindowLiveCounts()) {
        auto was = before.find(name);
        if (const long added = count - (was == before.end() ? 0 : was->second); added > 0)
            more[name] = added;
    }
    return more;
}

class FormWindowLiveCountTest : public FormWindowsTest {};

} // namespace

TEST_F(FormWindowLiveCountTest, NothingOfAClosedFormWindowOutlivesIt)
{
    if (!Class::liveCountsKept())
        GTEST_SKIP() << "this build keeps no live counts";
    insertObject("Contacts_Firm", "Acme");
    insertObject("Contacts_Firm", "Bolt");
    save();
    struct Case {
        const char* form;
        bool shared;
        bool opensViewer;
    };
    // Fields, a button and a business controller; a table, and a viewer that closes with its opener;
    // both on a form context of their own and on the application context itself.
    const Case cases[] = {{"F-COMPANIES", false, false}, {"F-DIRECTORY", false, true}, {"F-COMPANIES", true, false}, {"F-DIRECTORY", true, true}};
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.form) + (each.shared ? " shared" : ""));
        const auto before = formWindowLiveCounts();
        {
            auto form = formOfRow(each.form);
            ASSERT_TRUE(form);
            Ref<FBMarkupController> window = each.shared
                ? FBMarkupController::initWithSharedEditingContext(&applicationContext(), *form)
                : FBMarkupController::initWithEditingContext(OVFormContext::formContextWithApplicationContext(applicationContext()).get(), *form);
            ASSERT_TRUE(window);
            window->showMainWin();
            ASSERT_TRUE(runUntil([&] { return window->isWindowCloseEnabled(); }));
            if (each.opensViewer) {
                auto* group = as<OVDisplayGroup>(window->markupCarrier()->platformObjectForKey(&"1"_key));
                ASSERT_TRUE(group && group->displayedObjects().count() == 2);
                group->selectObject(group->displayedObjects().objectAtIndex(1));
                ASSERT_TRUE(window->openViewerForObject(group->displayedObjects().objectAtIndex(0), nullptr, false));
            }
            EXPECT_FALSE(outliving(before).empty()) << "the open window is counted";
            window->mainWin()->performClose(nullptr);
            ASSERT_TRUE(window->gotCloseWindow());
        }
        EXPECT_TRUE(runUntil([&] { return outliving(before).empty(); })) << ::testing::PrintToString(outliving(before));
    }
}
