// The element kinds other than boxes and tab views, one table per group: a record in, the record
// written back and the markup, then the operations the designer and the form use.

#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/Elements/UIButtonElement.h"
#include "Desivo/Elements/UIListElements.h"
#include "Desivo/Elements/UIMediaElements.h"
#include "Desivo/Elements/UIOutlineViewElement.h"
#include "Desivo/Elements/UISliderElement.h"
#include "Desivo/Elements/UISpaceElement.h"
#include "Desivo/Elements/UITableColumn.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Desivo/Elements/UIUploadElement.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Desivo/tests/MarkupTestSupport.h"
#include "Platform/Core/Values/Number.h"

namespace {

// Lists the keys in column order. A column without a key appears as "(nil)", which is how the
// tests recognise a freshly inserted one.
std::vector<std::string> columnKeysOf(const UITableViewElement& table)
{
    std::vector<std::string> keys;
    for (const auto& column : table.columns())
        keys.push_back(textOfValue(column->key()));
    return keys;
}

// Each case gives a kind, the body of its record, the record expected back and the markup expected
// from it. The written record keeps more than the markup shows: a width of 72.9 stays 72.9 in the
// record and becomes 72 in the markup, and the comboAspect of a column whose cell is 0 is stored
// without appearing in the markup.
TEST(ElementKinds, TableAndContainerViews)
{
    // Both kinds are wrapped in this scroll view. The expand attributes are there unless the
    // record sets hExpand or vExpand to 0, which is why the second case spells out its own opening
    // tag.
    const std::string scrollView = "<scrollView width=\"300\" height=\"100\" halign=\"expand\" valign=\"expand\">\n";
    // The flags are written back even when the record did not name them, so cases that leave them
    // all out can share this text.
    const std::string defaultFlags = "draggingEnabled = 0; allowsMultipleSelection = 0; allowsEmptySelection = 0; allowsDeletion = 0; "
                                     "confirmDeletion = 0; plainWebTable = 0; submitAfterChangingSelection = 0;";
    // A column's type picks the attribute its format goes to: 1 gives numberFormat, 2 and 3 give
    // dateFormat. An entry of columns that is no dictionary, like the text "no column", is
    // dropped. An empty instanceOf is not written back, and neither is the container's imageData.
    // An empty blobKey is kept in both record and markup, so empty and absent differ there.
    // plainWebTable and submitAfterChangingSelection are stored but leave no trace in the markup.
    expectElementCases({
        {"TableView",
            R"(columns = ({ key = price; label = Price; width = 72.9; type = 1; format = "0.00"; alignment = 1; editable = 1; },
                          { key = unit; label = Unit; cell = 0; comboAspect = units; type = 3; format = "%d"; alignment = 3; });)",
            R"({ columns = ({ key = price; label = Price; format = "0.00"; alignment = 1; type = 1; cell = 0; width = 72.9; editable = 1; },
                            { key = unit; label = Unit; format = "%d"; comboAspect = units; alignment = 3; type = 3; cell = 0; width = 0; editable = 0; });
                 sortOrderingsModifiable = 1; )"
                + defaultFlags + " }",
            scrollView + "<tableView instanceOf=\"FormTableView\" id=\"7\" sortOrderingsModifiable=\"YES\">\n"
                         "<tableColumn identifier=\"price\" title=\"Price\" id=\"7_0\" editable=\"YES\" width=\"72\" alignment=\"1\" numberFormat=\"0.00\"/>\n"
                         "<tableColumn identifier=\"unit\" title=\"Unit\" id=\"7_1\" editable=\"NO\" width=\"0\" alignment=\"3\" dateFormat=\"%d\"/>\n"
                         "</tableView>\n</scrollView>\n"},
        {"TableView",
            R"(allowsMultipleSelection = 1; allowsEmptySelection = 1; allowsDeletion = 1; confirmDeletion = 1; draggingEnabled = 1;
               plainWebTable = 1; submitAfterChangingSelection = 1; sortOrderingsModifiable = 0; instanceOf = ""; hExpand = 0; vExpand = 0;
               columns = ({ key = done; cell = 2; }, "no column");)",
            R"({ columns = ({ key = done; alignment = 0; type = 0; cell = 2; width = 0; editable = 0; }); draggingEnabled = 1;
                 allowsMultipleSelection = 1; allowsEmptySelection = 1; allowsDeletion = 1; confirmDeletion = 1; plainWebTable = 1;
                 submitAfterChangingSelection = 1; sortOrderingsModifiable = 0; hExpand = 0; vExpand = 0; })",
            "<scrollView width=\"300\" height=\"100\">\n<tableView instanceOf=\"FormTableView\" id=\"7\" allowsMultipleSelection=\"YES\" "
            "allowsEmptySelection=\"YES\" allowsDeletion=\"YES\" confirmDeletion=\"YES\" draggingEnabled=\"YES\">\n"
            "<tableColumn identifier=\"done\" title=\"\" id=\"7_0\" cellKind=\"2\" editable=\"NO\" width=\"0\"/>\n</tableView>\n</scrollView>\n"},
        {"ContainerView", R"(blobKey = ""; imageData = <0102>; columns = ({ key = name; type = 2; format = "%Y"; });)",
            R"({ columns = ({ key = name; format = "%Y"; alignment = 0; type = 2; cell = 0; width = 0; editable = 0; }); sortOrderingsModifiable = 1;
                 blobKey = ""; customImage = 0; )"
                + defaultFlags + " }",
            scrollView + "<containerView id=\"7\" blobKey=\"\">\n<containerRow identifier=\"name\" id=\"7_0\" dateFormat=\"%Y\"/>\n</containerView>\n</scrollView>\n"},
        {"ContainerView", "blobKey = file; imageKey = picture; nameKey = name; customImage = 1; allowsDeletion = 1; instanceOf = \"\";",
            R"({ columns = (); sortOrderingsModifiable = 1; imageKey = picture; blobKey = file; nameKey = name; customImage = 1;
                 draggingEnabled = 0; allowsMultipleSelection = 0; allowsEmptySelection = 0; allowsDeletion = 1; confirmDeletion = 0;
                 plainWebTable = 0; submitAfterChangingSelection = 0; })",
            scrollView + "<containerView instanceOf=\"FormContainerView\" id=\"7\" allowsDeletion=\"YES\" imageKey=\"picture\" blobKey=\"file\" "
                         "nameKey=\"name\">\n</containerView>\n</scrollView>\n"},
    });
}

