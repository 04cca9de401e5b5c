/*
 * Builds the world the carrier form tests run in: a small model stored in an SQLite file, a
 * session that hands out form controllers, and simple carriers that show each element with one
 * real control. SetUp puts the test carriers in place of the registered ones, creates the tables
 * and makes the session; a test then composes a form with newForm, addGroup, addField and connect
 * and opens it with openForm. Each opened controller is remembered, so TearDown can shut it down
 * before the former carriers return. AlertDriver answers modal alerts from a timer while the code
 * under test waits for them.
 */
#include "Quarivo/tests/CarrierFormWindowsTestSupport.h"

#include "Entavo/Model/OVAttribute.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/CarrierForms/CarrierRegistry.h"
#include "Quarivo/CarrierForms/UIAssociation.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

DEFINE_CLASS(Test_PersonLogic, OVCustomClassProtocol, );
DEFINE_CLASS(PersonsSession, FBSessionController, c.adopts<FBFormControllerSessionProtocol>(););
// The methods are registered under selector names, which lets the framework and the forms'
// connections call them by name. A renamed method must keep its string here.
DEFINE_CLASS(Test_Business, NativeSuperController,
    c.method("awakeFromSleep", &Test_Business::awakeFromSleep);
    c.method("powerdown", &Test_Business::powerdown);
    c.method("approve:", &Test_Business::approve);
    c.keySetter("setCityField:", &Test_Business::setCityField););
// Adopts both the owner and the target protocol of value connections, so one carrier class can
// stand at either end of such a connection.
DEFINE_CLASS(TestValueCarrier, ElementCarrier,
    c.adopts<UIValueConnectionOwnerProtocol>();
    c.adopts<UIEnabledConnectionOwnerProtocol>();
    c.adopts<UIPickTextConnectionOwnerProtocol>();
    c.adopts<UIUploadConnectionOwnerProtocol>();
    c.adopts<UIValueConnectionTargetProtocol>(););
DEFINE_CLASS(TestButtonCarrier, ElementCarrier, c.adopts<UIActionConnectionOwnerProtocol>(); c.adopts<UIEnabledConnectionOwnerProtocol>(););
// TableViewDelegate is adopted because the carrier makes itself the delegate of its table in
// initWithElement.
DEFINE_CLASS(TestTableCarrier, ElementCarrier, c.adopts<UITableViewConnectionOwnerProtocol>(); c.adopts<TableViewDelegate>(););
DEFINE_CLASS(TestPopUpCarrier, ElementCarrier, c.adopts<UIPopUpConnectionOwnerProtocol>(););

// Extends the article model by persons, employees and addresses. The attribute "id" that the joins
// use is not declared here; it has to come from tableEntity.
Ref<OVModel> personsModel()
{
    auto model = articleModel();
    auto person = tableEntity(*model, "Test_Person", "TEST_PERSON");
    typedAttribute(*person, "name", "String");
    typedAttribute(*person, "city", "String");
    typedAttribute(*person, "age", "Integer");
    // A date the forms show through a format of its own, right-aligned.
    auto born = typedAttribute(*person, "born", "String");
    born->setValueClassName(text("NSCalendarDate").get());
    // With this format the 7th of March 1990 reads 07.03.1990. The attribute was created with the
    // type "String" and only its value class makes it a date.
    born->setUserInfo(Dictionary::withEntries({{"format"_s, Ref<Object>("%d.%m.%Y"_s)}, {"alignment"_s, Ref<Object>("NSRightTextAlignment"_s)}}));
    // Hooks the validation into the entity: without this instance a person named "Refused" would
    // be saved like any other.
    person->setCustomInstance(make<Test_PersonLogic>().get());
    auto employee = tableEntity(*model, "Test_Employee", "TEST_EMPLOYEE");
    // The inheritance is entered on both sides, upwards here and downwards in the next line. Code
    // that climbs from an employee to its parent needs the first, code that lists sub-entities the
    // second.
    employee->setParentEntity(person.get());
    person->addSubEntity(employee.get());
    auto address = tableEntity(*model, "Test_Address", "TEST_ADDRESS");
    typedAttribute(*address, "street", "String");
    typedAttribute(*address, "personId", "Integer")->setIsForeignKey(true);
    // The two relationships describe one join from its two ends, person.id = address.personId. The
    // last argument is true for the plural "addresses" and false for the single "person".
    addJoinRelationship(*person, "addresses", *address, "id", "personId", true);
    addJoinRelationship(*address, "person", *person, "personId", "id", false);
    return model;
}

