/*
 * Exercises the runtime's class table: finding classes by name, calling methods by selector with
 * boxed arguments, reading and writing values by key, and casting with as<>. Small shape and
 * watcher classes are registered at start-up through the class macros, and the tests then compare
 * what a call by name does with what the plain C++ call does. What a key may reach depends on how
 * a member was registered, which is why accessors, setters and plain methods are kept apart. The
 * registrations are shared by the tests, so the one test that tries to change a class expects to
 * be refused.
 */
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

namespace {

class RuntimeTestShape : public Object {
    OBJECT_CLASS(RuntimeTestShape)
public:
    int sides() const { return sides_; }
    void setSides(int sides) { sides_ = sides; }
    // The char parameter is there to check that a character arrives as one: with 3 sides, factor
    // 2.5 and unit 'm' the result is 7.5 + 1000.
    double scaledArea(double factor, char unit) const { return sides_ * factor + (unit == 'm' ? 1000 : 0); }
    Ref<String> label(String* prefix) const
    {
        // Both branches are brought to Object*, the kind of pointer that "%@" prints. The
        // temporary default string lives until the whole expression has been evaluated.
        return String::format("%@%d", prefix ? static_cast<Object*>(prefix) : "shape"_s.get(), sides_);
    }
    Ref<String> greeting() const { return "hello"_s; }
    // An operation with a side effect: must never be reached by a key.
    Ref<Object> reset()
    {
        sides_ = 0;
        return nullptr;
    }
    void fail() { throw GenericException("the shape refuses"); }

private:
    int sides_ = 3;
};

class RuntimeTestSquare : public RuntimeTestShape {
    OBJECT_CLASS(RuntimeTestSquare)
public:
    // Replaces the base class's 3 once the base part is built, so an instance made by name has
    // four sides as well.
    RuntimeTestSquare() { setSides(4); }
};

// Subclasses that declare no class of their own: they answer their superclass's class.
class RuntimeTestRoundedSquare : public RuntimeTestSquare {};
class RuntimeTestTriangle : public RuntimeTestShape {};

// A protocol with default answers, as the framework calls its delegates.
class RuntimeTestShapeWatcher {
public:
    virtual ~RuntimeTestShapeWatcher() = default;
    virtual bool shouldResize(int sides) { return sides < 10; }
    virtual void shapeDidResize() {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        // These pointers name virtual functions, so a call by selector is dispatched like a C++
        // call and reaches a subclass's override. An adopting class need not register its
        // overrides again.
        c.method("shouldResize:", &RuntimeTestShapeWatcher::shouldResize);
        c.method("shapeDidResize", &RuntimeTestShapeWatcher::shapeDidResize);
    }
};

// Overrides one operation and keeps the other's default.
class RuntimeTestStrictWatcher : public Object, public RuntimeTestShapeWatcher {
    OBJECT_CLASS(RuntimeTestStrictWatcher)
public:
    bool shouldResize(int sides) override { return sides < 5; }
};

// Overrides nothing.
class RuntimeTestLenientWatcher : public Object, public RuntimeTestShapeWatcher {
    OBJECT_CLASS(RuntimeTestLenientWatcher)
};

// A category's function is a free function that gets the object as its first parameter. Taking the
// base class is enough for use on the square.
Ref<String> politeGreeting(RuntimeTestShape&) { return "good day"_s; }
// Has the right form for a key-value method, so that its refusal further down comes from the
// selector and not from the signature.
Ref<Object> shapeValueForKey(RuntimeTestShape&, const String&) { return nullptr; }

} // namespace

// Members registered with keyAccessor or keySetter can be reached by a key and by selector. Those
// registered with method, such as "reset" and "fail", can be reached by selector alone.
DEFINE_CLASS(RuntimeTestShape, Object,
    c.keyAccessor("sides", &RuntimeTestShape::sides);
    c.keySetter("setSides:", &RuntimeTestShape::setSides);
    c.keyAccessor("greeting", &RuntimeTestShape::greeting);
    c.method("scaledArea:unit:", &RuntimeTestShape::scaledArea);
    c.method("label:", &RuntimeTestShape::label);
    c.method("reset", &RuntimeTestShape::reset);
    c.method("fail", &RuntimeTestShape::fail););