TEST(ElementKinds, TableColumnsAreMovedInsertedAndNamedByTheirTable)
{
    auto table = as<UITableViewElement>(elementOfRecord("TableView", "columns = ({ key = A; }, { key = B; }, { key = C; });"));
    // The target index counts after the column has been taken out: A leaves B, C and then lands at
    // index 2, the end.
    table->moveColumnAtIndex(0, 2);
    EXPECT_EQ(columnKeysOf(*table), (std::vector<std::string> {"B", "C", "A"}));
    // Three columns have the indices 0 to 2, so 3 is out of range as target and as source. Moving
    // ignores such an index, whereas inserting and asking for a label throw.
    table->moveColumnAtIndex(0, 3);
    table->moveColumnAtIndex(3, 0);
    EXPECT_EQ(columnKeysOf(*table), (std::vector<std::string> {"B", "C", "A"})) << "indices that name no column change nothing";

    // A column's identifier joins the form prefix, the table's identifier and the column's index,
    // here P, 7 and 2. It follows the position, so moving a column changes it.
    table->setFormPrefix("P"_s.get());
    EXPECT_EQ(textOfValue(table->identifierForColumnAtIndex(2).get()), "P_7_2");

    // Starting from B, C, A, the first insertion puts an empty column at the front and the second
    // puts one at index 2, between B and C. That leaves five columns, and the indices used from
    // here on refer to them.
    table->insertColumnAtIndex(0);
    EXPECT_FALSE(table->plainWebTable());
    table->insertColumnAtIndex(2);
    EXPECT_TRUE(table->plainWebTable()) << "a column after the first makes a plain web table";
    EXPECT_EQ(columnKeysOf(*table), (std::vector<std::string> {"(nil)", "B", "(nil)", "C", "A"}));
    // Index 5 is one past the last of the five columns.
    EXPECT_THROW(table->labelForColumnAtIndex(5), RangeException);
    EXPECT_THROW(table->insertColumnAtIndex(6), RangeException);

    // The combo aspect is stored whatever the cell is. It is merely not answered while the column
    // has a text cell, and it reappears once the cell becomes a combo cell, so changing the cell
    // back and forth loses nothing.
    table->setCellForColumnAtIndex(UITableColumn::textCell, 1);
    table->setComboAspectForColumnAtIndex("units"_s.get(), 1);
    EXPECT_FALSE(table->comboAspectForColumnAtIndex(1)) << "only a combo cell answers its combo aspect";
    table->setCellForColumnAtIndex(UITableColumn::comboCell, 1);
    EXPECT_EQ(textOfValue(table->comboAspectForColumnAtIndex(1).get()), "units");

    // Type 3 answers no formatter, and that answer is not kept: changing the type to 1 afterwards
    // still makes one.
    table->setTypeForColumnAtIndex(3, 1);
    EXPECT_FALSE(table->formatterForColumnAtIndex(1)) << "formatter kind 3 writes dateFormat but makes no formatter";
    table->setTypeForColumnAtIndex(1, 1);
    auto* formatter = table->formatterForColumnAtIndex(1);
    // The test has to stop on null here, because two null answers would compare equal below and
    // seem to prove that the formatter is kept.
    ASSERT_TRUE(formatter);
    // The formatter made for type 1 stays in place after the change to type 2. The type therefore
    // has to be right before the formatter is first asked for.
    table->setTypeForColumnAtIndex(2, 1);
    EXPECT_EQ(table->formatterForColumnAtIndex(1), formatter) << "the formatter is made once";

    // Only the answer is changed to 0. In the markup cases above, a column with alignment 3 still
    // writes 3.
    table->setAlignmentForColumnAtIndex(3, 1);
    EXPECT_EQ(table->alignmentForColumnAtIndex(1), 0u) << "justified shows as left";
    // The capture has to exist before the width is set, since setting it is what writes the line.
    LogCapture log;
    table->setWidthForColumnAtIndex(72.9f, 1);
    EXPECT_TRUE(log.containsText("setWidth 72.9"));
    EXPECT_FLOAT_EQ(table->widthForColumnAtIndex(1), 72.9f);
    // The width text does not follow the stored width: it is 50 while the column holds 72.9.
    EXPECT_EQ(textOfValue(table->columnAtIndex(1).widthString().get()), "50");

    // These keys are answered by the table itself, not by a column. Its own width keeps its
    // fraction, and the count of 5 includes the two columns inserted above.
    EXPECT_EQ(textOfValue(table->valueForKey(*"width"_s).get()), "300.7");
    EXPECT_EQ(textOfValue(table->valueForKey(*"owner"_s).get()), "#NSOwner");
    EXPECT_EQ(as<Array>(table->valueForKey(*"columns"_s))->count(), 5u);
}

