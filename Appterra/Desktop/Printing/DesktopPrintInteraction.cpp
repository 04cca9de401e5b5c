/*
 * Asks for a document class in a small modal window built in code, and opens the finished document
 * through the workspace. chooseDocumentClass lays out a radio matrix and two buttons, then blocks
 * in the application's modal run. The buttons send stopModal: or abortModal: back to this object,
 * and the response of the run tells the two apart.
 */
#include "Appterra/Desktop/Printing/DesktopPrintInteraction.h"

#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

// The buttons find their actions by these strings, so they must match the selector names given to
// makeChoiceButton.
DEFINE_CLASS(DesktopPrintInteraction, Object,
    c.adopts<PrintManagerInteraction>();
    c.method("stopModal:", &DesktopPrintInteraction::stopModal);
    c.method("abortModal:", &DesktopPrintInteraction::abortModal););

namespace {

constexpr double choiceRowHeight = 15;

// The row number, the tag and the index in candidates are the same number, which lets
// chooseDocumentClass turn the selected row straight back into a candidate.
Ref<Matrix> makeCandidateMatrix(const Array& candidates)
{
    auto prototype = make<ButtonCell>();
    prototype->setButtonType(RadioButton);
    long rows = static_cast<long>(candidates.count());
    auto matrix = make<Matrix>(makeRect(10, 50, 380, choiceRowHeight * rows), RadioModeMatrix, prototype.get(), rows, 1);
    matrix->setCellSize(Size {380, choiceRowHeight});
    for (long row = 0; row < rows; ++row) {
        Cell* cell = matrix->cellAtRowColumn(row, 0);
        cell->setTitle(*as<String>(candidates.objectAtIndex(row)));
        cell->setTag(static_cast<int>(row));
    }
    // The first row starts out selected, so OK without a click on the matrix answers the first
    // candidate.
    matrix->selectCellAtRowColumn(0, 0);
    return matrix;
}

Ref<Button> makeChoiceButton(const char* title, Rect frame, const char* action, Object& target)
{
    auto button = make<Button>(frame);
    button->setTitle(*SRInfoCenter::infoCenter().translationForKey(String::withUTF8(title).get()));
    button->setButtonType(MomentaryPushInButton);
    button->setBezelStyle(RoundedBezelStyle);
    button->setTarget(&target);
    button->setAction(Selector(action));
    // Fitted last, since the width depends on the translated title. Callers read the frame
    // afterwards to place the buttons.
    button->sizeToFit();
    return button;
}

} // namespace

Ref<String> DesktopPrintInteraction::chooseDocumentClass(Array* candidates)
{
    assertMainThread();
    if (!candidates || candidates->count() == 0)
        return nullptr;
    auto window = make<Window>(makeRect(200, 200, 400, 300), TitledWindowMask);
    // The Ref owns the window, so closing it must not release it as well.
    window->setReleasedWhenClosed(false);
    // Declared after the window and so run before its Ref goes; it closes the window on whichever
    // path the method leaves from here on.
    ScopeGuard closeWindow([&] { window->close(); });
    window->makeKeyAndOrderFront(nullptr);
    auto matrix = makeCandidateMatrix(*candidates);
    auto cancel = makeChoiceButton("Cancel", makeRect(10, 10, 70, 30), "abortModal:", *this);
    auto ok = makeChoiceButton("OK", makeRect(0, 0, 70, 30), "stopModal:", *this);
    Rect cancelFrame = cancel->frame();
    Rect okFrame = ok->frame();
    // Cancel starts at x 10, so its width plus 10 is its right edge: fitted to 80 wide, it puts OK
    // at x 90.
    okFrame.origin = Point {cancelFrame.size.width + 10, cancelFrame.origin.y};
    ok->setFrame(okFrame);
    View* content = window->contentView();
    content->addSubview(*matrix);
    content->addSubview(*cancel);
    content->addSubview(*ok);
    // The height leaves 10 above the matrix, which starts at y 50. With OK at y 10 and 30 high,
    // three rows give 10 + 30 + 20 + 45 = 105, and the matrix ends at 95.
    window->setContentSize(Size {okFrame.origin.x + okFrame.size.width + 10,
        okFrame.origin.y + okFrame.size.height + 20 + matrix->frame().size.height});
    FBApplication::positionNewWindow(window.get());
    if (Application::sharedApplication().runModalForWindow(*window) != RunStoppedResponse)
        return nullptr;
    long row = matrix->selectedRow();
    // Without a selection the row is negative. The upper bound is checked against the present
    // count, since the modal run may have let other code change the array.
    if (row < 0 || row >= static_cast<long>(candidates->count()))
        return nullptr;
    return Ref<String>(as<String>(candidates->objectAtIndex(row)));
}

void DesktopPrintInteraction::openPrintedDocument(String* path)
{
    // A null path raises too, without the workspace being asked.
    if (!path || !Workspace::openFile(*path))
        throw GenericException(String::format("The desktop could not open %@", path));
}

void DesktopPrintInteraction::stopModal(Object*) { Application::sharedApplication().stopModal(); }

void DesktopPrintInteraction::abortModal(Object*) { Application::sharedApplication().abortModal(); }
