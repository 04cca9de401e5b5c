/*
 * Checks stored messages: actions and values that keep a selector and some arguments by position
 * and are later sent to an object. The tests build them, send them to a StoredMessageTarget and
 * compare the texts it recorded. Arguments given at the call fill the positions that hold none.
 * The archive tests write messages out, read them back, compare the fields and send the copies
 * again; an archive with a textual position has to be refused.
 */
#include "Entavo/Model/OVAction.h"

#include "Baserik/Archiving/SRArchiveException.h"
#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVValue.h"
#include "Entavo/tests/ArchiveTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

namespace {

std::string describe(const Object* object) { return object ? descriptionOf(object)->utf8() : "nil"; }

} // namespace

// The receiver of the stored messages: records what reached it.
class StoredMessageTarget : public Object {
    OBJECT_CLASS(StoredMessageTarget)
public:
    Ref<Object> takeRole(Object* role)
    {
        // Replaces the whole list, so received shows the last recorded message only, and its
        // length tells how many arguments the method took.
        received = {describe(role)};
        return Ref<Object>(this);
    }
    void takeValue(Object* value, String* key, Date* validFrom)
    {
        received = {describe(value), describe(key), describe(validFrom)};
    }
    Ref<String> combine(Object* first, Object* second, Object* third, Object* fourth)
    {
        received = {describe(first), describe(second), describe(third), describe(fourth)};
        return String::withUTF8(received[0] + "," + received[1] + "," + received[2] + "," + received[3]);
    }
    bool hasRole(Object* role) { return role != nullptr; }
    int addSteps(int steps) { return total += steps; }

    std::vector<std::string> received;
    int total = 0;
};
// An action reaches a method by the selector registered here, not by its C++ name; each colon
// stands for one parameter.
DEFINE_CLASS(StoredMessageTarget, Object,
    c.method("takeRole:", &StoredMessageTarget::takeRole);
    c.method("takeValue:forKey:validFrom:", &StoredMessageTarget::takeValue);
    c.method("combine:with:and:and:", &StoredMessageTarget::combine);
    c.method("hasRole:", &StoredMessageTarget::hasRole);
    c.method("addSteps:", &StoredMessageTarget::addSteps););

// Registers a selector the target does not have.
class StoredMessageOther : public Object {
    OBJECT_CLASS(StoredMessageOther)
public:
    void discardRole(Object*) {}
};
DEFINE_CLASS(StoredMessageOther, Object, c.method("discardRole:", &StoredMessageOther::discardRole););

// Writes its argument positions as texts, as a damaged or forged archive would hold them.
class ForgedStoredAction : public OVAction {
    OBJECT_CLASS(ForgedStoredAction)
public:
    void encodeWithArchiver(SRArchiver& archiver) const override
    {
        // The objects are written without keys, so their order matters to the reading side. The
        // dictionary's key is the text "0" where a number belongs, which the last test relies on.
        archiver.encodeObject(name());
        archiver.encodeObject(selector());
        archiver.encodeObject(nullptr);
        archiver.encodeObject(Dictionary::withEntries({{"0"_s, "Customer"_s}}));
    }
};
DEFINE_CLASS(ForgedStoredAction, OVAction, c.archivable(););

namespace {

Ref<OVAction> action(const char* name, const char* selector, std::initializer_list<std::pair<int, Ref<Object>>> stored)
{
    auto made = make<OVAction>();
    made->setName(String::withUTF8(name).get());
    made->setSelector(String::withUTF8(selector).get());
    // A position without an entry stays open for an argument given at the call.
    for (const auto& [index, argument] : stored)
        made->setArgument(argument.get(), index);
    return made;
}

} // namespace

