/*
 * Drives an undo manager through small receivers that register their own inverse, and checks which
 * steps are played back, in which order and with what state left behind. Playback calls the same
 * method that recorded the step, so undoing a change records the step that redoes it. The
 * fixture's undo() and redo() wrap playback in the begin and end calls the manager expects, while
 * tests of that protocol call the manager directly. The journal shows the order in which values
 * were set, both by the tests and by playback.
 */
#include "Baserik/Undo/SRUndoManager.h"

#include "Baserik/Undo/SRUndoOperation.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A field that registers the step setting its old value back, as an enterprise object does.
class UMTField : public Object {
    OBJECT_CLASS(UMTField)
public:
    UMTField(SRUndoManager& manager, std::string name, std::vector<std::string>& journal)
        : manager_(manager), name_(std::move(name)), journal_(journal)
    {
    }

    void setValue(String* value)
    {
        // Registered before value_ is replaced, since the step has to carry the old value. Undoing
        // a change from "1" to "2" calls this method with "1", which registers "2" as the step to
        // redo.
        manager_.registerUndoWithTarget(this, Selector("setValue:"), value_.get());
        value_ = value;
        journal_.push_back(name_ + "=" + (value ? value->utf8() : "nil"));
    }
    std::string value() const { return value_ ? value_->utf8() : "nil"; }

private:
    // A plain reference: the manager must outlive the calls to setValue.
    SRUndoManager& manager_;
    std::string name_;
    std::vector<std::string>& journal_;
    Ref<String> value_;
};

} // namespace

// Playback finds the method by this string, so it has to match the selector that setValue
// registers.
DEFINE_CLASS(UMTField, Object, c.method("setValue:", &UMTField::setValue););

namespace {

// Takes the undo dictionary a change recorded as its entries, and records the change anew.
class UMTRecord : public Object {
    OBJECT_CLASS(UMTRecord)
public:
    explicit UMTRecord(SRUndoManager& manager) : manager_(manager) {}

    // Recording again through change() is what makes the step redoable: during an undo the new
    // registration goes to the redo stack.
    void takeUndoDic(Dictionary& undoDic)
    {
        received.push_back(undoDic.description()->utf8());
        change(as<String>(undoDic.objectForKey("key")), undoDic.objectForKey("value"));
    }
    void change(String* key, Object* oldValue)
    {
        // oldValue may be null; the dictionary handed back later then has only the "key" entry.
        manager_.registerUndoWithTarget(this, Selector("takeUndoDic:"), {{{String::withUTF8("key"), Ref<Object>(key)}, {String::withUTF8("value"), Ref<Object>(oldValue)}}});
    }

    std::vector<std::string> received;

private:
    SRUndoManager& manager_;
};

} // namespace

DEFINE_CLASS(UMTRecord, Object, c.method("takeUndoDic:", &UMTRecord::takeUndoDic););

namespace {

// The test framework builds a new fixture for each test, so the stacks and the journal start
// empty.
class UndoManagerTest : public ::testing::Test {
protected:
    Ref<UMTField> field(const char* name) { return make<UMTField>(*manager, name, journal); }

    static void set(UMTField& field, const char* value) { field.setValue(String::withUTF8(value).get()); }

    // Answers false without playing anything when there is no group to undo. If playback throws,
    // endUndoing is not reached, so a test that expects an exception has to make the three calls
    // itself.
    bool undo()
    {
        if (!manager->beginUndoing())
            return false;
        manager->undo();
        manager->endUndoing();
        return true;
    }
    bool redo()
    {
        if (!manager->beginRedoing())
            return false;
        manager->redo();
        manager->endRedoing();
        return true;
    }

    Ref<SRUndoManager> manager = make<SRUndoManager>();
    std::vector<std::string> journal;
};

using Journal = std::vector<std::string>;

} // namespace