// For a Value, secure chooses the secure text field class in the markup, but a class named by the
// record wins, as PinField does. The chosen class is not stored in the record. A format reaches
// the markup only with type 1 or 2 and is merely stored with type 0. An alignment of 7 is stored
// as 7 and shown as left, while 0 writes no attribute. An empty label is stored but makes no label
// element.
TEST(ElementKinds, ValueInfoAndTextViews)
{
    // The instanceOf of a TextView may name two classes: the part before # goes to the scroll view
    // and the part after it to the text view. Without #, the whole name belongs to the text view.
    // Setting hExpand to 0 removes halign from the scroll view only, as the inner view always
    // fills it. An empty text closes the tag at once. The url and the alignment of an Info are
    // stored without appearing in its markup.
    expectElementCases({
        {"Value", "", "{ type = 0; alignment = 0; editable = 1; secure = 0; upload = 0; }", R"(<textField halign="expand" id="7" width="300"/>)"},
        {"Value", R"(secure = 1; label = "Password:"; hExpand = 0; editable = 0; upload = 1; alignment = 2;)",
            R"({ type = 0; alignment = 2; label = "Password:"; editable = 0; secure = 1; upload = 1; hExpand = 0; })",
            R"(<label>Password:</label><textField id="7" width="300" alignment="center" editable="NO" upload="YES" instanceOf="GSSecureTextField"/>)"},
        {"Value", R"(secure = 1; instanceOf = PinField; type = 2; format = "%d.%m.%Y";)",
            R"({ type = 2; alignment = 0; format = "%d.%m.%Y"; editable = 1; secure = 1; upload = 0; instanceOf = PinField; })",
            R"(<textField halign="expand" id="7" width="300" instanceOf="PinField" dateFormat="%d.%m.%Y"/>)"},
        {"Value", R"(type = 1; format = "0.00"; label = "";)", R"({ type = 1; alignment = 0; label = ""; format = "0.00"; editable = 1; secure = 0; upload = 0; })",
            R"(<textField halign="expand" id="7" width="300" numberFormat="0.00"/>)"},
        {"Value", R"(type = 0; format = "0.00"; alignment = 7;)", R"({ type = 0; alignment = 7; format = "0.00"; editable = 1; secure = 0; upload = 0; })",
            R"(<textField halign="expand" id="7" width="300" alignment="left"/>)"},
        {"Info", "", "{ alignment = 0; }", R"(<label id="7"></label>)"},
        {"Info", R"(text = "Total:"; hExpand = 1; vExpand = 1; htmlTag = h2; url = "http://example.org"; alignment = 1;)",
            R"({ alignment = 1; text = "Total:"; url = "http://example.org"; htmlTag = h2; hExpand = 1; vExpand = 1; })",
            R"(<label id="7" halign="expand" valign="expand" htmlTag="h2">Total:</label>)"},
        {"TextView", R"(instanceOf = "NotesScroller#NotesView"; text = "a < b";)",
            R"({ type = 0; text = "a < b"; instanceOf = "NotesScroller#NotesView"; editable = 1; })",
            "<scrollView width=\"300\" height=\"100\" halign=\"expand\" valign=\"expand\" instanceOf=\"NotesScroller\">\n"
            "<textView halign=\"expand\" valign=\"expand\" id=\"7\" width=\"300\" height=\"100\" instanceOf=\"NotesView\">a &lt; b</textView></scrollView>\n"},
        {"TextView", R"(instanceOf = NotesView; editable = 0; hExpand = 0; type = 1; text = "";)",
            R"({ type = 1; text = ""; instanceOf = NotesView; hExpand = 0; editable = 0; })",
            "<scrollView width=\"300\" height=\"100\" valign=\"expand\">\n"
            "<textView halign=\"expand\" valign=\"expand\" id=\"7\" width=\"300\" height=\"100\" instanceOf=\"NotesView\" editable=\"NO\"/></scrollView>\n"},
    });
}