TEST(OVActionTest, StoredAndGivenArgumentsFillThePositionsInOrder)
{
    auto validFrom = Date::dateWithYear(2024, 1, 1, 0, 0, 0, nullptr);
    struct Case {
        const char* label;
        Ref<OVAction> performed;
        Ref<Array> given;
        std::vector<std::string> received;
    };
    // Given arguments go into the open positions from left to right. With s0 stored at 0 and s2 at
    // 2, A lands at 1 and B at 3. A Null object reaches the method as a null pointer but still
    // uses up its position: given first, it takes position 1 and B goes to 3; stored at 0, it
    // keeps that place and A starts at 1.
    const Case cases[] = {
        {"role stored at 0", action("becomeCustomer", "takeRole:", {{0, "Customer"_s}}), nullptr, {"Customer"}},
        {"value with validity date", action("setPrice:validFrom:", "takeValue:forKey:validFrom:", {{1, "price"_s}}),
            Array::withObjects({Number::numberWithInt(12), validFrom}), {"12", "price", describe(validFrom.get())}},
        {"stored 0 and 2", action("combine", "combine:with:and:and:", {{0, "s0"_s}, {2, "s2"_s}}),
            Array::withObjects({"A"_s, "B"_s}), {"s0", "A", "s2", "B"}},
        {"given null", action("combine", "combine:with:and:and:", {{0, "s0"_s}, {2, "s2"_s}}),
            Array::withObjects({Null::null(), "B"_s}), {"s0", "nil", "s2", "B"}},
        {"stored null stays", action("combine", "combine:with:and:and:", {{0, Null::null()}}),
            Array::withObjects({"A"_s, "B"_s, "C"_s}), {"nil", "A", "B", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto target = make<StoredMessageTarget>();
        c.performed->performActionOnObject(*target, c.given.get());
        EXPECT_EQ(target->received, c.received);
    }
}

TEST(OVActionTest, AnswersObjectResultsOnly)
{
    auto target = make<StoredMessageTarget>();
    EXPECT_EQ(action("becomeCustomer", "takeRole:", {{0, "Customer"_s}})->performActionOnObject(*target, nullptr), target);
    // hasRole: returns true for "Customer", yet the answer is an empty Ref: this checks that no
    // object comes back, not the truth value.
    EXPECT_FALSE(action("isCustomer", "hasRole:", {{0, "Customer"_s}})->performActionOnObject(*target, nullptr));

    // A number reaches a scalar parameter; the scalar result is not answered.
    LogCapture log;
    // The 3 is unboxed to an int. The total of 3 proves that the method ran although nothing is
    // answered, and the capture, opened just before, holds this call's log line.
    EXPECT_FALSE(action("step", "addSteps:", {})->performActionOnObject(*target, Array::withObjects({Number::numberWithInt(3)}).get()));
    EXPECT_EQ(target->total, 3);
    EXPECT_TRUE(log.contains("should not be here"));
}

TEST(OVActionTest, RefusesMethodsTheObjectDoesNotRegister)
{
    auto target = make<StoredMessageTarget>();
    // This selector is registered, but by another class; the next one is registered by none. Both
    // have to end in the same exception.
    EXPECT_THROW(action("discard", "discardRole:", {{0, "Customer"_s}})->performActionOnObject(*target, nullptr),
        UnrecognizedSelectorException);
    EXPECT_THROW(action("unknown", "neverRegisteredAnywhere:", {})->performActionOnObject(*target, nullptr),
        UnrecognizedSelectorException);
    EXPECT_THROW(action("none", "", {})->performActionOnObject(*target, nullptr), UnrecognizedSelectorException);
    // One stored and one given argument fill two of four positions. The call is refused instead of
    // passing null for the rest, and the empty list below shows that the method was not entered.
    EXPECT_THROW(action("short", "combine:with:and:and:", {{0, "s0"_s}})->performActionOnObject(*target, Array::withObjects({"A"_s}).get()),
        InvalidArgumentException);
    EXPECT_TRUE(target->received.empty());
}

TEST(OVActionTest, KeepsItsFields)
{
    auto made = action("becomeCustomer", "takeRole:", {{0, "Customer"_s}});
    made->setArgument("Supplier"_s.get(), 0);
    EXPECT_TRUE(made->argumentAtIndex(0)->isEqual("Supplier"_s.get()));
    EXPECT_FALSE(made->argumentAtIndex(1));
    EXPECT_EQ(made->selector()->utf8(), "takeRole:");
    EXPECT_TRUE(made->valueForKey(*"name"_s)->isEqual("becomeCustomer"_s.get()));
}

TEST(StoredMessageArchive, ActionsAndValuesTravelWithTheirArgumentsButNotTheirEntity)
{
    auto entity = make<OVEntity>();
    auto performed = action("combine", "combine:with:and:and:", {{0, "s0"_s}, {2, Number::numberWithInt(2)}});
    auto computed = make<OVValue>();
    computed->setName("isCustomer"_s.get());
    computed->setSelector("hasRole:"_s.get());
    computed->setArgument("Customer"_s.get(), 0);
    LogCapture log;
    for (OVStoredMessage* message : std::initializer_list<OVStoredMessage*> {performed.get(), computed.get()}) {
        SCOPED_TRACE(message->name()->utf8());
        // Set before archiving, so that the missing entity after reading proves it was left out.
        message->setEntity(entity.get());
        auto read = as<OVStoredMessage>(archivedAndRead(*message));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->className(), message->className());
        EXPECT_TRUE(isEqual(read->name(), message->name()));
        EXPECT_TRUE(isEqual(read->selector(), message->selector()));
        EXPECT_EQ(read->storedArgumentCount(), message->storedArgumentCount());
        // Position 1 holds nothing in either message, so this also checks that a gap stays a gap
        // and that isEqual accepts two nulls.
        for (int position = 0; position < 3; ++position)
            EXPECT_TRUE(isEqual(read->argumentAtIndex(position), message->argumentAtIndex(position))) << position;
        EXPECT_FALSE(read->entity());
    }
    // The first line is read only when the check fails, and then the list is not empty.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();

    auto target = make<StoredMessageTarget>();
    auto readAction = as<OVAction>(archivedAndRead(*performed));
    readAction->performActionOnObject(*target, Array::withObjects({"A"_s, "B"_s}).get());
    EXPECT_EQ(target->received, (std::vector<std::string> {"s0", "A", "2", "B"}));
    // Unlike performActionOnObject, determineValueOnObject does answer a scalar result: the bool
    // of hasRole: comes back as a Number.
    auto readValue = as<OVValue>(archivedAndRead(*computed));
    EXPECT_TRUE(isEqual(readValue->determineValueOnObject(*target, nullptr), Number::numberWithBool(true)));
}

TEST(StoredMessageArchive, AnArgumentPositionThatIsNoNumberIsRefused)
{
    auto forged = make<ForgedStoredAction>();
    forged->setName("becomeCustomer"_s.get());
    forged->setSelector("takeRole:"_s.get());
    EXPECT_THROW(archivedAndRead(*forged), SRArchiveException);
}
