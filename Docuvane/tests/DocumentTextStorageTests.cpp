// The text storage of a document window: its own undo of characters and attributes, silenced
// changes, its will-replace notification and delegate, a Return typed in a title, and sections
// dissolved when their titles are removed.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Baserik/Undo/SRUndoManager.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Value.h"

namespace {

// Exercises the text storage of a document at two depths. The first tests use a bare storage and a
// listening delegate to see what is recorded for undo, what is announced and what silencing
// suppresses. The later ones load a small tree of sections from a database file into the storage
// and check that text, section records, relationships and sort indexes change together when
// titles, links, formulas or images are removed. Setting up the text is done with notifications
// suppressed, so that the undo manager holds only what a test does afterwards.
Ref<String> storageText(const std::string& utf8) { return String::withUTF8(utf8); }

// Plain strings stand in for a real font, which keeps the storage's description short enough to
// compare as text.
Ref<Dictionary> boldAttributes() { return Dictionary::withEntries({{storageText("font"), storageText("bold")}}); }

// Notes the range of every announced replacement in order, so a test can tell both how many were
// heard and where they were.
class ReplacementListener : public Object, public SDMTextStorageDelegate {
    OBJECT_CLASS(ReplacementListener)
public:
    void textStorageWillReplaceCharacters(Notification& notification) override
    {
        // The range is given in the text as it is before the replacement: putting "xy" in place of
        // "abc" is heard as {0, 3}.
        heard.push_back(as<Value>(notification.userInfo()->objectForKey("range"))->rangeValue());
    }
    std::vector<Range> heard;
};
DEFINE_CLASS(ReplacementListener, Object);

TEST(DocumentTextStorage, UndoAndRedoOfCharactersAndAttributes)
{
    auto storage = make<SDMTextStorage>();
    EXPECT_FALSE(storage->undo()) << "nothing to undo";
    EXPECT_FALSE(storage->redo());

    storage->setSuppressModificationNotification(true);
    // Filling the storage while it is silenced gives the test a starting text that undo cannot
    // take away.
    storage->replaceCharactersInRange(Range {0, 0}, *storageText("abc"));
    storage->addAttribute(*storageText("font"), storageText("bold").get(), Range {1, 1});
    storage->setSuppressModificationNotification(false);
    EXPECT_FALSE(storage->undoManager().canUndo()) << "silenced changes record nothing";
    // The description contains the attributes as well as the characters, so comparing with it also
    // shows whether the bold run came back in the right place.
    const std::string original = storage->description()->utf8();

    auto listener = make<ReplacementListener>();
    storage->setDelegate(listener.get());
    // The bracket makes one undo step of the changes inside it.
    storage->beginEditing();
    storage->replaceCharactersInRange(Range {0, 3}, *storageText("xy"));
    storage->endEditing();
    EXPECT_EQ(listener->heard, (std::vector<Range> {{0, 3}}));
    EXPECT_EQ(storage->string()->utf8(), "xy");

    EXPECT_TRUE(storage->undo());
    EXPECT_EQ(storage->description()->utf8(), original) << "the characters and the bold b are back";
    EXPECT_TRUE(storage->redo());
    EXPECT_EQ(storage->string()->utf8(), "xy");
    EXPECT_TRUE(storage->undo());
    EXPECT_EQ(storage->description()->utf8(), original);

    // An attribute change alone, then silenced changes: no notification, no record.
    storage->setAttributes(boldAttributes().get(), Range {0, 3});
    // Undo and redo may have been announced too, so the count is taken here and compared later,
    // not expected to be a fixed number.
    const size_t heard = listener->heard.size();
    storage->setSuppressModificationNotification(true);
    // One character replaces one, so the text stays three long and the recorded attribute change
    // still fits its range.
    storage->replaceCharactersInRange(Range {0, 1}, *storageText("Z"));
    storage->setSuppressModificationNotification(false);
    EXPECT_EQ(listener->heard.size(), heard);
    // The latest recorded step is the attribute change, not the silenced replacement. Undoing it
    // therefore takes the bold from the first and third characters and leaves the Z in place.
    EXPECT_TRUE(storage->undo());
    EXPECT_EQ(storage->string()->utf8(), "Zbc");
    EXPECT_EQ(storage->description()->utf8(), "Z{}b{\n    font = bold;\n}c{}") << "one change outside a bracket is one undo step";
    storage->setDelegate(nullptr);
}

TEST(DocumentTextStorage, AReplacedDelegateHearsNothingMore)
{
    auto storage = make<SDMTextStorage>();
    auto first = make<ReplacementListener>();
    auto second = make<ReplacementListener>();
    storage->setDelegate(first.get());
    storage->setDelegate(second.get());
    storage->replaceCharactersInRange(Range {0, 0}, *storageText("a"));
    // Setting a delegate replaces the one before; the storage does not keep a list of them.
    EXPECT_TRUE(first->heard.empty());
    EXPECT_EQ(second->heard.size(), 1u);

    // A delegate freed without being unset is not called.
    WeakRef<ReplacementListener> gone(second.get());
    second = nullptr;
    // The test held the only strong reference, so the listener is gone at once: the storage does
    // not keep its delegate alive.
    EXPECT_EQ(gone.get(), nullptr);
    storage->replaceCharactersInRange(Range {0, 1}, *storageText("b"));
    EXPECT_EQ(storage->delegate(), nullptr);

    storage->setDelegate(first.get());
    // The last argument keeps the delegate from hearing this one change. The delegate stays set,
    // so no caller has to put it back.
    storage->replaceCharactersInRangeDisableDelegate(Range {0, 1}, *make<AttributedString>(storageText("c"), nullptr), true);
    EXPECT_TRUE(first->heard.empty()) << "a change with the delegate disabled";
    EXPECT_EQ(storage->delegate(), first.get());
    storage->setDelegate(storageText("no delegate").get());
    // The refused object does not leave the previous delegate in place either; the storage has
    // none afterwards.
    EXPECT_EQ(storage->delegate(), nullptr) << "an object that does not adopt the protocol is refused";
}

// A document of the document module as the program imports it.
class DocumentStorageTest : public DocumentModuleTest {
protected:
    void SetUp() override
    {
        DocumentModuleTest::SetUp();
        // The root has a body but no title, so the document text begins directly with "Vorwort"
        // and the first title starts at index 7.
        root = newSection(nullptr, nullptr, "Vorwort");
        first = newSection(root.get(), "Erster", "eins");
        formula = newTextObjectOfSection(*first, "SDM_Formula");
        link = insertRecord("SDM_Link");
        link->takeValueForKey(storageText("Verweis").get(), storageText("string").get());
        first->addObjectToBothSidesOfRelationshipWithKey(link.get(), *storageText("links"));
        // The body is written a second time because its tags name the keys of the formula and the
        // link, which exist only once those records have been inserted. Both records also hang on
        // the section's relationships, so text and relationships agree from the start.
        first->takeValueForKey(storageText("eins <formula txobjectId=" + keyOf(*formula) + "><ci>x</ci></formula> <link txobjectId=" + keyOf(*link)
                                   + " targetId=0>Verweis</link>")
                                   .get(),
            storageText("body").get());
        below = newSection(first.get(), "Unter", "unten");
        second = newSection(root.get(), "Zweiter", "zwei");
        third = newSection(root.get(), "Dritter", "drei");
        // Indexes count within one parent: the section below the first begins again at 0, while
        // the three below the root run from 0 to 2.
        sortIndexes({{first.get(), 0}, {below.get(), 0}, {second.get(), 1}, {third.get(), 2}});
        // Loading the text must leave nothing to undo, as a later test checks that the undo
        // manager is empty.
        storage->setSuppressModificationNotification(true);
        storage->setAttributedString(*SDMSection::attributedStringForLevel(0, false, *root, nullptr));
        storage->setSuppressModificationNotification(false);
    }
    static void sortIndexes(std::initializer_list<std::pair<OVObject*, int>> indexes)
    {
        for (const auto& [section, index] : indexes)
            section->takeValueForKey(Number::numberWithInt(index).get(), storageText("sortIndex").get());
    }
    static std::vector<OVObject*> members(OVObject& section, const char* key)
    {
        std::vector<OVObject*> records;
        // A relationship without records may answer the null object, which is turned to nil first
        // and so gives an empty list.
        if (auto* array = as<Array>(nilForNull(section.valueForKey(*storageText(key))).get()))
            for (const auto& element : array->elements())
                records.push_back(as<OVObject>(element.get()));
        return records;
    }
    // The section needs a sort index; one without a number there would end in a nil pointer.
    static int sortIndexOf(OVObject& section) { return as<Number>(section.valueForKey(*storageText("sortIndex")).get())->intValue(); }
    Range titleOf(OVObject& section)
    {
        Range title;
        // Asks at the first character of the section and keeps only the range the query reports,
        // which is the run of the title with its line feed. This holds for sections that start
        // with a title, so not for the root.
        sectionLevelAtIndex(*storage, SDMSection::rangeOfSection(&section, *storage).location, title);
        return title;
    }

