// A timber pile listed by the map viewer opened in a viewer of the form window whose business
// controller is the viewer's client: the forwarding module's piles and places are classes of the
// application's database on an SQLite file, with a viewer form of their own.

#include "Quarivo/tests/FormWindowsTestSupport.h"
#include "Quarivo/tests/MapViewerTestSupport.h"

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/DatabaseContexts/OVModuleRows.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/Model/OVModel.h"
#include "Appterra/Desktop/Windows/SRFormManager.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/FormWindows/NativeSuperController.h"
#include "Quarivo/MapViewer/SRMapViewController.h"
#include "Quarivo/MapViewer/SRMapViewGenericClientProtocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The business controller of the piles form: the map viewer's client, lending it the form's context.
class PileMapClient : public NativeSuperController, public SRMapViewGenericClientProtocol {
    OBJECT_CLASS(PileMapClient)
public:
    // Lends the form's own context, or null while no form is attached. Because the map viewer
    // fetches through it, the piles it lists are objects of the form's context and can be handed
    // to the form's viewers as they are.
    OVEditingContext* editingContext() override
    {
        FBMarkupController* form = formController();
        return form ? form->editingContext() : nullptr;
    }
};

} // namespace

// The piles form names this class as text (className = PileMapClient), so the class has to be
// defined under exactly that name. The protocol it adopts is declared here as well as in the C++
// base list.
DEFINE_CLASS(PileMapClient, NativeSuperController, c.adopts<SRMapViewGenericClientProtocol>(););

namespace {

// The pile's viewer shows its identification; the piles form lists them in a table.
const char* pileViewerForm = R"({
    identifier = V-PILE; name = PileViewer; title = Pile;
    anchorDisplayGroup = { identifier = 1; entityName = Hauvero_TimberItem; };
    elements = ({ identifier = 2; kind = Value; rect = "0,0,200,22"; label = "Pile:"; },
                { identifier = 9; kind = Box; boxType = 2; elements = (2); });
    connections = ({ kind = Value; owner = 2; target = 1; aspect = value; outlet = identification; });
})";

// The numbers are identifiers within this text: box 9 holds element 5, and the connection ties
// table 5 to display group 1. Controller 3 is the object the test later receives as the map
// viewer's client.
const char* pilesForm = R"({
    identifier = F-PILES; name = Piles; title = Piles;
    controllers = ({ identifier = 3; className = PileMapClient; });
    displayGroups = ({ identifier = 1; entityName = Hauvero_TimberItem; fetchOnLoad = 1; });
    elements = ({ identifier = 5; kind = TableView; rect = "0,0,300,100"; columns = ({ key = identification; label = Pile; }); },
                { identifier = 9; kind = Box; boxType = 2; elements = (5); });
    connections = ({ kind = TableView; owner = 5; target = 1; aspect = displayGroup; });
})";

class MapTimberPileViewer : public FormWindowsTest {
protected:
    // The module "Hauvero": piles with their routes at places, the piles' viewer and a form of piles.
    void extendContacts(OVDatabaseEditingContext& context) override
    {
        Ref<TXModule> module = context.createModule(*"Hauvero"_s);
        Ref<OVObject> application = context.applicationNamed(*"Shop"_s);
        // Both are dereferenced in the lines that follow, so a missing one has to end the setup
        // here.
        ASSERT_TRUE(module && application);
        context.addModuleToApplication(*module, *application);
        OVModuleRows rows(context, *module, "hauvero");
        rows.addClass("Location", nullptr, {{"x", "Float"}, {"y", "Float"}});
        Ref<TXClass> pile = rows.addClass("TimberItem", nullptr, {{"identification", "String"}, {"arrivalPath", "String"}, {"departurePath", "String"}});
        // The target is written with its module prefix, Hauvero_Location, while addClass takes the
        // short name. The forms and insertPile use the prefixed names too.
        rows.addRelationship(*pile, "location", TXCategory::Reference, "Hauvero_Location");
        rows.showAs(*pile, "identification");

        auto viewer = TXBase::insertRow(context, "TXBox");
        viewer->takeValueForKey(text("PileViewer").get(), &"name"_key);
        viewer->takeValueForKey(text("pileViewer").get(), &"identification"_key);
        viewer->takeValueForKey(Number::numberWithInt(1).get(), &"viewer"_key);
        viewer->takeValueForKey(text(pileViewerForm).get(), &"propertyList"_key);
        // The viewer is a row of its own, joined to the pile's class and then to the module.
        // Setting both sides keeps the inverse relationships in step without a refetch.
        pile->addObjectToBothSidesOfRelationshipWithKey(viewer.get(), *"boxes"_s);
        module->addObjectToBothSidesOfRelationshipWithKey(viewer.get(), *"boxes"_s);

        auto form = TXBase::insertRow(context, "TXForm");
        for (const char* key : {"name", "menuName"})
            form->takeValueForKey(text("Piles").get(), text(key).get());
        // Must equal the identifier inside the form's text and the one the test opens the form by.
        form->takeValueForKey(text("F-PILES").get(), &"identifier"_key);
        form->takeValueForKey(text(pilesForm).get(), &"propertyList"_key);
        module->addObjectToBothSidesOfRelationshipWithKey(form.get(), *"forms"_s);
    }