DEFINE_CLASS(RuntimeTestSquare, RuntimeTestShape);
DEFINE_CLASS(RuntimeTestStrictWatcher, Object, c.adopts<RuntimeTestShapeWatcher>(););
DEFINE_CLASS(RuntimeTestLenientWatcher, Object, c.adopts<RuntimeTestShapeWatcher>(););

// Replaces "greeting" on the square only, as a category does at start-up.
DEFINE_CATEGORY(RuntimeTestSquare, RuntimeTestPoliteness, c.keyAccessor("greeting", &politeGreeting););

TEST(Runtime, ClassesAreFoundByNameWithTheirSuperclassChain)
{
    const Class* square = classNamed("RuntimeTestSquare");
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->superclass(), &RuntimeTestShape::staticClass());
    EXPECT_EQ(classNamed("NoSuchClass"), nullptr);

    Ref<Object> instance = square->createInstance();
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->className(), "RuntimeTestSquare");
    EXPECT_TRUE(instance->isKindOf(RuntimeTestShape::staticClass()));
    EXPECT_TRUE(instance->isKindOf("Object"));
    // isKindOf() accepts a superclass, whereas isMemberOf() asks for the exact class.
    EXPECT_FALSE(instance->isMemberOf(RuntimeTestShape::staticClass()));
    EXPECT_FALSE(make<RuntimeTestShape>()->isKindOf(RuntimeTestSquare::staticClass()));
}

TEST(Runtime, PerformConvertsTypedArgumentsAndResults)
{
    auto shape = make<RuntimeTestShape>();
    const Method* method = shape->objectClass().method(Selector("scaledArea:unit:"));
    ASSERT_NE(method, nullptr);
    // The type codes come from the C++ signature. The char keeps a code of its own and is not
    // widened to an int.
    EXPECT_EQ(method->resultType, TypeCode::Double);
    EXPECT_EQ(method->argumentTypes, (std::vector<TypeCode> {TypeCode::Double, TypeCode::Char}));

    auto area = as<Number>(shape->perform(Selector("scaledArea:unit:"),
        {Number::numberWithDouble(2.5), Number::numberWithChar('m')}));
    ASSERT_TRUE(area);
    EXPECT_DOUBLE_EQ(area->doubleValue(), 1007.5);

    // A null argument is passed on as a null pointer, so label() falls back to "shape" and appends
    // the 3 sides. The call below passes the arguments as an Array instead of a list and gives the
    // same treatment to "side".
    auto label = as<String>(shape->perform(Selector("label:"), {nullptr}));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->utf8(), "shape3");
    label = as<String>(shape->perform(Selector("label:"), *Array::withObjects({"side"_s})));
    EXPECT_EQ(label->utf8(), "side3");
}

TEST(Runtime, PerformRejectsUnknownSelectorsAndWrongArguments)
{
    auto shape = make<RuntimeTestShape>();
    EXPECT_FALSE(shape->respondsToSelector(Selector("fly")));
    // An unknown selector and wrong arguments are told apart by the exception's type. The two
    // calls that follow use a known selector, once with too few arguments and once with a Number
    // where a String is needed.
    EXPECT_THROW(shape->perform(Selector("fly")), UnrecognizedSelectorException);
    EXPECT_THROW(shape->perform(Selector("label:")), InvalidArgumentException);
    EXPECT_THROW(shape->perform(Selector("label:"), {Number::numberWithInt(1)}), InvalidArgumentException);
}

TEST(Runtime, NamedExceptionsCarryNameAndReason)
{
    auto shape = make<RuntimeTestShape>();
    try {
        shape->perform(Selector("fail"));
        // Reached if the call did not throw. It records a failure and returns from the test, so
        // the handler below is not involved.
        FAIL() << "no exception";
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.name(), "GenericException");
        EXPECT_EQ(exception.reason().utf8(), "the shape refuses");
        EXPECT_STREQ(exception.what(), "GenericException: the shape refuses");
    }
}

