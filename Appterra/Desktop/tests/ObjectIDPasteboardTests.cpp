/*
 * Checks the trip of dragged objects through a pasteboard: displayed objects are archived as their
 * identities, read back and resolved by the context to the same objects. A second test gives the
 * reader of dropped archives several kinds of data it must refuse, and one archive it must accept.
 * Both work on the three articles that the fixture inserts and fetches.
 */
#include "BoundTestSupport.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ObjectIDPasteboardTest : public BoundControlTest {
protected:
    void SetUp() override
    {
        BoundControlTest::SetUp();
        runSQL(*file, "INSERT INTO TEST_ARTICLE (ID, NAME, STOCK) VALUES (1, 'Anvil', 1), (2, 'Bolt', 2), (3, 'Chain', 3);");
        articles = fetchedGroup("Test_Article", "name");
    }

    Ref<OVDisplayGroup> articles;
};

TEST_F(ObjectIDPasteboardTest, DraggedObjectsComeBackAsTheirIdentitiesThroughAPasteboard)
{
    const Array& shown = articles->displayedObjects();
    // The third object goes before the first, so the checks below also prove that the archive
    // keeps the order of the drag rather than that of the display.
    Ref<Array> dragged = Array::withObjects({shown[2], shown[0]});
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*text("ObjectIDPasteboardTest"));
    pasteboard->declareTypes(*Array::withObjects({text(OVObjectIDPboardType)}), nullptr);
    pasteboard->setData(archivedObjectIDsOfObjects(*dragged).get(), *text(OVObjectIDPboardType));

    Ref<Array> identities = objectIDsOnPasteboard(*pasteboard);
    ASSERT_TRUE(identities);
    ASSERT_EQ(identities->count(), 2u);
    EXPECT_TRUE(identities->objectAtIndex(0)->isEqual(as<OVObject>(shown[2])->objectID()));
    EXPECT_TRUE(identities->objectAtIndex(1)->isEqual(as<OVObject>(shown[0])->objectID()));
    Ref<Array> found = context->objectsForObjectIDs(*identities);
    EXPECT_TRUE(found->isEqual(dragged.get()));
}

TEST_F(ObjectIDPasteboardTest, ADropOfAnythingButAnArchiveOfIdentitiesWithinTheBoundIsRefused)
{
    // One byte more than the bound, the smallest size that has to be refused.
    const std::string oversized(Pasteboard::MaximumPropertyListBytes + 1, 'x');
    Ref<Data> archiveOfIdentities = archivedObjectIDsOfObjects(articles->displayedObjects());
    // Loses its last three bytes, so it starts like a good archive and only reading it through
    // shows the damage.
    Ref<Data> damaged = Data::withBytes(archiveOfIdentities->view().data(), archiveOfIdentities->length() - 3);
    struct Case {
        const char* what;
        Ref<Data> data;
    } cases[] = {
        {"no data", nullptr},
        {"no archive", Data::withBytes("plain text", 10)},
        {"a damaged archive", damaged},
        {"beyond the bound", Data::withBytes(oversized.data(), oversized.size())},
        {"a single identity", SRSerializer::serializedObject(as<OVObject>(articles->displayedObjects().firstObject())->objectID())},
        {"an array holding a text", SRSerializer::serializedObject(Array::withObjects({as<OVObject>(articles->displayedObjects().firstObject())->objectID(), text("1_1")}).get())},
    };
    for (const Case& refused : cases)
        EXPECT_FALSE(objectIDsFromDroppedArchive(refused.data.get())) << refused.what;
    // The undamaged source of the truncated case is accepted, so that refusal comes from the
    // missing bytes alone.
    EXPECT_TRUE(objectIDsFromDroppedArchive(archiveOfIdentities.get()));
}

} // namespace
