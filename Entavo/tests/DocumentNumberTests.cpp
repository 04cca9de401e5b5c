/*
 * Tests that document numbers are counted per class name and hint, and that a save which does not
 * commit gives its numbers back. An in-memory counter is installed in TXObjectCounting as the
 * source of numbers; that source is shared by the whole process, so a scope object installs and
 * removes it around a test. TXDocumentNumbers draws from it for one save: its numbers stay used
 * after commit and go back when it is destroyed without one. The last test does this on several
 * threads at once.
 */
#include "Entavo/MetaObjects/TXObjectCounting.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/MetaObjects/TXDocumentNumberSource.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

// The counters of the blob service: one per class name and hint, increments serialised, numbers
// given back handed out again first.
class CounterFake : public TXDocumentNumberSource {
public:
    Ref<Number> nextIdentForTXClassNamed(const String& className, const Object* hint) override
    {
        return nextIdentForTXClassNamed(className, hint, 1);
    }

    Ref<Number> nextIdentForTXClassNamed(const String& className, const Object* hint, int32_t start) override
    {
        std::lock_guard guard(lock_);
        // The start value counts only when the counter is created. For a class name and hint
        // already known, try_emplace leaves the counter as it is.
        auto [counter, created] = counters_.try_emplace(keyOf(className, hint), Counter {start, {}});
        if (!counter->second.returned.empty()) {
            // The set is sorted, so the smallest number given back goes out first and gaps are
            // filled from the bottom.
            int32_t reused = *counter->second.returned.begin();
            counter->second.returned.erase(counter->second.returned.begin());
            return Number::numberWithInt(reused);
        }
        return Number::numberWithInt(counter->second.next++);
    }

    void returnIdentForTXClassNamed(const String& className, const Object* hint, const Number& ident) override
    {
        std::lock_guard guard(lock_);
        // A set, so a number given back twice is still handed out once. An unknown key gets a new
        // counter that starts at 1.
        counters_[keyOf(className, hint)].returned.insert(ident.intValue());
    }

private:
    struct Counter {
        int32_t next = 1;
        std::set<int32_t> returned;
    };
    static std::string keyOf(const String& className, const Object* hint)
    {
        // A hint that is no String counts like no hint at all, and so does an empty one: all three
        // give the class name followed by "|".
        auto* hintText = dynamic_cast<const String*>(hint);
        return className.utf8() + "|" + (hintText ? hintText->utf8() : "");
    }

    std::mutex lock_;
    std::map<std::string, Counter> counters_;
};

// Installs a fresh counter fake for one test.
struct NumberSourceScope {
    // The fake exists already, although it is declared last: member initializers run before the
    // constructor body.
    NumberSourceScope() { TXObjectCounting::setNumberSource(fake); }
    ~NumberSourceScope() { TXObjectCounting::setNumberSource(nullptr); }
    std::shared_ptr<CounterFake> fake = std::make_shared<CounterFake>();
};

Ref<String> counterText(const char* utf8) { return String::withUTF8(utf8); }

int drawn(const char* className, const char* hint = nullptr)
{
    // -1 stands for "no number", which the counters in these tests do not hand out. The temporary
    // strings live until the end of this statement, so the raw pointers stay valid during the
    // call.
    auto number = TXObjectCounting::nextIdentForTXClassNamed(*counterText(className), hint ? counterText(hint).get() : nullptr, nullptr);
    return number ? number->intValue() : -1;
}

} // namespace

TEST(DocumentNumbers, CountPerClassNameAndHint)
{
    NumberSourceScope scope;
    EXPECT_EQ(drawn("CRM_OutgoingInvoice"), 1);
    EXPECT_EQ(drawn("CRM_OutgoingInvoice"), 2);
    EXPECT_EQ(drawn("CRM_OutgoingCredit"), 1);
    EXPECT_EQ(drawn("CRM_OutgoingInvoice", "Export"), 1);
    // The draw with the hint "Export" used a counter of its own, so this one goes on from 2.
    EXPECT_EQ(drawn("CRM_OutgoingInvoice"), 3);
    auto started = TXObjectCounting::nextIdentForTXClassNamed(*counterText("CRM_Quotation"), nullptr, 500);
    EXPECT_EQ(started->intValue(), 500);
    EXPECT_EQ(drawn("CRM_Quotation"), 501);
}

