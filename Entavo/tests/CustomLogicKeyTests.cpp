/*
 * Checks how an object's derived attributes get their values from custom logic that merely
 * registers its methods with its class. The fixture puts an order entity into the model beside the
 * invoices; the test inserts one order and reads four derived keys, once through the object and
 * once directly through the logic. The class's accessor lookups are checked last, as both routes
 * depend on what was registered there.
 */
#include "Entavo/tests/ObjectTestSupport.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"

#include <gtest/gtest.h>

namespace {

// Custom logic that answers its derived keys by registering them, without a valueForKey of its
// own. "forget:" is an operation: no key reaches it.
class Test_Order : public OVCustomClassProtocol {
    OBJECT_CLASS(Test_Order)
public:
    Ref<Object> total(OVObject& order)
    {
        // An amount that is missing or no Number makes the total 0; an amount of 21 makes it 42.
        auto amount = as<Number>(order.valueForKey("amount"_key));
        return Number::numberWithInt(amount ? 2 * amount->intValue() : 0);
    }
    Ref<String> label(OVObject& order) { return String::format("order %@", order.valueForKey("number"_key)); }
    Ref<Object> forget(OVObject&)
    {
        // The count shows whether the method ran at all, which a nil answer alone would not prove.
        ++forgotten;
        return text("forgotten");
    }

    int forgotten = 0;
};

} // namespace

DEFINE_CLASS(Test_Order, OVCustomClassProtocol,
    c.derivedKey("total", &Test_Order::total);
    c.derivedKey("label", &Test_Order::label);
    c.method("forget:", &Test_Order::forget););

namespace {

// An order entity beside the fixture's invoices, its derived attributes answered by Test_Order.
struct OrderFixture : ObjectFixture {
    OrderFixture()
    {
        order = entityNamed("Test_Order", txObject.get());
        orderClassRow = make<TestClassRow>(true, "Test_Order");
        order->setTXClass(orderClassRow.get());
        order->addAttribute(storedAttribute("amount").get());
        order->addAttribute(storedAttribute("number", "VARCHAR", "NSString").get());
        // The last two get attributes as well, so their nil answers come from the logic having no
        // derived key for them and not from an entity that lacks the attribute.
        for (const char* derived : {"total", "label", "forget", "unregistered"})
            order->addAttribute(derivedAttribute(derived).get());
        model->addEntity(order.get());
        logic = as<Test_Order>(order->createCustomInstance().get());
    }

    Ref<OVEntity> order;
    Ref<TestClassRow> orderClassRow;
    // Holds no reference of its own: the Ref it is taken from is a temporary, so the instance must
    // be kept alive elsewhere.
    Test_Order* logic = nullptr;
};

std::string answerText(const Ref<Object>& value) { return value ? descriptionOf(value.get())->utf8() : "nil"; }

} // namespace

TEST(CustomLogicKeys, RegisteredDerivedKeysAnswerThroughTheDefaultDispatch)
{
    OrderFixture fixture;
    ASSERT_TRUE(fixture.logic);
    auto order = fixture.insert("Test_Order", {{"amount", Number::numberWithInt(21)}, {"number", text("A-7")}});

    struct Case {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"total", "42"},
        {"label", "order A-7"},
        {"forget", "nil"},
        {"unregistered", "nil"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answerText(order->valueForKey(*text(c.key))), c.expected) << c.key;
        EXPECT_EQ(answerText(fixture.logic->valueForKey(Key::named(c.key), *order)), c.expected) << c.key;
    }
    EXPECT_EQ(fixture.logic->forgotten, 0) << "an operation is never reached by a key";
    EXPECT_EQ(Test_Order::staticClass().derivedKeyAccessor("forget"_key), nullptr);
    EXPECT_EQ(Test_Order::staticClass().keyAccessor("total"_key), nullptr) << "a derived key needs the object";
}
