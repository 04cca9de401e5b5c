/*
 * Checks container views built from markup: first the tag's attributes and rows alone, then the
 * views bound to articles in an SQLite file. The fixture inserts three articles with deliberate
 * gaps and fetches them sorted by id. Its load() passes the groups in under the names "articles"
 * and "others", which the connectors use as targets. Each row connector binds one row to a key,
 * and one association serves the view as delegate and data source. A group's changes show in the
 * view after endOfEvent().
 */
#include "Appterra/Desktop/Containers/FBContainerRow.h"
#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Appterra/Desktop/Containers/FBItemView.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Facetta/ContainerViews/GSContainerRowAssociation.h"
#include "Facetta/ContainerViews/GSContainerViewAssociation.h"
#include "Facetta/ContainerViews/GSMarkupTagContainerRowConnector.h"
#include "Facetta/ContainerViews/GSMarkupTagContainerView.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupLoading.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Controls/Cell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A container view with the file keys of the form engine's views, reachable by name only.
class KeyedContainerView : public FBContainerView {
    // Makes the class known under its name, so that markup can ask for it with
    // instanceOf="KeyedContainerView".
    OBJECT_CLASS(KeyedContainerView)
public:
    using FBContainerView::FBContainerView;
    String* nameKey() const { return nameKey_.get(); }
    void setNameKey(String* key) { nameKey_ = key; }
    String* blobKey() const { return blobKey_.get(); }
    void setBlobKey(String* key) { blobKey_ = key; }

private:
    Ref<String> nameKey_;
    Ref<String> blobKey_;
};

// The base class has no such accessors, so code that knows only FBContainerView reaches them by
// these selector names. The names must match the attributes: nameKey is set through "setNameKey:"
// and read through "nameKey".
DEFINE_CLASS(KeyedContainerView, FBContainerView,
    c.method("nameKey", &KeyedContainerView::nameKey);
    c.method("setNameKey:", &KeyedContainerView::setNameKey);
    c.method("blobKey", &KeyedContainerView::blobKey);
    c.method("setBlobKey:", &KeyedContainerView::setBlobKey););

// The same with an image key.
class ImageKeyContainerView : public FBContainerView {
    OBJECT_CLASS(ImageKeyContainerView)
public:
    using FBContainerView::FBContainerView;
    // A fixed key without a setter: the view offers an image key without any markup attribute.
    Ref<String> imageKey() const { return "picture"_s; }
};

DEFINE_CLASS(ImageKeyContainerView, FBContainerView, c.method("imageKey", &ImageKeyContainerView::imageKey););

namespace {

Ref<GSMarkupCarrier> loadContainerText(const std::string& objects, const std::string& connectors, const Dictionary* table = nullptr)
{
    // The table's entries can be named in the markup like objects with an id, which is how
    // connectors find "articles" and "others".
    return loadGSMarkupFromStringTable(*String::withUTF8(objectsDocument(objects, connectors)), nullptr, table);
}

FBContainerView& containerOf(const GSMarkupCarrier& carrier)
{
    // The view is looked up under the fixed id "files", so markup used with this helper must give
    // its container view that id.
    auto* view = as<FBContainerView>(carrier.platformObjectForKey("files"_s.get()));
    EXPECT_TRUE(view);
    return *view;
}

std::string rowSummary(const Object* entry)
{
    // Gives identifier, kind and format, with "-" for a missing text. The kind follows the format:
    // 0 without one, 1 for a number format, 2 for a date format, so the row "made" reads "made 2
    // %d.%m.%Y".
    auto* row = as<const FBContainerRow>(entry);
    auto text = [](const String* value) { return value ? value->utf8() : std::string("-"); };
    return text(row->identifier()) + " " + std::to_string(row->kind()) + " " + text(row->format());
}

bool sameImage(const Object* image, const Image* expected)
{
    // Compares TIFF data, because the same picture may come as two separate objects. Null on
    // either side, or an object that is no image, gives false, so a missing image does not match a
    // missing expectation.
    auto* shown = as<const Image>(image);
    return shown && expected && shown->TIFFRepresentation()->isEqual(expected->TIFFRepresentation().get());
}

} // namespace