// The forms a test has put into the list come first, and the first match wins. A form without an
// identifier is passed over, and the base class is asked only when none matches.
UIForm* PersonsSession::formWithIdentifier(const String& identifier) const
{
    for (const Ref<UIForm>& form : forms)
        if (form->identifier() && form->identifier()->isEqualToString(&identifier))
            return form.get();
    return FBSessionController::formWithIdentifier(identifier);
}

// A returned exception refuses the save, null lets it go ahead. The comparison is exact, and a
// missing name or a value that is not a string passes, because the cast then gives null.
std::shared_ptr<Exception> Test_PersonLogic::validateForSave(OVObject& object)
{
    Ref<Object> value = object.valueForKey(*text("name"));
    auto* name = as<String>(value.get());
    if (name && name->isEqualToASCII("Refused"))
        return std::make_shared<Exception>("OVValidationException", refusal());
    return nullptr;
}

Test_Business::Test_Business() { ++instances(); }

Test_Business::~Test_Business()
{
    ++releases();
    // The count is kept outside the object because the object is gone when a test looks. One entry
    // per released instance tells whether it was powered down before its release, and how often.
    powerdownsAtRelease().push_back(powerdowns);
}

int& Test_Business::instances()
{
    // A static inside the function lives as long as the program and is shared by all tests of a
    // run. Returning a reference lets SetUp set it back to 0.
    static int count = 0;
    return count;
}

int& Test_Business::releases()
{
    static int count = 0;
    return count;
}

std::vector<int>& Test_Business::powerdownsAtRelease()
{
    static std::vector<int> counts;
    return counts;
}

void TestValueCarrier::initWithElement(UIElement& element)
{
    // The base class comes first, because the anchorRect read next belongs to it. The control
    // starts at 0, 0, as its position counts from the carrier and not from the form.
    ElementCarrier::initWithElement(element);
    field = make<FormTextField>(makeRect(0, 0, anchorRect().size.width, anchorRect().size.height));
    addSubview(*field);
}

void TestValueCarrier::setValue(Object* value)
{
    // Each push is recorded, null and repeated values included, so a test can check how often and
    // in what order values arrived and not just what the field shows last.
    pushed.emplace_back(value);
    // Null becomes an empty text instead of an object value, so the field does not go on showing
    // the previous row.
    if (value)
        field->setObjectValue(value);
    else
        field->setStringValue(*""_s);
}

void TestButtonCarrier::initWithElement(UIElement& element)
{
    ElementCarrier::initWithElement(element);
    button = make<FormButton>(makeRect(0, 0, anchorRect().size.width, anchorRect().size.height));
    button->setTitle(*"Delete"_s);
    addSubview(*button);
}

void TestTableCarrier::initWithElement(UIElement& element)
{
    ElementCarrier::initWithElement(element);
    const Size size = anchorRect().size;
    auto scrollView = make<ScrollView>(makeRect(0, 0, size.width, size.height));
    table = make<FormTableView>(makeRect(0, 0, size.width, size.height));
    auto* tableElement = as<UITableViewElement>(&element);
    // The condition also covers an element that is not a table element: the cast gives null, the
    // loop does not run, and the table stays without columns.
    for (size_t index = 0; tableElement && index < tableElement->numberOfColumns(); ++index) {
        // The element's key serves as the column's identifier, which ties the column to the
        // attribute it shows.
        auto column = make<TableColumn>(tableElement->keyForColumnAtIndex(index));
        // A cell for each column, so that a format or alignment set for one, as with "born", does
        // not spill over to its neighbours.
        column->setDataCell(make<TextFieldCell>().get());
        table->addTableColumn(*column);
    }
    table->setDelegate(this);
    // The table is reached through the scroll view, which alone becomes a subview of the carrier.
    scrollView->setDocumentView(table.get());
    addSubview(*scrollView);
}

void TestPopUpCarrier::initWithElement(UIElement& element)
{
    ElementCarrier::initWithElement(element);
    popUp = make<FormPopUp>(makeRect(0, 0, anchorRect().size.width, anchorRect().size.height), false);
    addSubview(*popUp);
}

namespace {

// Collects the text of every label below the alert's top widget, nested ones included, in Qt's
// child order. Tests count on that order when they take the last text as the reason.
std::vector<std::string> textsOfAlert(QWidget& top)
{
    std::vector<std::string> texts;
    for (auto* label : top.findChildren<QLabel*>())
        texts.push_back(label->text().toStdString());
    return texts;
}

} // namespace