TEST_F(UndoManagerTest, StepsOfOneBracketAreUndoneTogetherInReverseOrder)
{
    auto a = field("a");
    auto b = field("b");
    manager->beginEditing();
    set(*a, "1");
    // The nested bracket starts no group of its own: only the outermost endEditing closes the
    // group, which then holds all three steps.
    manager->beginEditing();
    set(*b, "1");
    manager->endEditing();
    set(*a, "2");
    manager->endEditing();
    // Drops the entries of the forward changes, leaving only what playback adds.
    journal.clear();

    ASSERT_TRUE(undo());
    // The recorded old values are a=nil, b=nil and a=1; played from the last to the first they
    // give this order.
    EXPECT_EQ(journal, (Journal {"a=1", "b=nil", "a=nil"}));
    EXPECT_FALSE(manager->canUndo());
    EXPECT_TRUE(manager->canRedo());
}

TEST_F(UndoManagerTest, StepsOutsideBracketsFormOneGroupEach)
{
    auto a = field("a");
    set(*a, "1");
    set(*a, "2");

    ASSERT_TRUE(undo());
    EXPECT_EQ(a->value(), "1");
    ASSERT_TRUE(undo());
    EXPECT_EQ(a->value(), "nil");
    // Both groups are used up, so beginUndoing refuses and nothing is played.
    EXPECT_FALSE(undo());
}

TEST_F(UndoManagerTest, StepsRegisteredDuringUndoAreRedone)
{
    auto a = field("a");
    auto b = field("b");
    manager->beginEditing();
    set(*a, "1");
    set(*b, "1");
    manager->endEditing();

    // From here until endUndoing, the steps that setValue registers go to the redo stack instead
    // of the undo stack.
    ASSERT_TRUE(manager->beginUndoing());
    EXPECT_TRUE(manager->isUndoing());
    manager->undo();
    manager->endUndoing();
    EXPECT_FALSE(manager->isUndoing());
    EXPECT_EQ(a->value() + b->value(), "nilnil");

    journal.clear();
    ASSERT_TRUE(manager->beginRedoing());
    EXPECT_TRUE(manager->isRedoing());
    manager->redo();
    manager->endRedoing();
    EXPECT_FALSE(manager->isRedoing());
    // The undo set b back first and then a, so the redo stack holds b's step below a's. Playing it
    // in reverse restores the original order, a before b.
    EXPECT_EQ(journal, (Journal {"a=1", "b=1"}));
    EXPECT_FALSE(manager->canRedo());

    // The redo registered the undo group again.
    ASSERT_TRUE(undo());
    EXPECT_EQ(a->value() + b->value(), "nilnil");
    EXPECT_FALSE(manager->canUndo());
}

TEST_F(UndoManagerTest, NewStepKeepsTheRedoStack)
{
    auto a = field("a");
    auto b = field("b");
    set(*a, "1");
    ASSERT_TRUE(undo());
    set(*b, "1");

    // Recording b's change does not clear the redo stack, so a's undone step can still be redone.
    EXPECT_TRUE(manager->canRedo());
    ASSERT_TRUE(redo());
    EXPECT_EQ(a->value(), "1");
    // The redo put a's step on top of b's in the undo stack, so this undo takes back a and leaves
    // b at "1".
    ASSERT_TRUE(undo());
    EXPECT_EQ(a->value(), "nil");
    EXPECT_EQ(b->value(), "1");
}

TEST_F(UndoManagerTest, BeginOnAnEmptyStackAnswersNoAndChangesNothing)
{
    EXPECT_FALSE(manager->beginUndoing());
    EXPECT_FALSE(manager->beginRedoing());
    EXPECT_FALSE(manager->isUndoing());
    EXPECT_FALSE(manager->isRedoing());
    EXPECT_FALSE(manager->canUndo());
    EXPECT_FALSE(manager->canRedo());

    auto a = field("a");
    set(*a, "1");
    // A filled undo stack does not make redo available, and the refused begin must not leave the
    // manager in redo mode.
    EXPECT_FALSE(manager->beginRedoing());
    EXPECT_FALSE(manager->isRedoing());
    EXPECT_FALSE(manager->canRedo());
    ASSERT_TRUE(undo());
    EXPECT_EQ(a->value(), "nil");
}

