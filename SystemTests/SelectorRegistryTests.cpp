#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Sockets/SRCompression.h"
#include "Entavo/Adaptors/OVAdaptorManager.h"
#include "Platform/Core/Runtime/Class.h"
#include "SystemTests/SelectorScan.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Every selector some class of the process registers, the plug-ins loaded. This program defines
// no class of its own, so what it finds is the system's.
std::set<std::string> selectorsRegisteredOnClasses()
{
    EXPECT_TRUE(loadCompressionBundle());
    EXPECT_FALSE(OVAdaptorManager::sharedManager().adaptorNames()->isEmpty());
    // The business plug-in's controllers are the targets of many actions its forms name.
    auto business = bundleWithName(*"TessarineBundle"_s);
    std::string error;
    EXPECT_TRUE(business && business->load(&error)) << error;
    std::set<std::string> names;
    for (const Class* cls : Class::allClasses())
        for (const Selector& selector : cls->ownSelectors())
            names.insert(selector.name());
    return names;
}

// Operations that the code asks an object for by name and that a layer not built yet adds to the
// object's class by category; each leaves this list when its layer comes.
const std::set<std::string> addedByLaterLayers = {
    // What a table asks its target on a Control-Shift double click (the form controllers).
    "performControlShiftDoubleActions",
    // What the new-file panel asks of its project controller, the coding-project window of the
    // business bundle (NewFileProjectController).
    "newCFileWithName:",
    "newSmibWithName:",
    "newClassWithName:",
    "newHeaderWithName:",
    "selectFile:",
    // The current employee, which the contacts' logic asks of the employees' logic (Contacts_Employee).
    "currentEmployeeWithEditingContext:",
    // A new code project's files from its template, which the business logic of code projects
    // makes (SDM_CodingProject).
    "setupProject:fromTemplate:",
};

} // namespace

// A selector that the code calls by name and nobody registered fails only at run time, and only on
// that path (a delegate callback with a typo is never called). So each selector literal of the
// sources must be registered on some class, or be an operation of a remote-messaging protocol,
// which is how the servers of other processes are registered here.
TEST(SelectorRegistry, EverySelectorTheSourcesCallByNameIsRegistered)
{
    const SelectorScan scan = scanSources(TESSARINE_SOURCE_DIR);
    const std::set<std::string> registered = selectorsRegisteredOnClasses();

    // The scan read the sources: calls and registrations it must have met.
    for (const char* name : {"transactionDidEnd:", "contextWillRefetch:", "takeValueForKeyWithUndoDic:", "isEqualTo:", "zippedData"})
        EXPECT_TRUE(scan.called.contains(name)) << name;
    for (const char* name : {"isAlive", "mapWithDictionary:", "staturForTicket:"})
        EXPECT_TRUE(scan.protocolOperations.contains(name)) << name;

    // The hooks of form owners, page controllers and markup-made objects are typed protocols, which
    // register them: none waits for a later layer.
    for (const char* hook : {"prepareForSave", "windowShouldClose:", "preparePlugInMenuForWindowController:", "pageDidBecomeKey",
             "pageDidResignKey", "awakeFromSleep", "powerdown", "shutdown", "setFormManager:", "setFormController:"}) {
        EXPECT_TRUE(registered.contains(hook)) << hook;
        EXPECT_FALSE(addedByLaterLayers.contains(hook)) << hook;
    }

    // A layer that came registers its operations: they leave the list.
    for (const std::string& name : addedByLaterLayers)
        EXPECT_FALSE(registered.contains(name)) << name << " is registered now: take it out of the list";

    std::vector<std::string> unregistered;
    for (const auto& [name, place] : scan.called)
        if (!registered.contains(name) && !scan.protocolOperations.contains(name) && !addedByLaterLayers.contains(name))
            unregistered.push_back(name + " (" + place + ")");
    EXPECT_TRUE(unregistered.empty()) << "called by name but registered nowhere:\n" << ::testing::PrintToString(unregistered);
}

// The scan itself: what counts as a call by name and as a protocol's operation.
TEST(SelectorRegistry, TheScanFindsSelectorLiteralsInEveryForm)
{
    struct Case {
        const char* text;
        std::set<std::string> called;
        std::set<std::string> operations;
    };
    const Case cases[] = {
        {R"(object->perform(Selector("fetch"));)", {"fetch"}, {}},
        {R"(static const Selector didSave("editingContextDidSave");)", {"editingContextDidSave"}, {}},
        {R"(const Selector willSave{"editingContextWillSave"};)", {"editingContextWillSave"}, {}},
        {R"(auto s = Selector::existing("valueForAttribute:");)", {"valueForAttribute:"}, {}},
        {R"(center.addObserver(this, Selector ("a:"), name, nil); x(Selector("b"));)", {"a:", "b"}, {}},
        {"registerUndo(&owner, Selector(\n    \"addObject:\"), info);", {"addObject:"}, {}},
        {R"(bool isEqualToSelector("no call"); OVSelector("neither");)", {}, {}},
        {R"(P::method<Ref<Number>(Ref<String>, int)>("start:count:"), P::onewayMethod<Ref<Data>>("send:"),)", {}, {"start:count:", "send:"}},
        {"SRProtocol::method<Ref<Dictionary>(Ref<String>)>(\n        \"forwardDicForUser:\"),", {}, {"forwardDicForUser:"}},
        {R"(c.method("registered:", &Shape::registered);)", {}, {}},
    };
    for (const Case& each : cases) {
        SelectorScan scan;
        scanText(each.text, "case.cpp", scan);
        std::set<std::string> called;
        for (const auto& [name, place] : scan.called)
            called.insert(name);
        EXPECT_EQ(called, each.called) << each.text;
        EXPECT_EQ(scan.protocolOperations, each.operations) << each.text;
    }
}