TEST(ElementKinds, ValueElementTablesAndGridColumns)
{
    struct {
        const char* className;
        int32_t type;
    } types[] = {{"NSDecimalNumber", 1}, {"NSNumber", 1}, {"NSCalendarDate", 2}, {"NSString", 0}, {nullptr, 0}};
    // The nil row passes a null string, not an empty one, and gets type 0 like NSString. The
    // message needs its own text for that row because a null character pointer must not be
    // streamed.
    for (const auto& [className, type] : types)
        EXPECT_EQ(UIValueElement::typeFromValueClassName(className ? String::withUTF8(className).get() : nullptr), type) << (className ? className : "nil");
    struct {
        const char* name;
        uint64_t alignment;
    } alignments[] = {{"NSCenterTextAlignment", 2}, {"NSLeftTextAlignment", 0}, {"", 4}, {"center", 4}};
    // A name that is not one of the alignment constants gives 4, a value apart from those of left
    // and center. Neither the empty text nor the plain word center is accepted.
    for (const auto& [name, alignment] : alignments)
        EXPECT_EQ(UIValueElement::alignmentFromString(String::withUTF8(name).get()), alignment) << name;

    // Making an element directly differs from reading an empty record: the Value cases above show
    // that a record without the key reads as editable.
    auto value = make<UIValueElement>();
    EXPECT_TRUE(value->isKeyViewElement());
    EXPECT_FALSE(value->editable()) << "the designer's new fields are not editable until it says so";
    EXPECT_EQ(value->numberOfTagColumns(), 1);
    // The label takes a tag column of its own beside the field, so setting one raises the count
    // from 1 to 2.
    value->setLabel("Name"_s.get());
    EXPECT_EQ(value->numberOfTagColumns(), 2);
}