TEST(ContainerViewTag, AttributesSetUpTheViewAndRowsJoinInOrder)
{
    ensureApplication();
    // The flags are spelled "yes", "y", "YES" and "1" on purpose, as each has to count as true.
    // Dragging is given as "no" because it is on by default, so another value would show nothing.
    auto carrier = loadContainerText(R"(<containerView id="files" instanceOf="KeyedContainerView" allowsDeletion="yes" confirmDeletion="y"
        allowsMultipleSelection="YES" allowsEmptySelection="1" backgroundColor="00FF00" draggingEnabled="no" nameKey="fileName" blobKey="blob">
          <containerRow identifier="title"/>
          <label id="stray"/>
          <containerRow identifier="made" dateFormat="%d.%m.%Y" numberFormat="0.00"/>
          <containerRow numberFormat="000"/>
        </containerView>)",
        "");
    ASSERT_TRUE(carrier);
    auto& view = containerOf(*carrier);
    EXPECT_TRUE(as<KeyedContainerView>(&view));
    EXPECT_TRUE(view.allowsDeletion());
    EXPECT_TRUE(view.confirmDeletion());
    EXPECT_TRUE(view.allowsMultipleSelection());
    EXPECT_TRUE(view.allowsEmptySelection());
    EXPECT_FALSE(view.draggingEnabled());
    // The six hex digits are read in pairs as red, green and blue: 00FF00 becomes 0, 1, 0, in the
    // calibrated colour space.
    EXPECT_TRUE(view.backgroundColor()->isEqual(Color::colorWithCalibratedRed(0, 1, 0, 1).get()));
    EXPECT_EQ(textOfValue(as<KeyedContainerView>(&view)->nameKey()), "fileName");
    EXPECT_EQ(textOfValue(as<KeyedContainerView>(&view)->blobKey()), "blob");
    // The view's target is its tag object, not the carrier or the owner. The double action goes
    // there, so the tag also has to be an FBContainerViewDoubleClickTarget, which the cast below
    // checks.
    EXPECT_EQ(view.target(), carrier->tagObjectForKey("files"_s.get()));
    ASSERT_TRUE(view.doubleAction());
    EXPECT_EQ(view.doubleAction()->name(), "performDoubleActionsWithFlags:");
    EXPECT_TRUE(dynamic_cast<FBContainerViewDoubleClickTarget*>(view.target()));

    // The date format wins over the number format; the label child is no row.
    std::vector<std::string> rows;
    for (const Ref<Object>& row : *view.containerRows()) {
        rows.push_back(rowSummary(row.get()));
        // Rows point back at their view, and joining has to set that link.
        EXPECT_EQ(as<FBContainerRow>(row.get())->containerView(), &view);
    }
    // The row with both formats keeps the date format and has kind 2. A row without identifier
    // still joins, in its place.
    EXPECT_EQ(rows, (std::vector<std::string> {"title 0 -", "made 2 %d.%m.%Y", "- 1 000"}));
}

TEST(ContainerViewTag, UnsetAttributesGiveTheDefaults)
{
    ensureApplication();
    // "maybe" and "not a colour" cannot be read, and must give the same result as attributes left
    // out. The nameKey attribute has no accessor on a plain view and must not stop the loading.
    auto carrier = loadContainerText(R"(<containerView id="files" allowsDeletion="maybe" backgroundColor="not a colour" nameKey="fileName"/>)", "");
    ASSERT_TRUE(carrier);
    auto& view = containerOf(*carrier);
    EXPECT_FALSE(view.allowsDeletion());
    EXPECT_FALSE(view.confirmDeletion());
    EXPECT_FALSE(view.allowsMultipleSelection());
    EXPECT_FALSE(view.allowsEmptySelection());
    // The one flag here that defaults to true.
    EXPECT_TRUE(view.draggingEnabled());
    EXPECT_TRUE(view.backgroundColor()->isEqual(Color::colorWithDeviceRed(115.0 / 255.0, 161.0 / 255.0, 1.0, 1.0).get()));
    EXPECT_EQ(view.frame(), makeRect(0, 0, 100, 100));
    // A view without rows answers with null and not with an empty array, so code that walks the
    // rows must check first.
    EXPECT_EQ(view.containerRows(), nullptr) << "no rows";
}

