// Stored body text read as a copy (paste, duplication) into another section of a database file:
// records from elsewhere get new records of the target section, and only records the user may
// read are copied.
#include "Docuvane/tests/DocumentContactsModuleTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Documents/SDMEnterpriseObjectCarrier.h"
#include "Docuvane/Documents/SDMLink.h"
#include "Platform/Core/Collections/Array.h"

namespace {

// These tests read stored element text into a target section with the copy flag set, then check
// which records the target gained through its "textObjects" and "links". The helpers build the
// source side first: a reference to a stored file, or a link with an optional target. Each element
// names its record by key, so a case passes when the copy has another key but the same content.
// The permission case also switches the acting user, after its records are made, because what is
// copied depends on who reads.
class DocumentCopyTest : public DocumentContactsModuleTest {
protected:
    // The context acts as a user who is not ROOT.
    void actAsAnotherUser()
    {
        // The user record is inserted before the switch, while the context still acts as it did
        // for the other records.
        auto user = insertRecord("_User_");
        user->takeValueForKey(text("jane").get(), text("username").get());
        context->setActingUser(user.get());
    }
    // A record only its owner and ROOT may read.
    static Ref<OVObject> madePrivate(Ref<OVObject> record)
    {
        // Privileges of 0 leave no read right to users other than the owner and ROOT.
        record->takeValueForKey(Number::numberWithInt(0).get(), text("privileges").get());
        return record;
    }
    Ref<OVObject> referenceTo(OVObject& section, OVObject& file)
    {
        auto reference = newTextObjectOfSection(section, "SDM_EnterpriseObject");
        reference->takeValueForKey(&file, text("object").get());
        return reference;
    }
    // A null target gives a link that has its text and its section but points nowhere.
    Ref<OVObject> linkOf(OVObject& section, OVObject* target, const char* visible)
    {
        auto link = insertRecord("SDM_Link");
        section.addObjectToBothSidesOfRelationshipWithKey(link.get(), *text("links"));
        link->takeValueForKey(text(visible).get(), text("string").get());
        if (target)
            SDMLink::assignTargetToLink(*target, *link);
        return link;
    }
};

// Gives null for no member as well as for two or more, so a non-null result also proves that
// exactly one copy was made. The pointer does not own the record.
OVObject* onlyMember(OVObject& record, const char* key)
{
    Ref<Array> members = membersOf(record, key);
    return members->count() == 1 ? as<OVObject>(members->objectAtIndex(0)) : nullptr;
}

} // namespace

TEST_F(DocumentCopyTest, ACopiedRecordReferenceIsASecondReferenceOfTheTargetSection)
{
    auto source = newSection();
    auto target = newSection();
    auto file = newStoredFile();
    auto reference = referenceTo(*source, *file);
    // From here on the local variable hides the helper text(), which is why the keys below are
    // written as _s literals.
    auto text = read(*target, "<eo txobjectId=" + keyOf(*reference) + "></eo>", true);
    auto* carrier = as<SDMEnterpriseObjectCarrier>(text->attributeAtIndex(SDMEnterpriseObjectAttributeName(), 0, nullptr));
    ASSERT_NE(carrier, nullptr);
    OVObject* copy = onlyMember(*target, "textObjects");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(carrier->textObject(), copy);
    EXPECT_NE(copy, reference.get());
    EXPECT_EQ(nilForNull(copy->valueForKey(*"object"_s)).get(), file.get());
    // The source keeps its own reference: copying neither moves it nor adds to it.
    EXPECT_EQ(onlyMember(*source, "textObjects"), reference.get());
    // Written out again, the element carries the key of the copy, not the key it was read with.
    EXPECT_EQ(write(*text), "<eo txobjectId=" + keyOf(*copy) + "></eo>");
}

