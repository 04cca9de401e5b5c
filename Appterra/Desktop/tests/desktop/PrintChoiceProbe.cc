// Prints an object whose new template has two document-class variants in a process that counts as
// a desktop application, and answers the choice window as told:
//
//     PrintChoiceProbe <resources bundle folder> cancel|<row>
//
// Writes to standard output what the window offered ("offered: <titles>"), and the print's result:
// "result: nil" or the document class that the typeset source declares ("result: choiceletter-a").
#include "Appterra/Desktop/Framework/AppterraDesktop.h"
#include "Appterra/Framework/Appterra.h"
#include "Appterra/Printing/PrintManager.h"
#include "Appterra/Printing/PrintableObjectExtension.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Windows/Window.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Runs from a timer inside the print's modal loop, so the key window is taken to be the choice
// window. When there is no window, or a control is missing, it calls abortModal itself; the loop
// then ends and the printWithSuffix call in main can return.
void answerChoiceWindow(const std::string& answer)
{
    Application& application = Application::sharedApplication();
    Window* window = application.keyWindow();
    if (!window) {
        std::cout << "no key window" << std::endl;
        application.abortModal();
        return;
    }
    Matrix* matrix = nullptr;
    Button* ok = nullptr;
    Button* cancel = nullptr;
    // Only direct subviews of the content view are looked at. A button whose action is
    // "abortModal:" counts as Cancel, and any other button, even one without an action, counts as
    // OK. With several of a kind the last one wins.
    for (const auto& view : window->contentView()->subviews()) {
        if (auto* found = as<Matrix>(view.get()))
            matrix = found;
        else if (auto* button = as<Button>(view.get()))
            (button->action() && button->action()->name() == "abortModal:" ? cancel : ok) = button;
    }
    if (!matrix || !ok || !cancel) {
        std::cout << "no matrix, OK and Cancel in the key window" << std::endl;
        application.abortModal();
        return;
    }
    std::cout << "offered:";
    for (long row = 0; row < matrix->numberOfRows(); ++row)
        std::cout << " " << matrix->cellAtRowColumn(row, 0)->title()->utf8();
    std::cout << std::endl;
    if (answer == "cancel") {
        cancel->performClick(nullptr);
        return;
    }
    // atol gives 0 for text that is no number, so such an answer selects row 0. The row is
    // selected before the click, because the click on OK is what hands the choice on.
    matrix->selectCellAtRowColumn(std::atol(answer.c_str()), 0);
    ok->performClick(nullptr);
}

// The class of the source's declaration "...]{<class>}".
std::string declaredClass(const String& pdfPath)
{
    // The source is looked for beside the PDF under the same name, "a/b.pdf" giving "a/b.tex". A
    // file that cannot be opened leaves the text empty and ends as "(no declaration)".
    std::ifstream file(pdfPath.stringByDeletingPathExtension()->stringByAppendingPathExtension(*"tex"_s)->utf8());
    std::stringstream text;
    text << file.rdbuf();
    std::string source = text.str();
    size_t start = source.find("]{");
    // A missing "]{" is passed on as npos, so one test below covers both marks. In "[x]{abc}"
    // start is 2 and end is 7, and substr(4, 3) gives "abc".
    size_t end = start == std::string::npos ? start : source.find('}', start);
    return end == std::string::npos ? "(no declaration)" : source.substr(start + 2, end - start - 2);
}

} // namespace

// Exit code 2 means wrong arguments or no bundle. A nil print still exits with 0, so a caller has
// to read the output to tell the results apart.
int main(int argumentCount, char** arguments)
{
    if (argumentCount != 3) {
        std::cerr << "usage: PrintChoiceProbe <resources bundle folder> cancel|<row>" << std::endl;
        return 2;
    }
    // Qt reads this variable when its application object is created, so it is set before the first
    // sharedApplication call. The offscreen platform needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application& application = Application::sharedApplication();
    Appterra::initialize_Appterra();
    AppterraDesktop::initialize_AppterraDesktop();
    auto bundle = Bundle::bundleWithPath(*String::withUTF8(arguments[1]));
    if (!bundle) {
        std::cerr << "no bundle at " << arguments[1] << std::endl;
        return 2;
    }
    registerResourceBundle(bundle.get(), "PrintChoiceProbe"_s.get());
    auto defaults = MutableDictionary::dictionary();
    defaults->setObjectForKey(Number::numberWithBool(true).get(), "useNewTemplates");
    UserDefaults::standardUserDefaults().registerDefaults(*defaults);
    PrintManager::setSuppressOpenFile(true);

    std::string answer = arguments[2];
    // The timer is added for the modal panel mode alone, so it waits for a modal loop to run
    // instead of firing while the print is still preparing. The callback holds `answer` by
    // reference, and that string lives until main returns.
    auto answerTimer = make<Timer>(0.05, false, [&](Timer&) { answerChoiceWindow(answer); });
    RunLoop::main().addTimer(*answerTimer, ModalPanelRunLoopMode);
    // Ends the modal loop after 20 seconds if the answer did not, so the probe cannot hang on an
    // open window.
    auto safetyTimer = make<Timer>(20, false, [&](Timer&) {
        std::cout << "nobody answered" << std::endl;
        application.abortModal();
    });
    RunLoop::main().addTimer(*safetyTimer, ModalPanelRunLoopMode);

    auto path = printWithSuffix(*make<Object>(), "Letter"_s.get());
    // A print that opens no window leaves both timers pending, so they are stopped here whatever
    // happened.
    answerTimer->invalidate();
    safetyTimer->invalidate();
    if (!path) {
        std::cout << "result: nil" << std::endl;
        std::cout << "messages: " << SRErrorManager::errorMessage()->utf8() << std::endl;
        return 0;
    }
    // The class is read before the temporary directory is removed, since the source lies beside
    // the PDF.
    std::cout << "result: " << declaredClass(*path) << std::endl;
    PrintManager::removeTemporaryDirectoryForPath(*path);
    return 0;
}
