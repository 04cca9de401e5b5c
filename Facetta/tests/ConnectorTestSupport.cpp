/*
 * Builds the shared surroundings of the connector tests and takes them down again. SetUp fills a
 * table with two persons, fetches them into a display group, selects the first and makes an owner
 * that knows the context. A test then calls load, which keeps the carrier for later lookups by
 * name. TearDown undoes this in reverse, carrier before windows before database.
 */
#include "Facetta/tests/ConnectorTestSupport.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Facetta/Markup/GSMarkupLoading.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

// Markup reaches the owner through these registered names, not through the C++ members. A
// connection to a name missing here, such as an outlet noteField, is refused.
DEFINE_CLASS(ConnectorTestOwner, Object,
    c.keyAccessor("editingContext", &ConnectorTestOwner::editingContext);
    c.keySetter("setNameField:", &ConnectorTestOwner::setNameField);
    c.method("insertObject:", &ConnectorTestOwner::insertObject);
    c.method("showPerson:", &ConnectorTestOwner::showPerson);
    c.method("fail:", &ConnectorTestOwner::fail););

void ConnectorTestOwner::fail(Object*)
{
    throw InternalInconsistencyException("The person cannot be archived.");
}

Ref<OVModel> ConnectorTest::makeModel()
{
    auto model = shopModel();
    auto person = tableEntity(*model, "Test_Person", "TEST_PERSON");
    typedAttribute(*person, "name", "String");
    typedAttribute(*person, "age", "Integer");
    typedAttribute(*person, "notes", "Data");
    return model;
}

void ConnectorTest::SetUp()
{
    ensureApplication();
    DatabaseContextTest::SetUp();
    // Names and ages run in opposite order, so sorting by one cannot be mistaken for sorting by
    // the other. NOTES is left null.
    runSQL(*file, "INSERT INTO TEST_PERSON (ID, NAME, AGE) VALUES (1, 'Anna', 2), (2, 'Bert', 1);");
    persons = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_Person"), context.get());
    // The sort has to be set before the fetch and the selection, so that index 0 is the same
    // person in every run.
    persons->setSortOrderings(Array::withObjects({SRSortOrdering::sortOrderingWithKey(*text("name"), true)}).get());
    persons->fetch();
    persons->selectObjectAtIndex(0);
    endOfEvent();
    owner = make<ConnectorTestOwner>(context.get());
}

void ConnectorTest::TearDown()
{
    // A test may have loaded nothing, or its load may have failed, so the carrier can be null
    // here.
    if (carrier)
        carrier->shutdown();
    carrier = nullptr;
    for (const auto& window : windows)
        window->close();
    endOfEvent();
    persons = nullptr;
    DatabaseContextTest::TearDown();
}

GSMarkupCarrier& ConnectorTest::load(const std::string& objects, const std::string& connectors)
{
    auto table = Dictionary::withEntries({Dictionary::Entry("persons"_s, persons)});
    carrier = loadGSMarkupFromStringTable(*String::withUTF8(objectsDocument(objects, connectors)), owner.get(), table.get());
    // The exception ends the test at once, so callers can use the returned reference without a
    // check.
    if (!carrier)
        throw std::runtime_error("the markup loaded nothing: " + objects);
    return *carrier;
}

Window& ConnectorTest::showInWindow(View& view)
{
    auto window = makeShownWindow(makeRect(100, 100, 400, 300));
    view.setFrame(makeRect(10, 200, 200, 24));
    window->contentView()->addSubview(view);
    // The list keeps the window alive after this method returns and lets TearDown close it.
    windows.push_back(window);
    return *window;
}

std::string ConnectorTest::selectedName() const
{
    Object* selected = persons->selectedObject();
    return selected ? textOfValue(selected->valueForKey(*text("name")).get()) : "(none)";
}