// Articles on an SQLite file, with a class each ("class", a to-one to "Test_Class") and a file
// name, shown in markup container views through container row connectors.
class ContainerViewTagBinding : public DatabaseContextTest {
protected:
    void SetUp() override
    {
        ensureApplication();
        // Runs before the inserts and fetches, which use the inherited file and context.
        DatabaseContextTest::SetUp();
        // Noon of a mid-month day in the local zone reads as that day in every time zone.
        const auto changed = static_cast<long long>(Date::dateWithYear(2025, 6, 15, 12, 0, 0, nullptr)->timeIntervalSince1970());
        // The gaps are what the tests work with. Invoice has every value, Offer lacks the changed
        // date and has a file name without extension, and Draft has no stock, date, class or file
        // name. A new article would change the expected titles and counts.
        runSQL(*file, "BEGIN;"
                      "INSERT INTO TEST_CLASS (ID, NAME) VALUES (1, 'Person');"
                      "INSERT INTO TEST_ARTICLE (ID, NAME, STOCK, CHANGED, CLASSID, FILENAME) VALUES (1, 'Invoice', 7, "
                + std::to_string(changed)
                + ", 1, 'report.pdf');"
                  "INSERT INTO TEST_ARTICLE (ID, NAME, STOCK, CLASSID, FILENAME) VALUES (2, 'Offer', 42, 1, 'notes');"
                  "INSERT INTO TEST_ARTICLE (ID, NAME, STOCK) VALUES (3, 'Draft', NULL);"
                  "COMMIT;");
        // Fetched after the inserts, as the groups show what was in the file at that moment.
        articles = fetchedGroup("Test_Article");
        others = fetchedGroup("Test_Class");
    }
    void TearDown() override
    {
        // The carrier is null when a test failed before or during loading.
        if (carrier)
            carrier->shutdown();
        carrier = nullptr;
        // Lets waiting notifications run after the bindings are gone and before the base class
        // takes its part down.
        endOfEvent();
        DatabaseContextTest::TearDown();
    }

    Ref<OVModel> makeModel() override
    {
        // Extends the shop model, which already has Test_Article, by the class entity and the two
        // columns used here. The join from classId to id makes the key path "class.name" work;
        // false as the last argument makes it a to-one.
        auto model = shopModel();
        auto type = tableEntity(*model, "Test_Class", "TEST_CLASS");
        typedAttribute(*type, "name", "String");
        auto article = model->entityNamed(*text("Test_Article"));
        typedAttribute(*article, "classId", "Integer")->setIsForeignKey(true);
        typedAttribute(*article, "fileName", "String");
        addJoinRelationship(*article, "class", *type, "classId", "id", false);
        return model;
    }

    Ref<OVDisplayGroup> fetchedGroup(const char* entityName)
    {
        auto group = OVDisplayGroup::createDisplayGroupForEntityNamed(*text(entityName), context.get());
        // Sorted by id because the tests address articles by index: 0 is Invoice, 1 is Offer, 2 is
        // Draft. Without an ordering, SQL promises no order.
        group->setSortOrderings(Array::withObjects({SRSortOrdering::sortOrderingWithKey(*text("id"), true)}).get());
        group->fetch();
        endOfEvent();
        return group;
    }

