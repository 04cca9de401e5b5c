// The document text view's section commands on small section trees of a database file: the
// records' parents, sort indexes, text objects and links, and the title levels in the text.
#include "Docuvane/Desktop/tests/DocumentTextViewTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/Panels/GetObjectNameController.h"
#include "Quarivo/tests/PanelsTestSupport.h"

namespace {

// Runs the section commands of the document text view on small trees and checks both sides of the
// result: the records and the text shown. A test builds the sections with their sort indexes,
// shows the document, sets the caret and calls the command, which works on the place of the caret.
// Places are found by searching the shown text, so the words in each tree are chosen to be found
// where they are meant. The storage's attributes then tell the title level and the section a
// character belongs to.
class SectionCommandTest : public DocumentModuleTextViewTest {
protected:
    // A section without a parent holds a null object, which is turned into a null pointer here.
    OVObject* parentOf(OVObject& section) { return as<OVObject>(nilForNull(section.valueForKey(*text("backTo_Section_subsections"))).get()); }
    int sortIndexOf(OVObject& section) { return section.integerForKey(*text("sortIndex")); }
    std::vector<OVObject*> subsectionsOf(OVObject& section) { return SDMSection::sortedSubsections(section); }
    // The title level at the first character of the text, or -1.
    int titleLevelAt(const std::string& textShown)
    {
        // Text that is not shown gives -2, apart from the -1 of shown text that is no title, so a
        // failed check tells the two apart.
        const size_t index = indexOf(textShown);
        if (index == std::u16string::npos)
            return -2;
        auto* level = as<Number>(storage->attributeAtIndex(SDMSectionTitleAttributeName(), index, nullptr));
        return level ? level->intValue() : -1;
    }
    OVObject* sectionAt(const std::string& textShown) { return sectionAtIndex(*storage, indexOf(textShown)); }
    void setSortIndex(OVObject& section, int index) { section.takeValueForKey(Number::numberWithInt(index).get(), text("sortIndex").get()); }
};

} // namespace

