/*
 * Posts Qt key and mouse input to a shown window and checks the Event objects that a recording
 * view receives. The two table-driven tests post their cases in one go, deliver them once, and
 * then compare the event at each index with the case at the same index, so a case must yield
 * exactly one recorded event. The last test needs no window: it makes events directly and checks
 * that questions foreign to their kind throw.
 */
#include "GuiTestSupport.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

#include <QPointF>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps every key and mouse event it is sent.
class EventRecordingView : public View {
    OBJECT_CLASS(EventRecordingView)
public:
    // As large as the content of the tests' windows, so the presses in the table land in it.
    EventRecordingView() : View(makeRect(0, 0, 200, 100)) {}
    // Lets makeFirstResponder succeed, which the key test needs for its keys to reach this view.
    bool acceptsFirstResponder() override { return true; }
    // A Ref is kept because the expectations read the event after its dispatch has ended.
    void keyDown(Event* event) override { events.push_back(Ref<Event>(event)); }
    void mouseDown(Event* event) override { events.push_back(Ref<Event>(event)); }
    void rightMouseDown(Event* event) override { events.push_back(Ref<Event>(event)); }
    void otherMouseDown(Event* event) override { events.push_back(Ref<Event>(event)); }
    std::vector<Ref<Event>> events;
};

} // namespace

DEFINE_CLASS(EventRecordingView, View);

TEST(EventTranslation, KeysBecomeThePlatformsKeyCodesCharactersAndFlags)
{
    // The first three fields are what Qt sends, the others what the Event must answer.
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        QString text;
        uint16_t keyCode;
        std::u16string characters;
        std::u16string charactersIgnoringModifiers;
        uint64_t flags;
    };
    // Qt's Control stands for Command and Qt's Meta for Control, so Key_S with ControlModifier
    // gives CommandKeyMask. Qt's text for it is the control character 0x13, yet the characters
    // must be "s". Alt gives U+00DF in characters and "s" when modifiers are ignored, while Shift
    // shows in both strings. Backtab shares Tab's key code 0x30 but has its own character. Arrow
    // keys carry the keypad flag besides the function flag. The last key has no code of its own
    // and gets 0xFFFF, but keeps its text.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", 0x00, u"a", u"a", 0},
        {Qt::Key_A, Qt::ShiftModifier, "A", 0x00, u"A", u"A", ShiftKeyMask},
        {Qt::Key_S, Qt::ControlModifier, QString(QChar(0x13)), 0x01, u"s", u"s", CommandKeyMask},
        {Qt::Key_S, Qt::MetaModifier, "s", 0x01, u"s", u"s", ControlKeyMask},
        {Qt::Key_S, Qt::AltModifier, QString(QChar(0xDF)), 0x01, u"\u00DF", u"s", AlternateKeyMask},
        {Qt::Key_Return, Qt::NoModifier, "\r", 0x24, u"\r", u"\r", 0},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", 0x4C, u"\x03", u"\x03", NumericPadKeyMask},
        {Qt::Key_Tab, Qt::NoModifier, "\t", 0x30, u"\t", u"\t", 0},
        {Qt::Key_Backtab, Qt::ShiftModifier, "", 0x30, u"\x19", u"\x19", ShiftKeyMask},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", 0x35, u"\x1b", u"\x1b", 0},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", 0x33, u"\x7f", u"\x7f", 0},
        {Qt::Key_Delete, Qt::NoModifier, "", 0x75, u"\uF728", u"\uF728", FunctionKeyMask},
        {Qt::Key_Left, Qt::NoModifier, "", 0x7B, u"\uF702", u"\uF702", FunctionKeyMask | NumericPadKeyMask},
        {Qt::Key_Up, Qt::ShiftModifier, "", 0x7E, u"\uF700", u"\uF700", FunctionKeyMask | NumericPadKeyMask | ShiftKeyMask},
        {Qt::Key_F1, Qt::NoModifier, "", 0x7A, u"\uF704", u"\uF704", FunctionKeyMask},
        {Qt::Key_Home, Qt::NoModifier, "", 0x73, u"\uF729", u"\uF729", FunctionKeyMask},
        {Qt::Key_PageDown, Qt::NoModifier, "", 0x79, u"\uF72D", u"\uF72D", FunctionKeyMask},
        {Qt::Key_Space, Qt::NoModifier, " ", 0x31, u" ", u" ", 0},
        {Qt::Key_Adiaeresis, Qt::NoModifier, QString(QChar(0xE4)), 0xFFFF, u"\u00E4", u"\u00E4", 0},
    };
    auto window = makeShownWindow(makeRect(100, 100, 200, 100));
    auto view = make<EventRecordingView>();
    window->contentView()->addSubview(*view);
    ASSERT_TRUE(window->makeFirstResponder(view.get()));
    for (const auto& c : cases)
        postKey(*window, c.qtKey, c.modifiers, c.text);
    deliverPostedInput();

    // An ASSERT, since the loop would read past the end of events if one were missing.
    ASSERT_EQ(view->events.size(), std::size(cases));
    for (size_t index = 0; index < std::size(cases); ++index) {
        const auto& c = cases[index];
        const Event& event = *view->events[index];
        SCOPED_TRACE("Qt key " + std::to_string(c.qtKey) + " with modifiers " + std::to_string(int(c.modifiers)));
        EXPECT_EQ(event.type(), EventType::KeyDown);
        EXPECT_EQ(event.keyCode(), c.keyCode);
        EXPECT_EQ(event.characters()->characters(), c.characters);
        EXPECT_EQ(event.charactersIgnoringModifiers()->characters(), c.charactersIgnoringModifiers);
        EXPECT_EQ(event.modifierFlags(), c.flags);
        EXPECT_EQ(event.window(), window.get());
    }
    window->close();
}