    // Loads the view in a scroll view, with its rows and their connectors, and lets it fill in.
    void load(const std::string& containerView, const std::string& connectors, const std::string& otherObjects = "")
    {
        // The rows' ids in the first string are the sources of the connectors in the second.
        // otherObjects stands beside the scroll view, for controls that are not part of the
        // container.
        const std::string objects = R"(<scrollView width="400" height="300">)" + containerView + "</scrollView>" + otherObjects;
        auto table = MutableDictionary::dictionary();
        table->setObjectForKey(articles.get(), "articles");
        table->setObjectForKey(others.get(), "others");
        // Replaces the earlier carrier without shutting it down, so a test that loads twice calls
        // shutdown() in between.
        carrier = loadContainerText(objects, connectors, table.get());
        // A fatal assertion leaves only this function, not the calling test.
        ASSERT_TRUE(carrier);
        // The items are laid out by the end of the event, so titles and images can be read as soon
        // as load() returns.
        endOfEvent();
    }

    FBContainerView& view() const { return containerOf(*carrier); }

    std::vector<std::string> shownTitles() const { return shownTitles(view()); }
    static std::vector<std::string> shownTitles(const FBContainerView& shown)
    {
        std::vector<std::string> titles;
        // Goes through the subviews in order and skips those that are no item views.
        for (const Ref<View>& subview : shown.subviews())
            if (auto* item = as<FBItemView>(subview.get()))
                titles.push_back(item->textCell()->stringValue()->utf8());
        return titles;
    }

    Object* imageOfItem(FBContainerView& shown, size_t index) const
    {
        // Counts subviews directly, so the index fits the article only while the subviews are the
        // items in order. An index past the end throws, which fails the test instead of reading
        // stray memory.
        auto* item = as<FBItemView>(shown.subviews().at(index).get());
        return item ? item->imageCell()->objectValue() : nullptr;
    }

    size_t containerObserversOf(OVDisplayGroup& group) const
    {
        // Counts only the two association classes of the container view, as other observers of the
        // group would blur the number.
        size_t count = 0;
        Ref<Array> observers = OVObserverCenter::observersForObject(&group);
        for (const Ref<Object>& observer : *observers)
            if (as<GSContainerRowAssociation>(observer.get()) || as<GSContainerViewAssociation>(observer.get()))
                ++count;
        return count;
    }

    Ref<OVDisplayGroup> articles;
    Ref<OVDisplayGroup> others;
    Ref<GSMarkupCarrier> carrier;
};

TEST_F(ContainerViewTagBinding, TitlesHaveOneLinePerRowAndLeaveOutMissingValues)
{
    // The stock 7 becomes "7.00" by the row's format. An article without a date loses that line
    // altogether, leaving no blank one, so Offer has two lines and Draft one.
    load(R"(<containerView id="files">
              <containerRow id="name" identifier="name"/>
              <containerRow id="stock" identifier="stock" numberFormat="0.00"/>
              <containerRow id="changed" identifier="changed" dateFormat="%d.%m.%Y"/>
              <containerRow id="unbound" identifier="unbound"/>
            </containerView>)",
        R"(<containerRowConnector source="changed" target="articles" key="changed"/>
           <containerRowConnector source="name" target="articles" key="name"/>
           <containerRowConnector source="stock" target="articles" key="stock"/>)");
    // The rows' order, not the connectors', orders the lines; the unbound row shows nothing.
    EXPECT_EQ(shownTitles(), (std::vector<std::string> {"Invoice\n7.00\n15.06.2025", "Offer\n42.00", "Draft"}));

    // A changed value shows once the group tells of it.
    as<OVObject>(articles->displayedObjects().objectAtIndex(1))->takeValueForKey("Quote"_s.get(), "name"_key);
    // Sent after the value was changed: the view reads the titles anew by the end of the event, so
    // it finds "Quote". The stock line must come out as before.
    OVObserverCenter::notifyObserversObjectWillChange(articles.get());
    endOfEvent();
    EXPECT_EQ(shownTitles().at(1), "Quote\n42.00");
}