AlertDriver::AlertDriver(std::vector<std::string> answers)
    : answers_(std::move(answers)), timer_(make<Timer>(0.05, true, [this](Timer&) {
          // Whatever window is key while the timer runs is taken for the alert, provided it has a
          // push button. One whose widget or buttons are not there yet is left for the next tick.
          Window* alert = Application::sharedApplication().keyWindow();
          QWidget* top = alert ? topLevelWidgetOfWindow(*alert) : nullptr;
          if (!top || top->findChildren<QPushButton*>().isEmpty())
              return;
          // A posted Escape may wait past the next tick on a loaded machine; an alert still up
          // long after its answer is taken again.
          if (answered_.get() == alert && ++ticksSinceAnswer_ < 100)
              return;
          answered_ = alert;
          // Starts the wait for this alert anew. At 0.05 s a tick the next 99 ticks return early,
          // and the 100th, about 5 s later, answers again and takes the next answer from the list.
          ticksSinceAnswer_ = 0;
          alerts.push_back(textsOfAlert(*top));
          // Escape also stands in when the answers have run out. The alert is then counted as
          // unexpected but still dismissed, so the test fails on its count and does not hang.
          std::string answer = "Escape";
          if (answers_.empty())
              ++unexpected;
          else
              answer = answers_.front(), answers_.erase(answers_.begin());
          if (answer == "Escape") {
              // sendEvent delivers at once and does not take ownership, so the event may live on
              // the stack. It goes to the native window, from where Qt finds the widget that
              // handles the key.
              QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
              QCoreApplication::sendEvent(top->windowHandle(), &escape);
              return;
          }
          for (auto* button : top->findChildren<QPushButton*>())
              if (button->text().toStdString() == answer) {
                  // The loop must end right after the click, since a click can close the alert and
                  // destroy the buttons still in the list.
                  button->click();
                  return;
              }
          ADD_FAILURE() << "the alert has no button " << answer;
          // Without a matching button nothing would end the alert's modal loop, so it is stopped
          // here after the failure is reported.
          Application::sharedApplication().stopModalWithCode(99);
      }))
{
    // The timer is added for the modal mode only. It ticks while an alert runs and leaves ordinary
    // windows with buttons alone.
    RunLoop::main().addTimer(*timer_, ModalPanelRunLoopMode);
}

// The timer's function holds a pointer to this driver, so it must not fire once the driver is
// gone, even if the run loop still knows the timer.
AlertDriver::~AlertDriver() { timer_->invalidate(); }

namespace {

// Registers the test carrier for the element class and pairs that class with the carrier it
// displaced, which is what TearDown needs to undo the change.
template <class Carrier>
std::pair<const Class*, const Class*> carrierFor(const Class& elementClass)
{
    return {&elementClass, registerElementCarrierClass(elementClass, &Carrier::staticClass())};
}

} // namespace

void CarrierFormWindowTest::SetUp()
{
    ensureQuarivo();
    registerCarrierFormClasses();
    // Comes after the ordinary registration, so that the test carriers have the last word. It also
    // comes before anything that can fail: GoogleTest runs TearDown even after a failed SetUp, and
    // the former carriers are then already known.
    previousCarrierClasses_ = {carrierFor<TestValueCarrier>(UIValueElement::staticClass()), carrierFor<TestButtonCarrier>(UIButtonElement::staticClass()),
        carrierFor<TestTableCarrier>(UITableViewElement::staticClass()), carrierFor<TestPopUpCarrier>(UIPopUpElement::staticClass())};
    loadSQLiteAdaptor();
    file = folder / "Persons.sqlite";
    model = personsModel();
    dictionary = connectionDictionary(
        {{"databaseName", text("Persons").get()}, {"pathToDatabase", file.get()}, {"userName", text("root").get()}, {"password", text("").get()}});
    model->setValuesFromConnectionDic(*dictionary);
    // This context serves only to create the tables in the new file, which storePersons fills by
    // plain SQL later. It is shut down before the session exists, so the two never have the file
    // open together.
    auto schema = make<OVDatabaseEditingContext>();
    {
        // The setting is confined to this block, so the tests themselves run without it.
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        ASSERT_TRUE(schema->initWithModel(model.get(), true, true));
    }
    schema->shutdown();
    endOfEvent();
    session = make<PersonsSession>();
    session->model = model;
    session->dictionary = dictionary;
    // The counters outlive a single test, so each test starts them from zero.
    Test_Business::instances() = 0;
    Test_Business::releases() = 0;
    Test_Business::powerdownsAtRelease().clear();
}

void CarrierFormWindowTest::TearDown()
{
    // The order matters: controllers shut down while the session is still there, then the
    // references go, then the event ends so that deferred work can finish. The former carriers
    // return last, when no form of this test is left to ask for one.
    for (const Ref<FBFormController>& controller : controllers)
        controller->shutdown();
    controllers.clear();
    endOfEvent();
    for (auto [element, carrier] : previousCarrierClasses_)
        registerElementCarrierClass(*element, carrier);
}