TEST(Runtime, CategoryReplacesASelectorOfOneClass)
{
    // The superclass must keep its own greeting: the category's entry belongs to the square's
    // table and is found there before the inherited one.
    EXPECT_EQ(as<String>(make<RuntimeTestShape>()->valueForKey(*"greeting"_s))->utf8(), "hello");
    EXPECT_EQ(as<String>(make<RuntimeTestSquare>()->valueForKey(*"greeting"_s))->utf8(), "good day");
    const Method* method = RuntimeTestSquare::staticClass().method(Selector("greeting"));
    ASSERT_NE(method, nullptr);
    // The method found is the category's, which the entry itself records by name.
    EXPECT_EQ(method->category, "RuntimeTestPoliteness");
}

// An adopted protocol's selectors call its virtuals: by name and from C++ the same answer, the
// override where the class has one and the default where it has none.
TEST(Runtime, AnAdoptedProtocolAnswersByNameWhatItAnswersInCpp)
{
    struct Case {
        Ref<Object> watcher;
        int sides;
        bool expected;
    };
    // The strict watcher draws its limit at 5 and the default at 10. The 7 therefore gets false
    // from one and true from the other, which shows whether the override or the default answered.
    const Case cases[] = {
        {make<RuntimeTestStrictWatcher>(), 4, true},
        {make<RuntimeTestStrictWatcher>(), 7, false},
        {make<RuntimeTestLenientWatcher>(), 7, true},
        {make<RuntimeTestLenientWatcher>(), 12, false},
    };
    for (const Case& each : cases) {
        // Object and the protocol are unrelated bases of the same object, so going from one to the
        // other needs a cast that looks at the real type at run time.
        auto* watcher = dynamic_cast<RuntimeTestShapeWatcher*>(each.watcher.get());
        ASSERT_NE(watcher, nullptr);
        EXPECT_EQ(watcher->shouldResize(each.sides), each.expected) << each.watcher->className() << " " << each.sides;
        // The int travels boxed in a Number and the bool result comes back in one.
        auto answer = as<Number>(each.watcher->perform(Selector("shouldResize:"), {Number::numberWithInt(each.sides)}));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->boolValue(), each.expected) << each.watcher->className() << " " << each.sides;
        EXPECT_TRUE(each.watcher->respondsToSelector(Selector("shapeDidResize")));
    }
}

// C++ callers and calls by name take one road: a class's own key-value rule overrides the virtual,
// a registered "valueForKey:" would be missed by C++ callers.
TEST(Runtime, OnlyACategoryRegistersTheKeyValueSelectorsAgain)
{
    // The builder needs a class it can change, while staticClass() gives a const one.
    auto& shapeClass = const_cast<Class&>(RuntimeTestShape::staticClass());
    EXPECT_THROW(
        {
            ClassBuilder<RuntimeTestShape> c(shapeClass);
            c.method("valueForKey:", &shapeValueForKey);
        },
        InternalInconsistencyException);
    // Shows that the refused function did not get into the class: it would have answered null for
    // the key instead of 3.
    EXPECT_EQ(as<Number>(make<RuntimeTestShape>()->valueForKey(*"sides"_s))->intValue(), 3);
}

TEST(Runtime, KeysReachOnlyKeyAccessorsAndSetters)
{
    auto shape = make<RuntimeTestShape>();
    EXPECT_EQ(as<Number>(shape->valueForKey(*"sides"_s))->intValue(), 3);

    // The key "sides" finds the setter registered as "setSides:", and the Number is unboxed to the
    // int it takes.
    shape->takeValueForKey(Number::numberWithInt(7).get(), *"sides"_s);
    EXPECT_EQ(shape->sides(), 7);

    // "reset" is an operation, not a key accessor: a key naming it must not run it.
    EXPECT_THROW(shape->valueForKey(*"reset"_s), UndefinedKeyException);
    // Still 7: had the key run the operation before failing, there would be no sides left.
    EXPECT_EQ(shape->sides(), 7);
    EXPECT_THROW(shape->takeValueForKey(nullptr, *"colour"_s), UndefinedKeyException);
    // The class registers no accessor of this name, yet the key answers the object itself.
    EXPECT_EQ(shape->valueForKey(*"self"_s), shape);
}