TEST_F(ContainerViewTagBinding, AClassNameKeyIsBracketedAndOtherTextsAreNot)
{
    load(R"(<containerView id="files"><containerRow id="kind" identifier="kind"/><containerRow id="file" identifier="file"/></containerView>)",
        R"(<containerRowConnector source="kind" target="articles" key="self.class.name"/>
           <containerRowConnector source="file" target="articles" key="fileName"/>)");
    // Brackets go around a value that exists. Draft has neither class nor file name and gives an
    // empty title, not "[]".
    EXPECT_EQ(shownTitles(), (std::vector<std::string> {"[Person]\nreport.pdf", "[Person]\nnotes", ""}));
}

TEST_F(ContainerViewTagBinding, RowsOfOneViewShareOneViewAssociationOverTheFirstRowsGroup)
{
    // The two rows are bound to different groups, so the checks can tell which group supplies the
    // items.
    load(R"(<containerView id="files"><containerRow id="a" identifier="a"/><containerRow id="b" identifier="b"/></containerView>)",
        R"(<containerRowConnector source="a" target="articles" key="name"/>
           <containerRowConnector source="b" target="others" key="name"/>)");
    // One object has to be both delegate and data source; a second association for row "b" would
    // replace it here.
    auto* viewAssociation = as<GSContainerViewAssociation>(view().delegate());
    ASSERT_TRUE(viewAssociation);
    EXPECT_EQ(view().dataSource(), viewAssociation);
    EXPECT_EQ(viewAssociation->displayGroupForAspect("source"_key), articles.get());
    std::vector<GSContainerRowAssociation*> rows;
    for (const Ref<GSMarkupConnector>& connector : carrier->connectors())
        rows.push_back(as<GSMarkupTagContainerRowConnector>(connector.get())->association());
    // Asserted before the two indexed reads below. The connectors keep the order written, so
    // rows[0] belongs to "a".
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(viewAssociation->rowAssociationForIdentifier(&"a"_key), rows[0]);
    EXPECT_EQ(viewAssociation->rowAssociationForIdentifier(&"b"_key), rows[1]);
    // The articles are observed twice, by row "a" and by the view association, and the class group
    // once, by row "b".
    EXPECT_EQ(containerObserversOf(*articles), 2u) << "the first row and the one view association";
    EXPECT_EQ(containerObserversOf(*others), 1u);
    // There are three articles but one class, so three items mean that the first row's group was
    // used.
    EXPECT_EQ(shownTitles().size(), 3u) << "the articles are the items";
}

TEST_F(ContainerViewTagBinding, ImagesComeFromTheImageKeyTheFileTypeOrTheDefault)
{
    Ref<Image> enterpriseObject = Image::imageWithContentsOfFile(*pathForResource(*"EnterpriseObject"_s, &"tiff"_key, *"Facetta"_s));
    ASSERT_TRUE(enterpriseObject);
    // The expected icon is asked for by the bare extension, the part of "report.pdf" that decides
    // the image.
    Ref<Image> pdfIcon = Workspace::iconForFileType(*"pdf"_s);
    ASSERT_TRUE(pdfIcon);
    const std::string row = R"(<containerRow id="name" identifier="name"/>)";
    const std::string connector = R"(<containerRowConnector source="name" target="articles" key="name"/>)";

    // With nameKey naming fileName, the three articles cover a known extension, a name without one
    // and no name at all; the last two fall back to the default picture.
    load(R"(<containerView id="files" instanceOf="KeyedContainerView" nameKey="fileName">)" + row + "</containerView>", connector);
    EXPECT_TRUE(sameImage(imageOfItem(view(), 0), pdfIcon.get())) << "report.pdf";
    EXPECT_TRUE(sameImage(imageOfItem(view(), 1), enterpriseObject.get())) << "a name without extension";
    EXPECT_TRUE(sameImage(imageOfItem(view(), 2), enterpriseObject.get())) << "no name";
    carrier->shutdown();

    load(R"(<containerView id="files">)" + row + "</containerView>", connector);
    // The same article showed the PDF icon above. Without a name key the view has nowhere to look
    // for the file name.
    EXPECT_TRUE(sameImage(imageOfItem(view(), 0), enterpriseObject.get())) << "a view without name key";
    auto* plain = as<GSContainerViewAssociation>(view().delegate());
    ASSERT_TRUE(plain);
    // Compares pointers, unlike sameImage(): two articles must get the very same object, so the
    // default is loaded once and not for each item.
    EXPECT_EQ(plain->containerViewImageForItem(&view(), articles->displayedObjects().objectAtIndex(0)),
        plain->containerViewImageForItem(&view(), articles->displayedObjects().objectAtIndex(1)))
        << "one default image per view association";
    carrier->shutdown();

    // The image key's value is the image, even when there is none.
    load(R"(<containerView id="files" instanceOf="ImageKeyContainerView">)" + row + "</containerView>", connector);
    auto* keyed = as<GSContainerViewAssociation>(view().delegate());
    ASSERT_TRUE(keyed);
    // The article has no picture, and the result stays null. A view with an image key does not
    // fall back to the default image.
    EXPECT_EQ(keyed->containerViewImageForItem(&view(), articles->displayedObjects().objectAtIndex(0)), nullptr);
}