// A line of the root's body becomes a level-1 section, the root's first subsection, with the rest
// of the body and the picture and link in it.
TEST_F(SectionCommandTest, ALineOfTheRootsBodyBecomesItsFirstSubsectionWithTheRestOfTheBody)
{
    root = newDocument();
    auto picture = newTextObjectOfSection(*root, "SDM_Image");
    auto file = FileWrapper::regularFileWithContents(*solidPNG());
    file->setFilename(text("p.png").get());
    SDMImage::setFileWrapper(*file, *picture);
    link = insertRecord("SDM_Link");
    root->addObjectToBothSidesOfRelationshipWithKey(link.get(), *text("links"));
    // The picture and the link stand in the line after the coming title, so both have to move to
    // the new section with that line.
    root->takeValueForKey(String::withUTF8("Intro\nNew title\nrest <image txobjectId=" + keyOf(*picture) + "></image> and <link txobjectId=" + keyOf(*link)
                                           + " targetId=0>there</link>\n")
                              .get(),
        text("body").get());
    auto old = newSection(root.get(), "Old", "old body\n");
    // The old section holds index 0, the place the new one has to take, so it must be moved to 1.
    setSortIndex(*old, 0);
    showDocument(*root);
    // The caret stands in the middle of the line, yet the whole line is expected to become the
    // title.
    view().setSelectedRange(Range {indexOf(std::string("title")), 0});
    view().createSection(nullptr);

    OVObject* made = sectionAt("New title");
    ASSERT_NE(made, root.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(parentOf(*made), root.get());
    EXPECT_EQ(subsectionsOf(*root), (std::vector<OVObject*> {made, old.get()}));
    EXPECT_EQ(sortIndexOf(*made), 0);
    EXPECT_EQ(sortIndexOf(*old), 1);
    EXPECT_EQ(titleLevelAt("New title"), 1);
    EXPECT_EQ(titleLevelAt("rest"), -1);
    EXPECT_EQ(sectionAt("rest"), made);
    EXPECT_EQ(sectionAt("Intro"), root.get());
    // Moving the text alone is not enough: the records it names by key must change their section
    // too, and the root must be left without them.
    EXPECT_EQ(membersOf(*made, "textObjects")->indexOfObject(picture.get()), 0u);
    EXPECT_EQ(membersOf(*root, "textObjects")->count(), 0u);
    EXPECT_EQ(membersOf(*made, "links")->indexOfObject(link.get()), 0u);
    EXPECT_EQ(textOf(made->valueForKey(*text("title")).get()), "New title");
    // The title's line has left the root's body and is not repeated in the new section's body
    // either.
    EXPECT_EQ(textOf(root->valueForKey(*text("body")).get()), "Intro\n");
    EXPECT_NE(textOf(made->valueForKey(*text("body")).get()).find("rest <image"), std::string::npos);
    EXPECT_EQ(view().selectedRange(), (Range {indexOf(std::string("rest")), 0}));
}

// An empty line asks for the title; the answer becomes a title and the caret the next line.
TEST_F(SectionCommandTest, AnEmptyLineAsksForTheTitle)
{
    root = newDocument();
    root->takeValueForKey(text("before\n\nafter\n").get(), text("body").get());
    showDocument(*root);
    GetObjectNameController& panel = GetObjectNameController::controller();
    std::string askedTitle;
    // "before" and its line end take the indexes 0 to 6, so 7 is the empty line.
    view().setSelectedRange(Range {7, 0});
    {
        // The panel runs modally inside createSection, so the answer has to be in place before the
        // call. It notes the window's title while the panel is open, and the check follows once
        // the call has returned.
        ModalAnswer answer([&] {
            askedTitle = panel.mainWin() ? panel.mainWin()->title()->utf8() : "(no panel)";
            panel.nameField()->setStringValue(*text(""));
            typeIntoNameField(panel, "Word");
            panel.okButton()->performClick(nullptr);
        });
        view().createSection(nullptr);
    }
    EXPECT_EQ(askedTitle, SRErrorManager::messageForErrorIdent(*text("SDM_1"), *text("TessarineBundle"))->utf8());
    // The title fills the empty line that was there; no further line is added.
    EXPECT_EQ(shown(), "before\nWord\nafter\n");
    EXPECT_EQ(titleLevelAt("Word"), 1);
    EXPECT_EQ(view().selectedRange(), (Range {indexOf(std::string("after")), 0}));
    EXPECT_EQ(subsectionsOf(*root).size(), 1u);

    // Cancelled: nothing.
    view().setSelectedRange(Range {storage->length(), 0});
    {
        ModalAnswer cancel([&] { panel.abortModal(); });
        view().createSection(nullptr);
    }
    EXPECT_EQ(shown(), "before\nWord\nafter\n");
    EXPECT_EQ(subsectionsOf(*root).size(), 1u);
}

// In a level-1 section's body: a sibling ordered right around it, with the rest of its body.
TEST_F(SectionCommandTest, InTheBodyOfASectionASiblingTakesTheRestOfItsBody)
{
    root = newDocument();
    auto first = newSection(root.get(), "First", "keep\nSplit here\nmoved\n");
    auto second = newSection(root.get(), "Second", "two\n");
    setSortIndex(*first, 0);
    setSortIndex(*second, 1);
    showDocument(*root);
    // Three lines, each with its own fate: "keep" stays in the first section, "Split here" becomes
    // the title and "moved" the new section's body.
    view().setSelectedRange(Range {indexOf(std::string("Split")), 0});
    view().createSection(nullptr);
    OVObject* made = sectionAt("Split here");
    ASSERT_NE(made, first.get());
    EXPECT_EQ(parentOf(*made), root.get());
    const std::vector<OVObject*> order = subsectionsOf(*root);
    ASSERT_EQ(order.size(), 3u);
    // Only the last place is checked: the second section must follow both parts, whichever of the
    // two comes first.
    EXPECT_EQ(order.back(), second.get()) << "the new section stands right around the one it split";
    EXPECT_EQ(titleLevelAt("Split here"), 1);
    EXPECT_EQ(sectionAt("moved"), made);
    EXPECT_EQ(textOf(first->valueForKey(*text("body")).get()), "keep\n");
    EXPECT_EQ(textOf(made->valueForKey(*text("body")).get()), "moved\n");
}

// Up: a level-2 section goes next to its former parent, its later siblings become its own.
TEST_F(SectionCommandTest, UpMovesALevelTwoSectionBesideItsParentWithItsLaterSiblings)
{
    root = newDocument();
    auto parent = newSection(root.get(), "Parent", "p\n");
    auto after = newSection(root.get(), "After", "a\n");
    auto b1 = newSection(parent.get(), "B1", "1\n");
    auto b2 = newSection(parent.get(), "B2", "2\n");
    auto b3 = newSection(parent.get(), "B3", "3\n");
    int index = 0;
    for (auto* each : {parent.get(), after.get()})
        setSortIndex(*each, index++);
    // Sort indexes count from 0 within each parent, so the count starts again for the lower level.
    index = 0;
    for (auto* each : {b1.get(), b2.get(), b3.get()})
        setSortIndex(*each, index++);
    showDocument(*root);
    // The beeps are counted from here, so that the later check sees only those of this test's
    // commands.
    const unsigned long before = beeps();
    view().setSelectedRange(Range {indexOf(std::string("B2")) + 1, 0});
    view().upSection(nullptr);
    EXPECT_EQ(beeps(), before);
    EXPECT_EQ(parentOf(*b2), root.get());
    EXPECT_EQ(subsectionsOf(*root), (std::vector<OVObject*> {parent.get(), b2.get(), after.get()}));
    EXPECT_EQ(subsectionsOf(*parent), (std::vector<OVObject*> {b1.get()}));
    EXPECT_EQ(subsectionsOf(*b2), (std::vector<OVObject*> {b3.get()}));
    // After goes from 1 to 2 to make room for B2 at 1. B1 keeps 0 below Parent, and B3, once 2
    // there, starts at 0 as the only child of B2.
    EXPECT_EQ((std::vector<int> {sortIndexOf(*parent), sortIndexOf(*b2), sortIndexOf(*after), sortIndexOf(*b1), sortIndexOf(*b3)}),
        (std::vector<int> {0, 1, 2, 0, 0}));
    EXPECT_EQ(titleLevelAt("B2"), 1);
    // B3 keeps its depth: it was on level 2 below Parent and is on level 2 below B2, which is now
    // on level 1.
    EXPECT_EQ(titleLevelAt("B3"), 2) << "only the moved title changes its level";

    // Outside a title: a beep; the root has no parent: silence.
    view().setSelectedRange(Range {indexOf(std::string("\n1\n")) + 1, 0});
    // The line ends in the search find the body line "1" and not the digit in the title "B1";
    // adding 1 steps over the first of them onto the line itself.
    view().upSection(nullptr);
    EXPECT_EQ(beeps(), before + 1);
}

// Down: the first subsection beeps; the second goes below the first, one level deeper.
TEST_F(SectionCommandTest, DownMovesTheSecondSubsectionBelowTheFirstAndBeepsOnTheFirst)
{
    root = newDocument();
    auto first = newSection(root.get(), "First", "f\n");
    auto second = newSection(root.get(), "Second", "s\n");
    auto third = newSection(root.get(), "Third", "t\n");
    int index = 0;
    for (auto* each : {first.get(), second.get(), third.get()})
        setSortIndex(*each, index++);
    showDocument(*root);
    view().setSelectedRange(Range {indexOf(std::string("First")), 0});
    view().downSection(nullptr);
    // The count is taken as it stands, not as a difference, so nothing before this command may
    // have beeped.
    EXPECT_EQ(beeps(), 1u) << "the first subsection has no sibling before it";
    EXPECT_EQ(parentOf(*first), root.get());

    // Two characters into the title is enough; the caret need not be at its start.
    view().setSelectedRange(Range {indexOf(std::string("Second")) + 2, 0});
    view().downSection(nullptr);
    EXPECT_EQ(beeps(), 1u);
    EXPECT_EQ(parentOf(*second), first.get());
    EXPECT_EQ(subsectionsOf(*first), (std::vector<OVObject*> {second.get()}));
    EXPECT_EQ(subsectionsOf(*root), (std::vector<OVObject*> {first.get(), third.get()}));
    // Third closes the gap and goes from 2 to 1, while Second starts again at 0 as the only child
    // of First.
    EXPECT_EQ((std::vector<int> {sortIndexOf(*first), sortIndexOf(*third), sortIndexOf(*second)}), (std::vector<int> {0, 1, 0}));
    EXPECT_EQ(titleLevelAt("Second"), 2);
    // Third moved up in the order but not in depth, so its title keeps level 1.
    EXPECT_EQ(titleLevelAt("Third"), 1);
}