TEST(ElementKinds, ChoicesAndActions)
{
    // The table must be in place while the markup is made. Titles are translated only there, so
    // the written records keep the original words: Red is saved as Red and shown as Rot. Green has
    // no entry and stays as it is. The bold title does have an entry, yet it is shown untranslated
    // with its tags escaped.
    TranslationScope translations(R"({ Red = Rot; Colour = Farbe; "<b>Bold</b>" = Fett; Volume = "Lautstärke"; })");
    // A button's type gives submit for 1 and reset for 2. An imagePosition of -1 is stored but not
    // shown, and an empty alternateImage is neither stored nor shown. A switch without an items
    // key gets one item and a radio gets two, but an empty items list stays empty and leaves a
    // switch without markup. Several switch items are wrapped in a vbox and share one id. Slider
    // limits that are empty or no number are dropped.
    expectElementCases({
        {"Button", R"(title = "Save & Close";)", R"({ title = "Save & Close"; })", R"(<button title="Save &amp; Close" id="7" bordered="YES"/>)"},
        {"Button", R"(isBordered = 0; type = 2; imagePosition = -1; image = icon; alternateImage = ""; keyEquivalent = s; instanceOf = GSButton;
                     action = "save:"; aspect = enabled; htmlStyle = wide;)",
            R"({ htmlStyle = wide; instanceOf = GSButton; action = "save:"; aspect = enabled; keyEquivalent = s; image = icon; imagePosition = -1;
                 type = 2; isBordered = 0; })",
            R"(<button title="" id="7" keyEquivalent="s" image="icon" type="reset" instanceOf="GSButton" style="wide"/>)"},
        {"Button", "type = 1; imagePosition = 3; image = icon; alternateImage = pressed;",
            "{ image = icon; alternateImage = pressed; imagePosition = 3; type = 1; }",
            R"(<button title="" id="7" image="icon" alternateImage="pressed" imagePosition="3" bordered="YES" type="submit"/>)"},
        {"PopUp", "items = (Red, Green); label = Colour; submitAfterChangingSelection = 1;",
            "{ items = (Red, Green); label = Colour; submitAfterChangingSelection = 1; }",
            "<label>Farbe</label><popUpButton halign=\"expand\" id=\"7\" width=\"300\" submit=\"YES\">\n<popUpButtonItem title=\"Rot\"/>\n"
            "<popUpButtonItem title=\"Green\"/>\n</popUpButton>\n"},
        {"Combo", "hExpand = 0;", "{ items = (); submitAfterChangingSelection = 0; hExpand = 0; }",
            "<comboBox usesDataSource=\"NO\" id=\"7\" width=\"300\">\n</comboBox>\n"},
        {"Switch", "", "{ items = (Switch); editable = 0; submitOnClick = 0; }", R"(<button id="7" title="Switch" type="switch" halign="left" editable="NO"/>)"},
        {"Switch", R"(items = ("<b>Bold</b>"); editable = 1; submitOnClick = 1;)", R"({ items = ("<b>Bold</b>"); editable = 1; submitOnClick = 1; })",
            R"(<button id="7" title="&lt;b&gt;Bold&lt;/b&gt;" type="switch" halign="left" submit="YES"/>)"},
        {"Switch", "items = (Red, B); submitOnClick = 1;", "{ items = (Red, B); editable = 0; submitOnClick = 1; }",
            "<vbox>\n<button id=\"7\" title=\"Rot\" type=\"switch\" halign=\"left\" submit=\"YES\"/>\n"
            "<button id=\"7\" title=\"B\" type=\"switch\" halign=\"left\" submit=\"YES\"/>\n</vbox>\n"},
        {"Switch", "items = ();", "{ items = (); editable = 0; submitOnClick = 0; }", ""},
        {"Radio", "", "{ items = (Radio, Radio); editable = 1; submitOnClick = 0; }",
            "<radio id=\"7\">\n<radioItem title=\"Radio\"/>\n<radioItem title=\"Radio\"/>\n</radio>\n"},
        {"Radio", "editable = 0; items = (Red); submitOnClick = 1;", "{ items = (Red); editable = 0; submitOnClick = 1; }",
            "<radio id=\"7\" editable=\"NO\">\n<radioItem title=\"Rot\"/>\n</radio>\n"},
        {"Slider", R"(min = "0,5"; max = 10; label = Volume;)", "{ label = Volume; min = 0.5; max = 10; }",
            "<label>Lautstärke</label><slider halign=\"expand\" id=\"7\" width=\"300\" min=\"0.5\" max=\"10\">\n</slider>\n"},
        {"Slider", R"(min = ""; max = (1); hExpand = 0;)", "{ hExpand = 0; }", "<slider id=\"7\" width=\"300\">\n</slider>\n"},
    });
}