TEST_F(ContainerViewTagBinding, AConnectorWithoutDisplayGroupOrRowBindsNothing)
{
    LogCapture log;
    // The three connectors fail in turn on a target that is no group, a source that is no row, and
    // a missing key.
    load(R"(<containerView id="files"><containerRow id="name" identifier="name"/></containerView>)",
        R"(<containerRowConnector source="name" target="caption" key="name"/>
           <containerRowConnector source="caption" target="articles" key="name"/>
           <containerRowConnector source="name" target="articles"/>)",
        R"(<label id="caption"/>)");
    EXPECT_TRUE(carrier->connectors().empty());
    EXPECT_EQ(view().delegate(), nullptr);
    // Three failures but two lines, so at least one connector is dropped silently. The size is
    // asserted because the lines are indexed next.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "target of container row connector must be of kind OVDisplayGroup");
    // A position of 0 from rfind() with start 0 means that the line begins with this text; the
    // rest of it is left open.
    EXPECT_EQ(log.lines[1].rfind("displayGroup ", 0), 0u) << log.lines[1];
}

TEST_F(ContainerViewTagBinding, AfterShutdownAChangeReachesNoBinding)
{
    load(R"(<containerView id="files"><containerRow id="a" identifier="a"/><containerRow id="b" identifier="b"/></containerView>)",
        R"(<containerRowConnector source="a" target="articles" key="name"/>
           <containerRowConnector source="b" target="articles" key="stock"/>)");
    // Keeps the view alive after the carrier lets go of it, so it can still be asked for its
    // titles.
    Ref<FBContainerView> shown(&view());
    // Two row associations and one view association. Without this starting number, the zero after
    // shutdown would prove little.
    ASSERT_EQ(containerObserversOf(*articles), 3u);
    const std::vector<std::string> before = shownTitles(*shown);

    carrier->shutdown();
    endOfEvent();
    EXPECT_EQ(containerObserversOf(*articles), 0u);
    EXPECT_EQ(shown->delegate(), nullptr);
    // The target was the tag object, which may go away with the carrier, so the view must not keep
    // pointing at it.
    EXPECT_EQ(shown->target(), nullptr) << "double clicks go nowhere";
    EXPECT_EQ(shown->dataSource(), nullptr);
    as<OVObject>(articles->displayedObjects().objectAtIndex(0))->takeValueForKey("Renamed"_s.get(), "name"_key);
    // The same steps make a new name show in a bound view, as the titles test does with "Quote".
    // Unchanged titles here therefore mean that the binding is gone, not that the notice was
    // missing.
    OVObserverCenter::notifyObserversObjectWillChange(articles.get());
    endOfEvent();
    EXPECT_EQ(shownTitles(*shown), before) << "the view no longer hears of the group";
}
