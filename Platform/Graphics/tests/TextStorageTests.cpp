// The text storage below the window layer: nested editing brackets make one processed edit, which
// its delegate and layout managers hear of.
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Text/TextStorage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Plays layout manager and delegate at once, so that the one list, heard, shows the order between
// the two kinds of call. The list edits records what a layout manager is told.
class EditListener : public Object, public TextLayoutManager, public TextStorageDelegate {
    OBJECT_CLASS(EditListener)
public:
    void textStorageEdited(TextStorage&, unsigned editedMask, Range newCharRange, long long changeInLength, Range invalidated) override
    {
        edits.push_back({editedMask, newCharRange, changeInLength, invalidated});
        heard.push_back("edited");
    }
    void textStorageWillProcessEditing(TextStorage&) override { heard.push_back("will"); }
    void textStorageDidProcessEditing(TextStorage&) override { heard.push_back("did"); }

    struct Edit {
        unsigned mask;
        Range range;
        long long change;
        Range invalidated;
        bool operator==(const Edit&) const = default;
    };
    std::vector<Edit> edits;
    std::vector<std::string> heard;
};
DEFINE_CLASS(EditListener, Object);

TEST(TextStorage, NestedBracketsAreProcessedOnceAtTheOutermostEnd)
{
    auto storage = make<TextStorage>();
    auto listener = make<EditListener>();
    storage->addLayoutManager(listener.get());
    storage->setTextStorageDelegate(listener.get());

    // Outside a bracket a change is processed at once; this one gives the first entry of edits.
    storage->replaceCharactersInRange(Range {0, 0}, *"Summe"_s);
    storage->beginEditing();
    storage->beginEditing();
    storage->replaceCharactersInRange(Range {0, 1}, *"Xy"_s);
    storage->endEditing();
    EXPECT_EQ(listener->edits.size(), 1u) << "an inner bracket processes nothing";
    // The text is now "Xyumme", six characters long, so this range covers its last two.
    storage->addAttribute(*"color"_s, "red"_s.get(), Range {4, 2});
    storage->endEditing();

    using Edit = EditListener::Edit;
    const unsigned both = MutableAttributedString::EditedCharacters | MutableAttributedString::EditedAttributes;
    // The second entry joins both changes of the outer bracket: characters {0, 2} and attributes
    // {4, 2} give {0, 6}, and one character replaced by two gives a change of 1.
    EXPECT_EQ(listener->edits, (std::vector<Edit> {{MutableAttributedString::EditedCharacters, {0, 5}, 5, {0, 5}}, {both, {0, 6}, 1, {0, 6}}}));
    EXPECT_EQ(listener->heard, (std::vector<std::string> {"will", "did", "edited", "will", "did", "edited"}));
    // The last edit's range and change can still be read after it was processed.
    EXPECT_EQ(storage->editedRange(), (Range {0, 6}));
    EXPECT_EQ(storage->changeInLength(), 1);

    // Freed listeners and refused objects hear nothing.
    storage->addLayoutManager("no layout manager"_s.get());
    storage->setTextStorageDelegate("no delegate"_s.get());
    // This gives up the test's reference to the listener. The edit that follows must still go
    // through with no one left to hear it.
    listener = nullptr;
    storage->replaceCharactersInRange(Range {0, 1}, *"Z"_s);
    EXPECT_EQ(storage->string()->utf8(), "Zyumme");
}

} // namespace