// Writes the rows straight into the file, so it has to run before a form fetches. The addresses
// are spread on purpose-built counts: Anna has two, Bert one and Cleo none, which gives a detail
// list with several rows, one row and no row.
void CarrierFormWindowTest::storePersons()
{
    runSQL(*file,
        "BEGIN;"
        "INSERT INTO TEST_PERSON (ID, NAME, CITY, AGE) VALUES (1, 'Anna', 'Berlin', 34);"
        "INSERT INTO TEST_PERSON (ID, NAME, CITY, AGE) VALUES (2, 'Bert', 'Hamburg', 51);"
        "INSERT INTO TEST_PERSON (ID, NAME, CITY, AGE) VALUES (3, 'Cleo', 'Berlin', 27);"
        "INSERT INTO TEST_ADDRESS (ID, STREET, PERSONID) VALUES (11, 'Lindenweg 1', 1);"
        "INSERT INTO TEST_ADDRESS (ID, STREET, PERSONID) VALUES (12, 'Hafenstrasse 2', 1);"
        "INSERT INTO TEST_ADDRESS (ID, STREET, PERSONID) VALUES (21, 'Elbchaussee 3', 2);"
        "COMMIT;");
}

Ref<FBFormController> CarrierFormWindowTest::openForm(UIForm& form, int accesslevel, bool show)
{
    // ASSERT_TRUE cannot be used in a function that returns a value, so a missing controller is
    // reported by EXPECT_TRUE and answered with null.
    Ref<FBFormController> controller(as<FBFormController>(session->controllerForForm(form)));
    EXPECT_TRUE(controller);
    if (!controller)
        return nullptr;
    controller->setAccesslevel(accesslevel);
    // Remembered before the window is shown, so TearDown shuts the controller down whatever
    // happens afterwards.
    controllers.push_back(controller);
    if (show) {
        controller->showMainWin();
        QWidget* top = topLevelWidgetOfWindow(*controller->mainWin());
        // The native window appears only with showing, and the desktop exposes it some time later.
        // Waiting for both keeps tests from sending sizes or keys to a window that is not on the
        // screen yet.
        runUntil([&] { return top->windowHandle() && top->windowHandle()->isExposed(); });
        endOfEvent();
    }
    return controller;
}

// The name doubles as the identifier, so a form that a test adds to the session's list can be
// found by its name. The size is stored unchecked, which lets tests pass in unusable ones.
Ref<UIForm> CarrierFormWindowTest::newForm(const char* name, Size size)
{
    auto form = make<UIForm>();
    form->setName(text(name).get());
    form->setIdentifier(text(name).get());
    form->setSize(size);
    return form;
}

Ref<UIDisplayGroup> CarrierFormWindowTest::addGroup(UIForm& form, const char* entityName, const char* title)
{
    auto group = make<UIDisplayGroup>();
    if (entityName)
        group->setEntityName(text(entityName).get());
    if (title)
        group->setTitle(text(title).get());
    // Fetching on load and selecting by itself give the group its rows and a selected object as
    // soon as data mode starts, without further calls from the test.
    group->setFetchOnLoad(true);
    group->setAutoSelect(true);
    form.addControl(group.get());
    return group;
}

Ref<UIValueElement> CarrierFormWindowTest::addField(UIForm& form, Rect anchor)
{
    auto field = make<UIValueElement>();
    field->setAnchorRect(anchor);
    form.addControl(field.get());
    return field;
}

// The class is given at run time, so one helper serves every kind of connection. It must be
// UIConnection or derived from it, since the cast result is used unchecked. Only the outlet may be
// left out.
Ref<UIConnection> CarrierFormWindowTest::connect(UIComponent& owner, const Class& kind, UIControl* target, const char* aspect, const char* outlet)
{
    Ref<UIConnection> connection = as<UIConnection>(kind.createInstance());
    connection->setTarget(target);
    connection->setAspect(text(aspect).get());
    if (outlet)
        connection->setOutlet(text(outlet).get());
    owner.addConnection(connection.get());
    return connection;
}

// The group must belong to the controller's form, because the carrier found is dereferenced
// without a check.
DisplayGroupCarrier& CarrierFormWindowTest::carrierOf(FBFormController& controller, UIDisplayGroup* displayGroup)
{
    return *as<DisplayGroupCarrier>(controller.formContent()->displayGroupCarrierForDisplayGroup(displayGroup));
}

OVDisplayGroup& CarrierFormWindowTest::groupOf(FBFormController& controller, UIDisplayGroup* displayGroup)
{
    return *carrierOf(controller, displayGroup).displayGroup();
}

// Usable in data mode only: in design mode the controller has no data access controller to ask for
// the context.
OVEditingContext& CarrierFormWindowTest::contextOf(FBFormController& controller) const
{
    return *controller.dataAccessController()->editingContext();
}
