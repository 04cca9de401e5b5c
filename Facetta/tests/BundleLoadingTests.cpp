/*
 * Loads markup and form descriptions by name out of a fixtures bundle and checks what arrives at
 * the owner given to the loader. The fixture starts the application and registers the bundle
 * before a test body runs, since the names are looked up there. Each test then makes an owner,
 * calls a loader and reads the result through the returned carrier. A name that cannot be found or
 * read gives a null carrier, so the tests check the carrier before they use it.
 */
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/LogCapture.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Facetta/tests/ConnectorTestSupport.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"

#include <gtest/gtest.h>

namespace {

// The markup resources of the fixtures, found by the resource search like any resources bundle.
class BundleLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        // SetUp runs before each test on a new fixture object, so a member flag would start over;
        // the static one lets the bundle be registered once per process.
        static bool registered = false;
        if (!registered)
            registerResourceBundle(Bundle::bundleWithPath(*String::withUTF8(TEST_FIXTURES_DIR "/MarkupResources.bundle")).get(),
                "FacettaTestResources"_s.get());
        registered = true;
    }
};

} // namespace

TEST_F(BundleLoading, MarkupResourcesLoadByName)
{
    auto owner = make<OwnerSpy>();
    auto carrier = loadGSMarkupNamed(*"SpyMarkup"_s, owner.get());
    ASSERT_TRUE(carrier);
    EXPECT_TRUE(as<Spy>(carrier->platformObjectForKey("controller"_s.get())));
    EXPECT_EQ(carrier->objectForKey("NSOwner"_s.get()), owner.get());

    // The owner is null in this load, so the object found under "mine" can only have come from the
    // name table.
    auto table = MutableDictionary::dictionary();
    table->setObjectForKey(owner.get(), "mine");
    auto withTable = loadGSMarkupNamedTable(*"SpyMarkup"_s, nullptr, table.get());
    ASSERT_TRUE(withTable);
    EXPECT_EQ(withTable->objectForKey("mine"_s.get()), owner.get());

    EXPECT_FALSE(loadGSMarkupNamed(*"NoSuchMarkup"_s, owner.get()));
}

// Form descriptions are rendered as bordered markup and loaded; their controllers are instances.
TEST_F(BundleLoading, FormDescriptionsLoadFromResourcesAndModelFiles)
{
    auto owner = make<OwnerSpy>();
    struct Case {
        const char* name;
        // The lambdas capture nothing and so convert to this plain function pointer, which lets
        // loaders with different parameters share one table.
        Ref<GSMarkupCarrier> (*load)(Object* owner);
        bool loads;
    };
    const Case cases[] = {
        {"smib", [](Object* owner) { return loadSmibNamed(*"SpyForm"_s, owner); }, true},
        {"model file", [](Object* owner) { return loadFormWithIdentifier(*"F-SPY"_s, *"SpyModel"_s, owner); }, true},
        {"missing smib", [](Object* owner) { return loadSmibNamed(*"NoSuchForm"_s, owner); }, false},
        {"form the model file lacks", [](Object* owner) { return loadFormWithIdentifier(*"F-NONE"_s, *"SpyModel"_s, owner); }, false},
        {"missing model file", [](Object* owner) { return loadFormWithIdentifier(*"F-SPY"_s, *"NoSuchModel"_s, owner); }, false},
        {"form that cannot be read", [](Object* owner) { return loadSmibNamed(*"Broken"_s, owner); }, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LogCapture log;
        Ref<GSMarkupCarrier> carrier = test.load(owner.get());
        EXPECT_EQ(carrier != nullptr, test.loads);
        // Four of the six cases expect no carrier, and for them the check above is the whole test.
        if (carrier) {
            EXPECT_TRUE(as<Spy>(carrier->filesOwner()));
        }
    }
}

// The form's connections reach the owner passed to the loader: its registered outlets are set,
// weakly, an outlet its class does not register is refused, the button's action reaches its
// operation, and the form's window knows the owner.
TEST_F(BundleLoading, AFormDescriptionFillsTheOwnersOutletsByName)
{
    auto owner = make<ConnectorTestOwner>();
    // The capture has to exist before the load, because the refusal of noteField is logged while
    // the connections are made.
    LogCapture log;
    Ref<GSMarkupCarrier> carrier = loadSmibNamed(*"OwnerOutlets"_s, owner.get());
    ASSERT_TRUE(carrier);
    auto* nameField = as<TextField>(carrier->platformObjectForKey("1"_s.get()));
    ASSERT_TRUE(nameField);
    EXPECT_EQ(owner->nameField(), nameField);
    EXPECT_TRUE(log.containsText("Failure: controllerObject")) << "noteField is no outlet of the owner's class";
    EXPECT_TRUE(log.containsText("key noteField"));
    auto* window = as<GSWindow>(carrier->rootWindow());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->filesOwner(), owner.get());

    auto* button = as<Button>(carrier->platformObjectForKey("3"_s.get()));
    ASSERT_TRUE(button);
    button->performClick(nullptr);
    // This must stop the test on a mismatch: with an empty list the next line would read past its
    // end.
    ASSERT_EQ(owner->received.size(), 1u);
    EXPECT_EQ(owner->received[0].get(), button) << "an action without argument passes its control";

    // Shutdown comes first, then the test drops its own reference, and only then can the weak
    // outlet become null. The local nameField is a raw pointer and must not be used from here on,
    // so the owner is asked instead.
    carrier->shutdown();
    carrier = nullptr;
    EXPECT_FALSE(owner->nameField()) << "the owner does not keep the form's field";
}