    // Made anew for each test, with an undo manager of its own.
    Ref<SDMTextStorage> storage = make<SDMTextStorage>();
    Ref<OVObject> root, first, formula, link, below, second, third;
};

TEST_F(DocumentStorageTest, ReturnInsideATitleMakesTheRestBodyText)
{
    const Range title = titleOf(*second);
    ASSERT_EQ(title.length, 8u) << "Zweiter and its line feed";
    // The typed line feed takes on the title attribute of its surroundings, so at this point the
    // title still runs across both lines. The call that follows cuts it.
    storage->replaceCharactersInRange(Range {title.location + 3, 0}, *storageText("\n"));
    storage->fixAttributesAfterInsertingSingleCharacterInRange(Range {title.location + 3, 1});
    // "Zweiter" becomes "Zwe" with the typed line feed, four characters. The remaining "iter"
    // starts at offset 4 and has to be body text.
    EXPECT_EQ(titleOf(*second), (Range {title.location, 4})) << "Zwe and the line feed stay the title";
    EXPECT_FALSE(sectionTitleAtIndex(*storage, title.location + 4));

    // A title run that ends right after the typed line feed stays as it is.
    const Range thirdTitle = titleOf(*third);
    storage->replaceCharactersInRange(Range {thirdTitle.end(), 0}, *storageText("\n"));
    storage->fixAttributesAfterInsertingSingleCharacterInRange(Range {thirdTitle.end(), 1});
    // Here the typed line feed is the last character of the run, with no rest to turn into body
    // text, so the title simply grows from 8 to 9 characters.
    EXPECT_EQ(titleOf(*third).length, thirdTitle.length + 1);
}

TEST_F(DocumentStorageTest, RemovingTitlesDissolvesSectionsIntoTheirNeighbours)
{
    // Shorter than the title: nothing.
    const Range firstTitle = titleOf(*first);
    // Three characters cover only "Ers". A section is dissolved only when its whole title lies in
    // the range, and the empty answer says that none was.
    EXPECT_TRUE(storage->removeSectionTitlesInRange(Range {firstTitle.location, 3}).empty());
    EXPECT_EQ(titleOf(*first), firstTitle);

    // The first sub-section goes into its parent, with its formula, link and sub-section.
    EXPECT_EQ(storage->removeSectionTitlesInRange(firstTitle), (std::vector<OVObject*> {root.get()}));
    EXPECT_EQ(members(*root, "textObjects"), (std::vector<OVObject*> {formula.get()}));
    EXPECT_EQ(members(*root, "links"), (std::vector<OVObject*> {link.get()}));
    // The section below must hang on the root alone now; were it still listed here, it would have
    // two parents.
    EXPECT_TRUE(members(*first, "subsections").empty());
    EXPECT_EQ(SDMSection::sortedSubsections(*root), (std::vector<OVObject*> {below.get(), second.get(), third.get()}));
    // The dissolved section left the root's list and another one entered it, so the indexes are
    // written again without gaps, in the order of the text.
    EXPECT_EQ((std::vector<int> {sortIndexOf(*below), sortIndexOf(*second), sortIndexOf(*third)}), (std::vector<int> {0, 1, 2}));
    // No character is lost or added: the former title and its line feed are now body text of the
    // root. Sections follow each other without a separator.
    EXPECT_EQ(storage->string()->utf8(), "VorwortErster\neins \uFFFC VerweisUnter\nuntenZweiter\nzweiDritter\ndrei");
    // Index 10 is the "t" of "Erster", which was part of the title.
    EXPECT_EQ(sectionAtIndex(*storage, 10), root.get());
    EXPECT_FALSE(sectionTitleAtIndex(*storage, 10));
    EXPECT_EQ(textObjectsInRange(*storage, Range {0, storage->length()}), (std::vector<OVObject*> {formula.get()}));
    // The section moved up from level 2 to level 1. The record and the title attribute in the text
    // have to agree on this, as the attribute decides how the title is styled.
    EXPECT_EQ(SDMSection::levelForSection(*below), 1);
    EXPECT_EQ(as<Number>(storage->attributeAtIndex(SDMSectionTitleAttributeName(), SDMSection::rangeOfSection(below.get(), *storage).location, nullptr))->intValue(), 1);

    // A later one goes into its preceding sibling.
    EXPECT_EQ(storage->removeSectionTitleAtIndex(titleOf(*third).location), second.get());
    // The title, its line feed and the body are appended to the sibling's body as they stand, so
    // "zwei" and "Dritter" meet without a space.
    EXPECT_EQ(as<String>(second->valueForKey(*storageText("body")).get())->utf8(), "zweiDritter\ndrei");
    EXPECT_EQ(SDMSection::sortedSubsections(*root), (std::vector<OVObject*> {below.get(), second.get()}));
    EXPECT_EQ(storage->string()->utf8(), "VorwortErster\neins \uFFFC VerweisUnter\nuntenZweiter\nzweiDritter\ndrei");
    // The end of the text belongs to the sibling that took it over, although the characters
    // themselves are the same as before.
    EXPECT_EQ(sectionAtIndex(*storage, storage->length() - 1), second.get());
    EXPECT_FALSE(storage->undoManager().canUndo()) << "the rebuilt text records nothing";
    EXPECT_EQ(storage->removeSectionTitleAtIndex(0), nullptr) << "no title at the root's body";
}

// Collects the records whose viewers are to be closed, without closing anything. The pointers do
// not own the records; the fixture does.
class ClosedViewers : public SDMViewerCloser {
public:
    void closeViewerForObject(OVObject& record) override { closed.push_back(&record); }
    std::vector<OVObject*> closed;
};

TEST_F(DocumentStorageTest, RemovingTextTakesItsRecordsOut)
{
    const std::u16string& characters = storage->string()->characters();
    // The first "Verweis" in the text is the link's, and 7 is its length.
    const size_t linkEnd = characters.find(u"Verweis") + 7;
    // Runs from the first section's title to the end of its link, so it takes in the whole title
    // and the formula but stops before the section below.
    const Range deleted {titleOf(*first).location, linkEnd - titleOf(*first).location};
    ClosedViewers viewers;
    // With its title in the range the section is dissolved into the root, which is the answer.
    EXPECT_EQ(SDMSection::removeDatabaseObjectsInAttributedString(*storage, deleted, &viewers), (std::vector<OVObject*> {root.get()}));
    // Viewers are closed for the formula but not for the link, which was taken out as well.
    EXPECT_EQ(viewers.closed, (std::vector<OVObject*> {formula.get()}));
    // The formula and the link lay in the range, so they are removed and do not move to the root
    // with the rest of the section, as they do when only the title is removed.
    EXPECT_TRUE(members(*root, "textObjects").empty());
    EXPECT_TRUE(members(*root, "links").empty());
    EXPECT_TRUE(members(*first, "textObjects").empty());

    // A link whose text starts before the range keeps its record.
    auto other = insertRecord("SDM_Link");
    second->addObjectToBothSidesOfRelationshipWithKey(other.get(), *storageText("links"));
    // The section is looked up again, since the positions found earlier need not hold after the
    // removal. Its title with the line feed takes 8 characters, and the 4 after it are "zwei".
    const Range body {SDMSection::rangeOfSection(second.get(), *storage).location + 8, 4};
    storage->addAttribute(SDMLinkAttributeName(), other.get(), body);
    // Starts at the second character of the link, so part of the link's text remains and still
    // needs its record.
    SDMSection::removeDatabaseObjectsInAttributedString(*storage, Range {body.location + 1, 3});
    EXPECT_EQ(members(*second, "links"), (std::vector<OVObject*> {other.get()}));
    SDMSection::removeDatabaseObjectsInAttributedString(*storage, body);
    EXPECT_TRUE(members(*second, "links").empty());
}

// The document's context records its changes on the storage's undo manager (the document window
// sets it): deleting an image's character and its record is one step, and undoing it gives the
// section its picture again, which a save writes and a reload finds.
TEST_F(DocumentStorageTest, AnUndoneImageDeletionIsInItsSectionAfterSaveAndReload)
{
    auto picture = newTextObjectOfSection(*second, "SDM_Image");
    // The length is given because these are bytes and not text; the first one is not valid UTF-8
    // by itself.
    auto bytes = Data::withBytes("\x89PNG picture bytes", 18);
    picture->takeValueForKey(bytes.get(), storageText("imageData").get());
    second->takeValueForKey(storageText("zwei <image txobjectId=" + keyOf(*picture) + "></image>").get(), storageText("body").get());
    // Saving first means the deletion and its undo are tried on a record that already has a row in
    // the file.
    context->saveChanges();
    // The text was loaded before the picture existed, so it is built again to contain the
    // picture's character.
    storage->setSuppressModificationNotification(true);
    storage->setAttributedString(*SDMSection::attributedStringForLevel(0, false, *root, nullptr));
    storage->setSuppressModificationNotification(false);
    // From here on changes to records and changes to characters land in the same undo manager. It
    // is set only after the preparations, so these cannot be undone by the test.
    context->setUndoManager(&storage->undoManager());
    const Range ofSecond = SDMSection::rangeOfSection(second.get(), *storage);
    // The search starts at the second section because the formula in the first one has the same
    // placeholder character further ahead.
    const size_t at = storage->string()->characters().find(u'\uFFFC', ofSecond.location);
    // Also fails when nothing was found, since the result is then the largest possible position.
    ASSERT_LT(at, ofSecond.end());

    storage->beginEditing();
    // The record is taken out while its character is still there, as the range is what leads to
    // it. This call leaves the character in place, so the replacement after it is needed.
    SDMSection::removeDatabaseObjectsInAttributedString(*storage, Range {at, 1});
    storage->replaceCharactersInRange(Range {at, 1}, *storageText(""));
    storage->endEditing();
    EXPECT_TRUE(members(*second, "textObjects").empty());
    // A single undo has to bring back both the relationship and the character. Without the bracket
    // they could be separate steps, and one undo would leave text and records apart.
    ASSERT_TRUE(storage->undo());
    EXPECT_EQ(members(*second, "textObjects"), (std::vector<OVObject*> {picture.get()}));
    // The restored character refers to the same picture record, not to a copy.
    EXPECT_EQ(textAttachementAtIndex(*storage, at)->textObject(), picture.get());

    // Writes the text back into the bodies of its sections as tags. The context saves records, so
    // it has to happen before the save.
    SDMSection::encodeAttributedString(*storage, Range {0, storage->length()});
    context->saveChanges();
    // The manager belongs to the storage, so the context is detached from it once the work is
    // saved.
    context->setUndoManager(nullptr);
    const std::string body = "SELECT " + columnOf("SDM_Section", "body") + " FROM " + tableOf("SDM_Section") + " WHERE "
        + columnOf("SDM_Section", "txobjectId") + " = " + keyOf(*second);
    // Reads the row from the file itself, so the result cannot come from objects the context still
    // holds.
    EXPECT_EQ(rowsInFile(*file, body.c_str()),
        (std::vector<std::vector<std::string>> {{"zwei <image txobjectId=" + keyOf(*picture) + "></image>"}}));
    // The column pointing back to the section shows whether the picture is attached again.
    // SQLite's hex() turns the stored bytes into text: 89504E47 is the byte 0x89 followed by
    // "PNG".
    const std::string image = "SELECT " + columnOf("SDM_Image", "backToSectiontextObjectsId") + ", hex(" + columnOf("SDM_Image", "imageData") + ") FROM "
        + tableOf("SDM_Image") + " WHERE " + columnOf("SDM_Image", "txobjectId") + " = " + keyOf(*picture);
    EXPECT_EQ(rowsInFile(*file, image.c_str()),
        (std::vector<std::vector<std::string>> {{keyOf(*second), "89504E472070696374757265206279746573"}}));
}

} // namespace