    // A pile at the place, with its arrival route.
    Ref<OVObject> insertPile(const char* identification, double x, double y)
    {
        // Two rows make a pile: its place and the pile that refers to it. They are inserted into
        // the test's context and reach the file when the caller saves.
        Ref<OVObject> place = insertObject("Hauvero_Location", nullptr);
        Ref<OVObject> pile = insertObject("Hauvero_TimberItem", nullptr);
        if (!place || !pile)
            return nullptr;
        place->takeValueForKey(Number::numberWithDouble(x).get(), &"x"_key);
        place->takeValueForKey(Number::numberWithDouble(y).get(), &"y"_key);
        pile->takeValueForKey(text(identification).get(), &"identification"_key);
        // The same route for both piles, as longitude,latitude points separated by '#'. With equal
        // routes, the place alone decides which pile the section takes in.
        pile->takeValueForKey(text("8.500000,50.100000#8.520000,50.120000").get(), &"arrivalPath"_key);
        pile->takeValueForKey(place.get(), &"location"_key);
        return pile;
    }
};

} // namespace

// Follows one pile through two contexts: inserted and saved in the test's context, fetched again
// through the client's form context, selected in the map viewer's list and opened in a window of
// that form.
TEST_F(MapTimberPileViewer, OpenShowsTheChosenPileInAViewerOfTheClientsFormWindow)
{
    // The section below spans 8.5 to 8.54 in longitude and 50.1 to 50.13 in latitude. P-1 at 8.52,
    // 50.12 lies inside; P-2 has the same latitude, but its longitude 9.9 is far outside.
    Ref<OVObject> near = insertPile("P-1", 8.52, 50.12);
    Ref<OVObject> far = insertPile("P-2", 9.9, 50.12);
    ASSERT_TRUE(near && far);
    // The form works in a context of its own, so the piles have to be in the file before it can
    // fetch them.
    save();
    // The piles form opened as a form manager opens it.
    services.grants = Array::array();
    auto opener = make<NativeSuperController>();
    auto manager = make<SRFormManager>();
    // Opener and manager are made known to each other in both directions before the form is asked
    // for.
    manager->setFormManagerClient(opener.get());
    opener->setFormManager(manager.get());
    // Asking for the form's files owner is what opens the form; the cast gives null if its
    // controller is of another class.
    auto* client = as<PileMapClient>(opener->filesOwnerForIdentifier(*text("F-PILES")));
    ASSERT_TRUE(client) << "the form's business controller";
    Ref<FBMarkupController> piles(client->formController());
    ASSERT_TRUE(piles && piles->mainWin() && piles->mainWin()->isVisible());

    MapViewerSettings settings;
    auto viewer = make<SRMapViewController>();
    viewer->mapRequestForRect(makeRect(8.5, 50.1, 0.04, 0.03));
    // The client has to be set before the fetch, because the piles come from the context it lends.
    viewer->setGenericMapViewClient(client);
    viewer->fetchPoltersInRect();
    OVDisplayGroup* listed = viewer->polterDisplayGroup();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->displayedObjects().count(), 1u) << "the pile of the section";
    // The form's context holds the window's own copy of the pile.
    auto* pile = as<OVObject>(listed->displayedObjects().objectAtIndex(0));
    // openPolter is given no pile, so the one to open is chosen by this selection.
    ASSERT_TRUE(pile && listed->selectObject(pile));
    EXPECT_EQ(pile->editingContext(), piles->editingContext());
    EXPECT_EQ(textOfValue(pile->valueForKey(*"identification"_s).get()), "P-1");

    const unsigned long beeps = Application::beepCount();
    viewer->openPolter();
    // An unchanged beep count shows that the request was accepted; a refused one beeps.
    EXPECT_EQ(Application::beepCount(), beeps);
    ASSERT_TRUE(piles->localFormManager());
    ASSERT_EQ(piles->localFormManager()->numberOfWindowControllers(), 1u);
    // The pile's viewer is already open, so asking for it again has to return that window. The
    // count of one checked at the end would become two if a second viewer were made.
    auto* opened = as<FBMarkupController>(piles->openViewerForObject(pile, nullptr, false));
    ASSERT_TRUE(opened && opened->mainWin());
    EXPECT_TRUE(opened->mainWin()->isVisible());
    EXPECT_EQ(opened->mainWin()->title()->utf8(), "P-1");
    ASSERT_TRUE(opened->anchorDisplayGroup());
    // Compared by pointer: the viewer shows the very object selected in the list, not another copy
    // of the row.
    EXPECT_EQ(opened->anchorDisplayGroup()->selectedObject(), pile);
    EXPECT_EQ(piles->localFormManager()->numberOfWindowControllers(), 1u) << "the pile's viewer, not a second one";

    // The client belongs to the form, so the map viewer lets go of it before the form is shut
    // down. The form in turn goes before the opener that opened it.
    viewer->setGenericMapViewClient(nullptr);
    viewer->shutdown();
    piles->shutdown();
    opener->shutdown();
}
