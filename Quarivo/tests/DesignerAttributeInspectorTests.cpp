// The attribute inspector over a small class model, activated by a model editor that counts the
// edited marks.

#include "Objekto/ClassModel/OBAttribute.h"
#include "Objekto/ClassModel/OBClass.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Range.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Text/TextView.h"
#include "Quarivo/Designer/SRAttributeInspector.h"
#include "Quarivo/Designer/SRInspectorController.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A model editor: the class model, and how often the model was marked edited.
class AttributeInspectorModelEditor : public Object, public SRAttributeInspectorModelController {
    OBJECT_CLASS(AttributeInspectorModelEditor)
public:
    // Dereferences the model without a check, so the test sets it before it activates the
    // inspector.
    OBModel& obmodel() const override { return *model; }
    // Counts just the calls that mark the model; clearing the mark leaves the count alone.
    void setModelEdited(bool edited) override { marks += edited ? 1 : 0; }
    Ref<OBModel> model;
    int marks = 0;
};

// The adoption has to be registered because the inspector receives the editor as a plain Object in
// a dictionary and must find the interface from there.
DEFINE_CLASS(AttributeInspectorModelEditor, Object, c.adopts<SRAttributeInspectorModelController>(););

namespace {

// Person has one attribute for each case of the test: name with allowsNull off, customer as a
// reference, addresses with 5 faults, clubs with the role Membership defined further down, and
// friends as a many-to-many relation without a role. Changing these values changes what the test
// expects.
constexpr const char* attributeInspectorModel = R"(
(
    { name = Club; attributes = ({name = founded; category = Attribute; type = Date; allowsNull = 1; info = "";}); },
    { name = Address; attributes = ({name = street; category = Attribute; type = String; allowsNull = 1; info = "";}); },
    {
        name = Person;
        attributes = (
            {name = name; category = Attribute; type = String; allowsNull = 0; width = 120; info = "The full name";},
            {name = nickName; category = Attribute; type = String; allowsNull = 1; info = "";},
            {name = customer; category = Reference; type = Club; allowsNull = 1; info = "";},
            {name = addresses; category = AttributesWithBack; type = Address; allowsNull = 1; faults = 5; info = "";},
            {name = clubs; category = ManyToMany; type = Club; role = Person.Membership; allowsNull = 1; info = "";},
            {name = friends; category = ManyToMany; type = Person; allowsNull = 1; info = "";}
        );
        roles = ({ name = Membership; roleMode = 0; attributes = ({name = since; category = Attribute; type = Date; allowsNull = 1; info = "";}); });
    }
)
)";

// Searches the class Person alone. The reference belongs to the model and holds as long as the
// model keeps the attribute. An unknown name throws, so a typing error ends the test with that
// name in the message.
OBAttribute& attributeNamed(OBModel& model, const char* name)
{
    for (const Ref<OBAttribute>& attribute : model.classNamed(*String::withUTF8("Person"))->attributes())
        if (attribute->name()->isEqualToASCII(name))
            return *attribute;
    throw std::runtime_error(std::string("no attribute ") + name);
}

} // namespace