TEST(ElementKinds, StoredNumbersAndConnectionsOfChoices)
{
    // The border is the default when a record is read, so only its absence is stored.
    auto bordered = elementOfRecord("Button", "");
    EXPECT_FALSE(bordered->propertyList()->objectForKey("isBordered")) << "a bordered button stores nothing";
    auto plain = elementOfRecord("Button", "isBordered = 0; imagePosition = -1;");
    // The cast succeeds only for a number, so a flag kept as the text it was read from would fail
    // here.
    EXPECT_TRUE(as<Number>(plain->propertyList()->objectForKey("isBordered"))) << "stored as a number";
    EXPECT_TRUE(as<Number>(plain->propertyList()->objectForKey("imagePosition")));
    // A button made directly starts the other way round from one read from an empty record.
    EXPECT_FALSE(make<UIButtonElement>()->isBordered()) << "the designer's new buttons have no border";

    // Limits given as text are read with a comma as the decimal sign and a dot between thousands,
    // so "1.234,5" is 1234.5.
    auto slider = as<UISliderElement>(elementOfRecord("Slider", R"(min = "0,5"; max = "1.234,5";)"));
    EXPECT_FLOAT_EQ(slider->minValue()->floatValue(), 0.5f);
    EXPECT_FLOAT_EQ(slider->maxValue()->floatValue(), 1234.5f);
    // The limit came in as text but is written back as a number.
    EXPECT_TRUE(as<Number>(slider->propertyList()->objectForKey("min")));

    // Without a connection the same combo writes usesDataSource as NO, as its markup case above
    // shows.
    auto combo = elementOfRecord("Combo", "");
    auto titles = make<UIComboConnection>();
    combo->addConnection(titles.get());
    EXPECT_NE(textOfValue(combo->markup().get()).find("usesDataSource=\"YES\""), std::string::npos) << "a connection makes it use a data source";

    // A label adds a tag column here too, as it does for a Value.
    EXPECT_EQ(elementOfRecord("Slider", "label = Volume;")->numberOfTagColumns(), 2);
    EXPECT_EQ(elementOfRecord("PopUp", "")->numberOfTagColumns(), 1);
}

// Images, maps and web views expand only when the record asks for it, whereas a browser expands
// unless the record sets the flag to 0. Outline views and uploads answer no markup at all, which
// the tables show as "(nil)", but their records are still read and written.
TEST(ElementKinds, MediaBrowserOutlineUploadAndSpace)
{
    // An image's frameStyle 2 has a name in the markup, while 5 is stored without one. Scaling 1
    // and 2 are named and 0 is left out. Its editable flag is written back only when set. A
    // browser counts as titled when it has a title, and its selection flags stay in the record.
    // The text none among the outline's bindings is no dictionary and is dropped.
    expectElementCases({
        {"Image", "", "{ scaling = 0; frameStyle = 0; }", "<imageView width=\"300\" height=\"100\" id=\"7\"/>\n"},
        {"Image", "frameStyle = 5; scaling = 1; hExpand = 1; vExpand = 1; editable = 1; instanceOf = FormImageView; resource = logo.tiff;",
            "{ hExpand = 1; vExpand = 1; instanceOf = FormImageView; resource = logo.tiff; scaling = 1; frameStyle = 5; editable = 1; }",
            "<imageView width=\"300\" height=\"100\" id=\"7\" instanceOf=\"FormImageView\" resource=\"logo.tiff\" imageScaling=\"ScaleToFit\" "
            "halign=\"expand\" valign=\"expand\"/>\n"},
        {"Image", "frameStyle = 2; scaling = 2; editable = 0;", "{ scaling = 2; frameStyle = 2; }",
            "<imageView width=\"300\" height=\"100\" id=\"7\" imageFrameStyle=\"ImageFrameGrayBezel\" imageScaling=\"ScaleNone\"/>\n"},
        {"MapView", "", "{ }", "<mapView width=\"300\" height=\"100\" id=\"7\"/>\n"},
        {"WebView", R"(resource = "https://example.org/?a=1&b=2"; vExpand = 1;)", R"({ vExpand = 1; resource = "https://example.org/?a=1&b=2"; })",
            "<webView width=\"300\" height=\"100\" id=\"7\" resource=\"https://example.org/?a=1&amp;b=2\" valign=\"expand\"/>\n"},
        {"Browser", "title = Folders; allowsBranchSelection = 1; acceptsArrowKeys = 1;", "{ allowsBranchSelection = 1; acceptsArrowKeys = 1; title = Folders; }",
            R"(<browser title="Folders" halign="expand" valign="expand" titled="YES" maxVisibleColumns="3" width="300" height="100" id="7"/>)"},
        {"Browser", "hExpand = 0; instanceOf = FileBrowser;", "{ instanceOf = FileBrowser; hExpand = 0; }",
            R"(<browser title="" valign="expand" titled="NO" maxVisibleColumns="3" width="300" height="100" id="7" instanceOf="FileBrowser"/>)"},
        {"Space", "", "{ horizontal = 0; vertical = 0; }", "<space/>\n"},
        {"Space", "vertical = 1;", "{ horizontal = 0; vertical = 1; }", "<space valign=\"expand\"/>\n"},
        {"OutlineView", "bindings = ({ sortKey = name; type = 1; }, none); draggingEnabled = 1;",
            "{ bindings = ({ sortKey = name; type = 1; }); draggingEnabled = 1; allowsMultipleSelection = 0; }", "(nil)"},
        {"Upload", "", "{ editable = 1; emphasized = 0; }", "(nil)"},
        {"Upload", "label = File; emphasized = 1; editable = 0;", "{ label = File; editable = 0; emphasized = 1; }", "(nil)"},
    });
}

