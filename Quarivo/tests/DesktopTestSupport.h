/*
 * Gives each test a desktop controller over three saved rows, with helpers that build saved
 * entries, place items and announce bookmarks. Set-up has a fixed order: the rows are stored
 * first, then the item service provider is installed, then the controller opens on the application
 * context. Tear-down runs the other way: extra controllers, the main one, the provider, and last
 * the base fixture. The provider is a static setting of the item class, so it would outlast the
 * test if it were not cleared.
 */
#pragma once

// The desktop over a real SQLite file: companies, a partner and a person, the desktop of the
// application context, and test items of a fixed picture.

#include "Quarivo/tests/FormWindowsTestSupport.h"

#include "Appterra/Meta/FBMetaRows.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Number.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"
#include "Quarivo/Desktop/ObjectBrowserItem.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

// An item kind of the tests: a picture of 32 by 32 points and nothing to lay out.
class DesktopTestItem : public ObjectBrowserItem {
    OBJECT_CLASS(DesktopTestItem)
public:
    // An item without a saved frame adds 40 by 20 to this size: 32 + 40 = 72 and 32 + 20 = 52, the
    // rectangle many of the tests spell out.
    Ref<Image> image() override { return Image::imageWithSize(makeSize(32, 32)); }
    bool updateForDesign() override { return true; }
};

class DesktopTest : public FormWindowsTest {
protected:
    void SetUp() override
    {
        FormWindowsTest::SetUp();
        acme = insertObject("Contacts_Firm", "Acme");
        partner = insertObject("Contacts_Partner", "Beta");
        carl = insertObject("Contacts_Person", "Carl");
        save();
        ObjectBrowserItem::setServiceProvider(&services);
        desktop = ObjectBrowserController::initWithEditingContext(applicationContext());
        // A fatal failure here makes the framework skip the test body, so the tests use desktop
        // without checking it again.
        ASSERT_TRUE(desktop);
    }

    void TearDown() override
    {
        for (auto& each : desktops)
            each->shutdown();
        desktop->shutdown();
        desktop = nullptr;
        ObjectBrowserItem::setServiceProvider(nullptr);
        FormWindowsTest::TearDown();
    }

    Ref<String> externalID(OVObject& object) { return object.objectID()->externalRepresentationWithEditingContext(&applicationContext()); }

    static Ref<Dictionary> entry(const char* className, const char* frame, String* objectID)
    {
        auto list = MutableDictionary::dictionary();
        list->setObjectForKey(String::withUTF8(className).get(), "class");
        // A null frame or ID leaves its key out altogether instead of storing an empty value.
        if (frame)
            list->setObjectForKey(String::withUTF8(frame).get(), "frame");
        if (objectID)
            list->setObjectForKey(objectID, "objectID");
        return list;
    }

    // A test item on the desktop at the rectangle.
    Ref<DesktopTestItem> testItemAt(Rect rect)
    {
        auto item = make<DesktopTestItem>();
        // The place goes in as entry text, the way a saved item gets it. EXPECT is used because
        // ASSERT needs a function that returns void.
        EXPECT_TRUE(item->initWithPropertyList(entry("DesktopTestItem", textFromRect(rect)->utf8().c_str(), nullptr).get()));
        desktop->addItem(*item);
        return item;
    }

    static void bookmark(OVObject& object)
    {
        // There is no sender, and the object travels only as its ID, so a listener has nothing
        // else to go by.
        auto userInfo = Dictionary::withEntries({{"objectID"_s, Ref<Object>(object.objectID())}});
        NotificationCenter::defaultCenter().postNotificationName(FBMarkupControllerBookmarkObjectNotification, nullptr, userInfo.get());
    }

    // Every property "name" becomes its class's string representation: objects show as their names.
    static void showObjectsByName(OVEditingContext& context)
    {
        Ref<Array> names = metaRows(context, "TXProperty", keyEquals("name", "name"_s));
        for (const Ref<Object>& name : *names)
            name->takeValueForKey(Number::numberWithInt(1).get(), *"isStringRepresentationProperty"_s);
    }

    static size_t stateRowCount(OVEditingContext& context)
    {
        // Only the key is matched, not the user, so rows of different users add up.
        return metaRows(context, "TXState", keyEquals("key", "Desktop"_s))->count();
    }

    Ref<OVObject> acme;
    Ref<OVObject> partner;
    Ref<OVObject> carl;
    Ref<ObjectBrowserController> desktop;
    // Controllers a test opens besides desktop. Push each one here, so that TearDown shuts it down
    // while the provider is still set.
    std::vector<Ref<ObjectBrowserController>> desktops;
};