TEST(EventTranslation, PressesBecomeClicksWithTheirCountButtonAndLocation)
{
    struct Case {
        // Counts down from the top of the content, while location counts up from the bottom: in a
        // window 100 high, y 30 becomes 100 - 30 = 70 and y 80 becomes 20.
        QPointF pixel;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        EventType type;
        int clickCount;
        Point location;
        uint64_t flags;
    };
    // Presses in quick succession at one place count up; another place or button starts again.
    const Case cases[] = {
        {{20, 30}, Qt::LeftButton, Qt::NoModifier, EventType::LeftMouseDown, 1, {20, 70}, 0},
        {{20, 30}, Qt::LeftButton, Qt::NoModifier, EventType::LeftMouseDown, 2, {20, 70}, 0},
        {{21, 30}, Qt::LeftButton, Qt::ShiftModifier, EventType::LeftMouseDown, 3, {21, 70}, ShiftKeyMask},
        {{120, 80}, Qt::LeftButton, Qt::ControlModifier, EventType::LeftMouseDown, 1, {120, 20}, CommandKeyMask},
        {{120, 80}, Qt::RightButton, Qt::NoModifier, EventType::RightMouseDown, 1, {120, 20}, 0},
        {{120, 80}, Qt::MiddleButton, Qt::AltModifier, EventType::OtherMouseDown, 1, {120, 20}, AlternateKeyMask},
    };
    auto window = makeShownWindow(makeRect(100, 100, 200, 100));
    auto view = make<EventRecordingView>();
    window->contentView()->addSubview(*view);
    for (const auto& c : cases) {
        postMousePress(*window, c.pixel.x(), c.pixel.y(), c.button, c.modifiers);
        // The view has no handler for releases, so events holds the presses alone and its indexes
        // match the table's.
        postMouseRelease(*window, c.pixel.x(), c.pixel.y(), c.button, c.modifiers);
    }
    deliverPostedInput();

    ASSERT_EQ(view->events.size(), std::size(cases));
    for (size_t index = 0; index < std::size(cases); ++index) {
        const auto& c = cases[index];
        const Event& event = *view->events[index];
        SCOPED_TRACE("press " + std::to_string(index));
        EXPECT_EQ(event.type(), c.type);
        EXPECT_EQ(event.clickCount(), c.clickCount);
        EXPECT_EQ(event.locationInWindow(), c.location);
        EXPECT_EQ(event.modifierFlags(), c.flags);
    }
    window->close();
}

TEST(EventTranslation, EventsAnswerOnlyWhatTheirKindHas)
{
    auto click = Event::mouseEvent(EventType::LeftMouseDown, {1, 2}, 0, 0, nullptr, 1);
    EXPECT_THROW(click->characters(), InternalInconsistencyException);
    EXPECT_THROW(click->keyCode(), InternalInconsistencyException);
    auto key = Event::keyEvent(EventType::KeyDown, {}, 0, 0, nullptr, *"a"_s, *"a"_s, false, 0);
    EXPECT_THROW(key->clickCount(), InternalInconsistencyException);
    // Here the making itself fails: a key type is refused for a mouse event, with another
    // exception than a wrong question gets.
    EXPECT_THROW(Event::mouseEvent(EventType::KeyDown, {}, 0, 0, nullptr, 1), InvalidArgumentException);
    // A mask stands for a type and not for a button, so down and up of the left button do not
    // match each other.
    EXPECT_TRUE(click->matchesMask(eventMaskFromType(EventType::LeftMouseDown)));
    EXPECT_FALSE(click->matchesMask(eventMaskFromType(EventType::LeftMouseUp)));
}