TEST(ElementKinds, DesignerMadeElementsAndOutlineLevels)
{
    // Elements made directly start with a class name. One read from a record without instanceOf
    // has none to write back, as the empty MapView case shows.
    EXPECT_EQ(textOfValue(make<UIMapViewElement>()->instanceOf()), "MKMapView");
    EXPECT_EQ(textOfValue(make<UIWebViewElement>()->instanceOf()), "WKWebView");

    auto space = as<UISpaceElement>(elementOfRecord("Space", ""));
    // With both directions off, validating switches the horizontal one on.
    space->validateSettings();
    EXPECT_EQ(textOfValue(space->markup().get()), "<space halign=\"expand\"/>\n") << "a space always expands somewhere";
    // With the vertical direction on, the space already expands, so validating leaves the
    // horizontal one off.
    space->setHorizontallyExpandable(false);
    space->setVerticallyExpandable(true);
    space->validateSettings();
    EXPECT_FALSE(space->horizontallyExpandable());

    auto upload = as<UIUploadElement>(elementOfRecord("Upload", "label = File;"));
    EXPECT_TRUE(upload->isKeyViewElement());
    EXPECT_EQ(upload->numberOfTagColumns(), 2);

    // Three empty bindings give the levels 0, 1 and 2. Level 2 is never filled and so is expected
    // as an empty dictionary.
    auto outline = make<UIOutlineViewElement>();
    for (int level = 0; level < 3; ++level)
        outline->addBinding();
    outline->setFormatForLevel("0.00"_s.get(), 1);
    // Passing null takes the key out of the binding, so level 1 ends up without any format entry.
    outline->setFormatForLevel(nullptr, 1);
    outline->setTypeForLevel(2, 1);
    outline->setEditableForLevel(true, 1);
    outline->setSortKeyForLevel("name"_s.get(), 0);
    EXPECT_EQ(textOfValue(&outline->binding()), textOfValue(PropertyList::propertyListFromString(*"({ sortKey = name; }, { type = 2; targetEditable = 1; }, {})"_s).get()))
        << "a format set to none is removed; numbers and flags are stored as texts";
    // The type is stored as the text "2" and converted back to a number when asked for. A flag
    // that was never stored, like receptive here, answers false.
    EXPECT_EQ(outline->typeForLevel(1), 2);
    EXPECT_TRUE(outline->editableForLevel(1));
    EXPECT_FALSE(outline->receptiveForLevel(1));
    // Removal takes the last level, so the settings of the first two are kept and level 2 is out
    // of range afterwards.
    outline->removeBinding();
    EXPECT_EQ(outline->numberOfBindings(), 2u) << "levels 0 and 1 stay";
    EXPECT_THROW(outline->sortKeyForLevel(2), RangeException);
}

} // namespace