TEST_F(UndoManagerTest, CanUndoForEveryGroupCount)
{
    auto a = field("a");
    // Each round starts with an empty undo stack and a redo stack grown by the rounds before,
    // which must not affect canUndo.
    for (int groups = 1; groups <= 3; ++groups) {
        for (int step = 0; step < groups; ++step)
            set(*a, "x");
        for (int left = groups; left > 0; --left) {
            EXPECT_TRUE(manager->canUndo()) << groups << " groups, " << left << " left";
            ASSERT_TRUE(undo());
        }
        EXPECT_FALSE(manager->canUndo()) << groups << " groups";
    }
}

TEST_F(UndoManagerTest, EmptyLastGroupIsReused)
{
    manager->beginEditing();
    manager->endEditing();
    manager->beginEditing();
    manager->endEditing();
    auto a = field("a");
    set(*a, "1");

    ASSERT_TRUE(undo());
    // Had either empty bracket left a group of its own, there would still be something to undo
    // here.
    EXPECT_FALSE(manager->canUndo());
}

TEST_F(UndoManagerTest, BracketDepthStopsAtZeroAndForgetAllClosesBrackets)
{
    auto a = field("a");
    // An end without a begin must not take the depth to -1. The next beginEditing would then only
    // bring it back to 0, the two steps would form separate groups, and one undo would give "1"
    // instead of nil.
    manager->endEditing();
    manager->beginEditing();
    set(*a, "1");
    set(*a, "2");
    manager->endEditing();
    ASSERT_TRUE(undo());
    EXPECT_EQ(a->value(), "nil");
    EXPECT_FALSE(manager->canUndo());

    manager->beginEditing();
    set(*a, "3");
    // Called with the bracket still open. If the depth survived, "4" and "5" would share a group
    // and one undo would go back to "3".
    manager->forgetAll();
    EXPECT_FALSE(manager->canUndo());
    EXPECT_FALSE(manager->canRedo());
    set(*a, "4");
    set(*a, "5");
    ASSERT_TRUE(undo());
    EXPECT_EQ(a->value(), "4");
}

TEST_F(UndoManagerTest, StepsRetainTargetAndArgumentUntilForgotten)
{
    auto target = field("a");
    auto argument = "old"_s;
    manager->registerUndoWithTarget(target.get(), Selector("setValue:"), argument.get());
    // One reference is the local variable's, the other the recorded step's.
    EXPECT_EQ(target->retainCount(), 2u);
    EXPECT_EQ(argument->retainCount(), 2u);

    manager->forgetAll();
    EXPECT_EQ(target->retainCount(), 1u);
    EXPECT_EQ(argument->retainCount(), 1u);
}

TEST_F(UndoManagerTest, StepsKeepTheirTargetAlive)
{
    auto target = field("a");
    set(*target, "1");
    UMTField* kept = target.get();
    // Only the recorded step keeps the object alive now. Playing it registers a redo step that
    // holds the object in turn, so kept may still be read after the undo.
    target = nullptr;

    ASSERT_TRUE(undo());
    EXPECT_EQ(kept->value(), "nil");
    EXPECT_EQ(journal.back(), "a=nil");
}

TEST_F(UndoManagerTest, AManagerHoldingTargetsWeaklyLetsThemGoAndSkipsTheirSteps)
{
    // Replaced before any field is made, because a field keeps a reference to the manager it was
    // built with.
    manager = make<SRUndoManager>(SRUndoManager::TargetHold::Weak);
    auto gone = field("gone");
    auto kept = field("kept");
    manager->beginEditing();
    set(*gone, "1");
    set(*kept, "1");
    manager->endEditing();
    EXPECT_EQ(gone->retainCount(), 1u);

    // Drops the last reference. The group still holds kept's step, which has to be played although
    // its neighbour's target is gone.
    gone = nullptr;
    ASSERT_TRUE(undo());
    EXPECT_EQ(kept->value(), "nil");
    EXPECT_EQ(journal.back(), "kept=nil");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "gone=nil"), 0);
}