// One table by category: plain attributes offer allows-null (and the width), references nothing,
// many-to-many relations the role classes by name with the role selected, the others
// validate-to-many-back and their faults to fire; switching the role off removes it; each change
// marks the model edited.
TEST(DesignerAttributeInspector, EachCategoryShowsItsControls)
{
    ensureQuarivo();
    auto editor = make<AttributeInspectorModelEditor>();
    editor->model = OBModel::modelWithPropertyList(*as<Array>(PropertyList::propertyListFromString(*String::withUTF8(attributeInspectorModel))));
    ASSERT_NE(editor->model, nullptr);
    // The registration must come before the lookup below, which picks the inspector by the client
    // it is given.
    SRInspectorController::registerObjectBuilderInspectors();
    auto* inspector = as<SRAttributeInspector>(SRInspectorController::controller().controllerForClient(&attributeNamed(*editor->model, "name")));
    ASSERT_NE(inspector, nullptr) << "the registry's OBAttributeInspector";
    ASSERT_NE(inspector->inspectorView(), nullptr) << "OBAttributeInspector";
    // The list's type is written out because the outlets are pointers to different classes, from
    // which no common element type could be deduced.
    for (const Object* outlet : std::initializer_list<const Object*> {inspector->roleSwitch(), inspector->popUp(), inspector->allowsNullSwitch(),
             inspector->validateToManyBackSwitch(), inspector->widthField(), inspector->faultsField(), inspector->infoView()})
        EXPECT_NE(outlet, nullptr);
    // Hands the editor over under "modelController", where the inspector looks for the one whose
    // model it marks as edited.
    auto activate = [&](const char* name) {
        inspector->activateClientUserInfo(&attributeNamed(*editor->model, name), Dictionary::withEntries({{"modelController"_s, Ref<Object>(editor)}}).get());
    };

    struct Case {
        const char* attribute;
        bool allowsNullEnabled;
        bool faultsEnabled;
        bool roleEnabled;
    };
    const Case cases[] = {
        {"name", true, false, false},
        {"customer", false, false, false},
        {"addresses", false, true, false},
        {"clubs", false, true, true},
    };
    for (const Case& each : cases) {
        // Both controls are switched off first, so that finding the role switch enabled afterwards
        // can come from this activation alone and not from an earlier state.
        inspector->roleSwitch()->setEnabled(false);
        inspector->popUp()->setEnabled(false);
        activate(each.attribute);
        EXPECT_EQ(inspector->allowsNullSwitch()->isEnabled(), each.allowsNullEnabled) << each.attribute;
        EXPECT_EQ(inspector->faultsField()->isEnabled(), each.faultsEnabled) << each.attribute;
        EXPECT_EQ(inspector->roleSwitch()->isEnabled(), each.roleEnabled) << each.attribute;
    }
    activate("name");
    EXPECT_EQ(inspector->allowsNullSwitch()->state(), OffState);
    EXPECT_EQ(inspector->infoView()->string()->utf8(), "The full name");
    activate("addresses");
    EXPECT_EQ(inspector->faultsField()->stringValue()->utf8(), "5");

    activate("clubs");
    OBAttribute& clubs = attributeNamed(*editor->model, "clubs");
    ASSERT_NE(clubs.role(), nullptr);
    PopUpButton& roles = *inspector->popUp();
    std::vector<Ref<String>> titles = roles.itemTitles();
    ASSERT_FALSE(titles.empty());
    // Compares each title with the one before it, hence the start at 1. The comparison is strict,
    // so two equal titles fail as well, and a single title passes without a comparison.
    for (size_t index = 1; index < titles.size(); ++index)
        EXPECT_LT(titles[index - 1]->utf8(), titles[index]->utf8()) << "sorted by name";
    EXPECT_EQ(inspector->roleSwitch()->state(), OnState);
    ASSERT_NE(roles.selectedItem(), nullptr);
    // The menu item carries the role class itself, so the selection is checked by identity and not
    // by title.
    EXPECT_EQ(roles.selectedItem()->representedObject(), clubs.role().get());

    const int marks = editor->marks;
    // Setting the state does not run the inspector's action. The change reaches the attribute when
    // extractValues reads the controls, which also clears the selection of the pop-up.
    inspector->roleSwitch()->setState(OffState);
    inspector->extractValues();
    EXPECT_EQ(clubs.role(), nullptr) << "the role switched off is removed";
    EXPECT_EQ(roles.indexOfSelectedItem(), NotFound);
    EXPECT_GT(editor->marks, marks);

    activate("friends");
    EXPECT_EQ(inspector->roleSwitch()->state(), OffState) << "no role";
    // The opposite way: friends starts without a role, and choosing an item stores the class it
    // carries and turns the switch on by itself.
    roles.selectItemAtIndex(0);
    inspector->popUpClicked();
    Ref<OBAttribute> friends(&attributeNamed(*editor->model, "friends"));
    EXPECT_EQ(friends->role().get(), roles.itemAtIndex(0)->representedObject());
    EXPECT_EQ(inspector->roleSwitch()->state(), OnState);

    inspector->infoView()->setString(*String::withUTF8("Known people"));
    // Called by hand in place of the message that typing brings. There is no notification to read
    // from, so the inspector has to take the text from its own view.
    inspector->textDidChange(nullptr);
    EXPECT_EQ(friends->info()->utf8(), "Known people");
}