TEST(Runtime, SelectorsFromOutsideNeverGrowTheTable)
{
    // existing() looks a name up without adding it. The name must therefore not be used for a
    // Selector elsewhere in the program, or it would be found.
    EXPECT_FALSE(Selector::existing("neverRegisteredAnywhere:").has_value());
    EXPECT_TRUE(Selector::existing("label:").has_value());
    EXPECT_EQ(Selector("label:"), *Selector::existing("label:"));
    // The count is the number of colons, here three.
    EXPECT_EQ(Selector("a:b:c:").argumentCount(), 3u);
}

TEST(Runtime, ReferencesCountOwners)
{
    auto shape = make<RuntimeTestShape>();
    EXPECT_EQ(shape->retainCount(), 1u);
    {
        // A reference of the base type raises the same count, because it points to the same
        // object.
        Ref<Object> second = shape;
        EXPECT_EQ(shape->retainCount(), 2u);
    }
    EXPECT_EQ(shape->retainCount(), 1u);
}

// An object is answered as its own type, its bases and its protocols, and as nothing else, also
// where a type shares its class with others by declaring none of its own.
TEST(Runtime, AsAnswersAnObjectForItsTypesOnly)
{
    struct Case {
        const char* name;
        Ref<Object> object;
        bool shape;
        bool square;
        bool roundedSquare;
        bool triangle;
        bool watcher;
    };
    // The rounded square and the triangle decide this test. They share the class of the square and
    // of the shape, so comparing registered classes alone would also take a plain square for a
    // rounded one. The row without an object expects null from every cast.
    const Case cases[] = {
        {"shape", make<RuntimeTestShape>(), true, false, false, false, false},
        {"square", make<RuntimeTestSquare>(), true, true, false, false, false},
        {"rounded square", make<RuntimeTestRoundedSquare>(), true, true, true, false, false},
        {"triangle", make<RuntimeTestTriangle>(), true, false, false, true, false},
        {"watcher", make<RuntimeTestStrictWatcher>(), false, false, false, false, true},
        {"number", Number::numberWithInt(4), false, false, false, false, false},
        {"nil", nullptr, false, false, false, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Object* object = test.object.get();
        const Object* constant = object;
        EXPECT_EQ(as<RuntimeTestShape>(object) != nullptr, test.shape);
        EXPECT_EQ(as<RuntimeTestSquare>(object) != nullptr, test.square);
        EXPECT_EQ(as<RuntimeTestRoundedSquare>(object) != nullptr, test.roundedSquare);
        EXPECT_EQ(as<RuntimeTestTriangle>(object) != nullptr, test.triangle);
        EXPECT_EQ(as<RuntimeTestShapeWatcher>(object) != nullptr, test.watcher);
        // Repeats the cast through a const pointer, and the next line through a Ref, as both forms
        // have to agree with the plain pointer.
        EXPECT_EQ(as<const RuntimeTestSquare>(constant) != nullptr, test.square);
        EXPECT_EQ(as<RuntimeTestTriangle>(test.object) != nullptr, test.triangle);
        // The same object, at its own address, whichever base it was asked through.
        if (auto* square = as<RuntimeTestSquare>(object)) {
            EXPECT_EQ(static_cast<Object*>(square), object);
            EXPECT_EQ(as<RuntimeTestSquare>(static_cast<RuntimeTestShape*>(square)), square);
        }
        // The protocol is a separate base inside the object and can have another address. Casting
        // back to Object has to undo that difference and give the pointer the test started from.
        if (auto* watcher = as<RuntimeTestShapeWatcher>(object))
            EXPECT_EQ(as<Object>(watcher), object);
    }
}