TEST_F(UndoManagerTest, ForgetAllWithTargetRemovesOnlyItsSteps)
{
    auto a = field("a");
    auto b = field("b");
    manager->beginEditing();
    set(*a, "1");
    set(*b, "1");
    manager->endEditing();
    set(*a, "2");

    // Before this call the groups are {a to nil, b to nil} and {a to "1"}; afterwards they are {b
    // to nil} and an empty one. The released steps also give up their references to a.
    manager->forgetAllWithTarget(a.get());
    EXPECT_EQ(a->retainCount(), 1u);

    // The second group is left empty and stays: undoing it changes nothing.
    ASSERT_TRUE(undo());
    EXPECT_EQ(a->value() + b->value(), "21");
    ASSERT_TRUE(undo());
    EXPECT_EQ(a->value() + b->value(), "2nil");
    EXPECT_FALSE(manager->canUndo());
}

TEST_F(UndoManagerTest, PlaybackWithoutBeginWarnsAndPlaysAnyway)
{
    auto a = field("a");
    set(*a, "1");
    LogCapture log;

    manager->undo();
    EXPECT_EQ(log.lines, (Journal {"Warning: call beginUndoing first"}));
    EXPECT_EQ(a->value(), "nil");

    // That begin succeeds shows the undo stack is not empty after the playback without begin.
    ASSERT_TRUE(manager->beginUndoing());
    manager->endUndoing();
    manager->redo();
    EXPECT_EQ(log.lines.back(), "Warning: call beginRedoing first");
}

TEST_F(UndoManagerTest, PlaybackOfAnEmptyStackDoesNothing)
{
    LogCapture log;
    manager->undo();
    manager->redo();
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_FALSE(manager->canUndo());
    EXPECT_FALSE(manager->canRedo());
}

TEST_F(UndoManagerTest, FailingStepClosesThePlaybackBracket)
{
    auto a = field("a");
    // Registering does not check the selector; the missing method only shows when the step is
    // played.
    manager->registerUndoWithTarget(a.get(), Selector("noSuchOperation:"), nullptr);
    ASSERT_TRUE(manager->beginUndoing());
    EXPECT_THROW(manager->undo(), UnrecognizedSelectorException);
    manager->endUndoing();

    set(*a, "1");
    set(*a, "2");
    // Were the bracket still open after the exception, both changes would form one group and this
    // undo would give nil instead of "1".
    ASSERT_TRUE(undo());
    EXPECT_EQ(a->value(), "1");
}

TEST_F(UndoManagerTest, UndoAllIsNotSupported)
{
    auto a = field("a");
    set(*a, "1");
    LogCapture log;
    manager->undoAll();
    EXPECT_EQ(log.lines, (Journal {"undoAll called but not implemented! :-("}));
    EXPECT_EQ(a->value(), "1");
    EXPECT_TRUE(manager->canUndo());
    EXPECT_EQ(manager->prepareWithInvocationTarget(a.get()), manager.get());
}

// A step recorded with dictionary entries hands the dictionary of its entries that have a value,
// made when the step is undone, and it is redone alike.
TEST_F(UndoManagerTest, AStepsDictionaryOfEntriesIsMadeWhenItIsUndone)
{
    auto record = make<UMTRecord>(*manager);
    record->change(String::withUTF8("amount").get(), String::withUTF8("12.50").get());
    record->change(String::withUTF8("note").get(), nullptr);
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    // The undos took back "note" and then "amount", so the redo starts with "amount", which is why
    // its dictionary is expected twice in a row.
    ASSERT_TRUE(redo());
    const std::vector<std::string> expected = {
        Dictionary::withEntries({{String::withUTF8("key"), String::withUTF8("note")}})->description()->utf8(),
        Dictionary::withEntries({{String::withUTF8("key"), String::withUTF8("amount")}, {String::withUTF8("value"), String::withUTF8("12.50")}})->description()->utf8(),
        Dictionary::withEntries({{String::withUTF8("key"), String::withUTF8("amount")}, {String::withUTF8("value"), String::withUTF8("12.50")}})->description()->utf8(),
    };
    EXPECT_EQ(record->received, expected);
}