TEST(DocumentNumbers, WrittenWithSevenOrSixDigits)
{
    NumberSourceScope scope;
    // Takes the numbers 1 to 41, so the next invoice number is 42. The credit counter is untouched
    // and gives 1.
    for (int skip = 1; skip < 42; ++skip)
        drawn("CRM_OutgoingInvoice");
    auto invoiceNumber = TXObjectCounting::nextIdentForTXClassNamed(*counterText("CRM_OutgoingInvoice"), nullptr, nullptr);
    auto creditNumber = TXObjectCounting::nextIdentForTXClassNamed(*counterText("CRM_OutgoingCredit"), nullptr, nullptr);
    EXPECT_EQ(String::format("%07d", invoiceNumber->intValue())->utf8(), "0000042");
    EXPECT_EQ(String::format("%06d", creditNumber->intValue())->utf8(), "000001");
}

TEST(DocumentNumbers, NoNumberWithoutSource)
{
    // No NumberSourceScope here: without a source the draw must answer nothing and log it, not
    // invent a number.
    LogCapture log;
    EXPECT_EQ(drawn("CRM_OutgoingInvoice"), -1);
    TXDocumentNumbers save;
    EXPECT_FALSE(save.draw(*counterText("CRM_OutgoingInvoice"), nullptr));
    EXPECT_TRUE(log.containsText("No document number for CRM_OutgoingInvoice"));
}

TEST(DocumentNumbers, FailedSavesConsumeNone)
{
    NumberSourceScope scope;
    {
        // Leaves the block without commit, so its destructor gives 1 and 2 back; the next two
        // saves get them in that order.
        TXDocumentNumbers failed;
        EXPECT_EQ(failed.draw(*counterText("CRM_OutgoingInvoice"), nullptr)->intValue(), 1);
        EXPECT_EQ(failed.draw(*counterText("CRM_OutgoingInvoice"), nullptr)->intValue(), 2);
    }
    TXDocumentNumbers done;
    EXPECT_EQ(done.draw(*counterText("CRM_OutgoingInvoice"), nullptr)->intValue(), 1);
    done.commit();
    TXDocumentNumbers next;
    EXPECT_EQ(next.draw(*counterText("CRM_OutgoingInvoice"), nullptr)->intValue(), 2);
    next.commit();
}

// Many saves on several threads, every third of them failing: the numbers of the saves that went
// through are 1..n, each once.
TEST(DocumentNumbers, ParallelSavesLeaveNoGapsAndNoDuplicates)
{
    NumberSourceScope scope;
    constexpr int threads = 8;
    constexpr int savesPerThread = 200;
    std::mutex lock;
    std::vector<int> committed;
    std::vector<std::thread> workers;
    for (int worker = 0; worker < threads; ++worker) {
        // The worker number is copied because the loop variable moves on. The rest is captured by
        // reference, which holds because the threads are joined before those variables go.
        workers.emplace_back([&, worker] {
            auto className = counterText("CRM_OutgoingInvoice");
            for (int save = 0; save < savesPerThread; ++save) {
                TXDocumentNumbers numbers;
                auto number = numbers.draw(*className, nullptr);
                // Leaving the iteration destroys numbers uncommitted, which is how a save fails
                // here. Of the 1600 saves 533 hit the multiple of three, so 1067 commit.
                if (!number || (worker + save) % 3 == 0)
                    continue;
                numbers.commit();
                std::lock_guard guard(lock);
                committed.push_back(number->intValue());
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    // Threads append in no fixed order. Once sorted, position 0 must hold 1, position 1 must hold
    // 2 and so on; a gap or a duplicate breaks this at the first position it affects.
    std::sort(committed.begin(), committed.end());
    ASSERT_FALSE(committed.empty());
    for (size_t index = 0; index < committed.size(); ++index)
        ASSERT_EQ(committed[index], static_cast<int>(index) + 1);
}