TEST_F(DocumentCopyTest, ALinkCopiedFromAnotherSectionIsANewLinkToTheOldTarget)
{
    auto source = newSection();
    auto target = newSection();
    auto results = newSection(nullptr, "Results");
    auto link = linkOf(*source, results.get(), "the results");
    // The original link record has no url, so the copy's "a&b" can only come from the element,
    // with its entity decoded.
    auto text = read(*target, "<link txobjectId=" + keyOf(*link) + " targetId=" + keyOf(*results) + " url=\"a&amp;b\">the results</link>", true);
    OVObject* copy = onlyMember(*target, "links");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, link.get());
    EXPECT_EQ(nilForNull(copy->valueForKey(*"target"_s)).get(), results.get());
    EXPECT_EQ(textOfValue(copy->valueForKey(*"string"_s).get()), "the results");
    EXPECT_EQ(textOfValue(copy->valueForKey(*"url"_s).get()), "a&b");
    // The original link points at the same section, so this looks for the copy among the members
    // instead of counting them.
    EXPECT_TRUE(membersOf(*results, "referencedByLinks")->containsObject(copy));
    EXPECT_EQ(text->attributeAtIndex(SDMLinkAttributeName(), 0, nullptr), copy);

    // A link of the section itself stays that link.
    auto own = linkOf(*target, nullptr, "own");
    read(*target, "<link txobjectId=" + keyOf(*own) + " targetId=0>own</link>", true);
    // Two are the copy made above and the section's own link; a third would mean that the own link
    // was copied too.
    EXPECT_EQ(membersOf(*target, "links")->count(), 2u);
}

TEST_F(DocumentCopyTest, RecordsTheUserMayNotReadAreNotCopied)
{
    auto source = newSection();
    auto target = newSection();
    auto secret = madePrivate(newStoredFile("txt"));
    auto reference = referenceTo(*source, *secret);
    auto secretSection = madePrivate(newSection(nullptr, "Secret"));
    auto readable = newSection(nullptr, "Readable");
    actAsAnotherUser();
    LogCapture log;

    // The reference stays element text and nothing is made.
    const std::string element = "<eo txobjectId=" + keyOf(*reference) + "></eo>";
    auto text = read(*target, element, true);
    EXPECT_EQ(text->string()->utf8(), element);
    EXPECT_EQ(membersOf(*target, "textObjects")->count(), 0u);
    // The message names the file that may not be read, not the reference to it.
    EXPECT_TRUE(log.containsText("Contacts_File (" + keyOf(*secret) + ") may not be read: the reference is not copied"));

    // A new link gets the target only when the user may read it.
    read(*target, "<link txobjectId=999 targetId=" + keyOf(*secretSection) + ">a</link> <link txobjectId=998 targetId=" + keyOf(*readable) + ">b</link>", true);
    // Neither 999 nor 998 is a link made here, so both elements need new records. Each stays a
    // link, and only its target depends on the right to read.
    Ref<Array> links = membersOf(*target, "links");
    ASSERT_EQ(links->count(), 2u);
    EXPECT_EQ(nilForNull(as<OVObject>(links->objectAtIndex(0))->valueForKey(*"target"_s)).get(), nullptr);
    EXPECT_EQ(nilForNull(as<OVObject>(links->objectAtIndex(1))->valueForKey(*"target"_s)).get(), readable.get());

    // The same reference read by ROOT is copied.
    context->setActingUser(nullptr);
    read(*target, element, true);
    // One also shows that the refused read before left nothing behind.
    EXPECT_EQ(membersOf(*target, "textObjects")->count(), 1u);
}

TEST_F(DocumentCopyTest, CopiedFormulasAndImagesBecomeRecordsOfTheTargetSection)
{
    auto source = newSection();
    auto target = newSection();
    auto formula = newTextObjectOfSection(*source, "SDM_Formula");
    auto image = newTextObjectOfSection(*source, "SDM_Image");
    image->takeValueForKey(text("a caption").get(), text("caption").get());
    auto text = read(*target, "<formula txobjectId=" + keyOf(*formula) + " isNumbered=1>m</formula><image txobjectId=" + keyOf(*image) + "></image>", true);
    // Formula and image take one character each, the formula's "m" lying inside its attachment.
    ASSERT_EQ(text->length(), 2u);
    Ref<Array> copies = membersOf(*target, "textObjects");
    // Only the image brings a record, so the count is one for two copied elements.
    ASSERT_EQ(copies->count(), 1u);
    auto* imageCopy = as<OVObject>(copies->objectAtIndex(0));
    EXPECT_NE(imageCopy, image.get());
    EXPECT_EQ(textOfValue(imageCopy->valueForKey(*"caption"_s).get()), "a caption");
    // A copied formula starts unnumbered, without a record.
    EXPECT_EQ(write(*text), "<formula>m</formula><image txobjectId=" + keyOf(*imageCopy) + "></image>");
}
