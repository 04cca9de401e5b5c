/*
 * Checks that a weak reference follows its object without owning it and turns nil once the object
 * dies. The tests start with copies, moves and reassignment on one thread, then let several
 * threads ask for strong references while the last owner lets go. The final test covers the moment
 * of destruction itself, using a parent and a child that point at each other, the child weakly.
 */
#include "Platform/Core/Runtime/WeakRef.h"

#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(WeakRef, TurnsNilWhenItsObjectDies)
{
    Ref<String> text = String::withUTF8("held");
    WeakRef<String> weak(text);
    WeakRef<Object> asObject(text);
    // Copying makes an independent weak reference to the same object; each of the three must turn
    // nil by itself.
    WeakRef<String> copied = weak;
    EXPECT_EQ(weak.get(), text.get());
    EXPECT_EQ(asObject.get(), text.get());
    EXPECT_EQ(weak.strong(), text);
    // The strong reference made for the comparison above was a temporary and is gone, leaving
    // `text` as the one owner.
    EXPECT_EQ(text->retainCount(), 1u) << "weak references do not own";

    text = nullptr;
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_FALSE(weak);
    EXPECT_EQ(asObject.get(), nullptr);
    EXPECT_EQ(copied.get(), nullptr);
    EXPECT_EQ(weak.strong(), nullptr);
}

TEST(WeakRef, StrongReferenceKeepsTheObjectAlive)
{
    Ref<String> text = String::withUTF8("held");
    WeakRef<String> weak(text);
    // Taking a strong reference adds an owner, so the object outlives the release of `text` and
    // dies with `kept`.
    Ref<String> kept = weak.strong();
    text = nullptr;
    EXPECT_EQ(weak.get(), kept.get());
    kept = nullptr;
    EXPECT_EQ(weak.get(), nullptr);
}

TEST(WeakRef, MovedAndReassignedReferences)
{
    Ref<String> first = String::withUTF8("first");
    Ref<String> second = String::withUTF8("second");
    WeakRef<String> weak(first);
    WeakRef<String> moved(std::move(weak));
    EXPECT_EQ(moved.get(), first.get());
    moved = second.get();
    // The death of the earlier target must not clear a reference that has since been pointed at
    // another object.
    first = nullptr;
    EXPECT_EQ(moved.get(), second.get());
    moved = nullptr;
    EXPECT_EQ(moved.get(), nullptr);
    EXPECT_EQ(WeakRef<String>().strong(), nullptr);
}

// Threads take strong references while the main thread drops the last owner: each either holds
// a living object or gets nil, never a dying one.
TEST(WeakRef, StrongFromOtherThreadsRacesTheLastRelease)
{
    for (int round = 0; round < 200; ++round) {
        Ref<String> text = String::withUTF8("contended");
        WeakRef<String> weak(text);
        std::atomic<bool> start {false};
        std::atomic<int> damaged {0};
        std::vector<std::thread> readers;
        for (int reader = 0; reader < 3; ++reader) {
            readers.emplace_back([&] {
                // Holds the readers back until all are created, so that their attempts fall close
                // to the release below.
                while (!start.load())
                    std::this_thread::yield();
                for (int attempt = 0; attempt < 50; ++attempt) {
                    Ref<String> held = weak.strong();
                    // Reading the text while holding it would reveal an object handed out after
                    // its destruction began.
                    if (held && held->utf8() != "contended")
                        ++damaged;
                }
            });
        }
        start = true;
        // Drops the main thread's reference; a reader still holding one may be the last owner and
        // destroy the string on its own thread.
        text = nullptr;
        for (auto& reader : readers)
            reader.join();
        EXPECT_EQ(damaged.load(), 0);
        // Once joined, no reader holds the string any more, so nil is certain here.
        EXPECT_EQ(weak.strong(), nullptr);
    }
}

namespace {

// A child that looks up its parent through its back link while the parent tears it down.
class WeakRefTestChild : public Object {
public:
    explicit WeakRefTestChild(Object* parent, Object** seenWhileDying) : parent_(parent), seenWhileDying_(seenWhileDying) {}
    // Reports what the back link yields at this moment. The target of `seenWhileDying_` must
    // outlive the child.
    ~WeakRefTestChild() override { *seenWhileDying_ = parent_.get(); }

private:
    WeakRef<Object> parent_;
    Object** seenWhileDying_;
};

class WeakRefTestParent : public Object {
public:
    // The child receives `this` while the parent is still being constructed, so its weak link is
    // formed before the parent is complete.
    explicit WeakRefTestParent(Object** seenWhileDying) : child_(make<WeakRefTestChild>(this, seenWhileDying)) {}

private:
    // Released after the parent's destructor body has run, so the child's destructor runs while
    // the parent is partly destroyed.
    Ref<WeakRefTestChild> child_;
};

} // namespace

TEST(WeakRef, IsNilWhileItsObjectIsBeingDestroyed)
{
    // A non-null marker that is only compared, never followed. It tells a child that saw nil from
    // a child whose destructor never ran.
    Object* sentinel = reinterpret_cast<Object*>(&sentinel);
    Object* seenWhileDying = sentinel;
    auto parent = make<WeakRefTestParent>(&seenWhileDying);
    WeakRef<Object> outside(parent);
    parent = nullptr;
    EXPECT_EQ(seenWhileDying, nullptr) << "a child torn down by its parent never reaches the half-destroyed parent";
    EXPECT_FALSE(outside);
}
