/*
 * Opens a document file in a window of its own, built from the "FileDocument" form over the realm
 * manager's flat-file context. initWithPath loads the form, fits and titles the window and hands
 * the file's text to the document controller, which must be connected by then. Saving and focusing
 * later go through that same controller, held weakly, so each method checks that it is still
 * there.
 */
#include "Tessarine/Controller/FileDocumentController.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Desivo/Forms/UIForm.h"
#include "Docuvane/Desktop/SDMDocumentController.h"
#include "Docuvane/Desktop/SDMDocumentTextView.h"
#include "Docuvane/Formulas/Contexts/SDMReadOnlyContext.h"
#include "Docuvane/Formulas/Tables/SDMRealmManager.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Windows/Window.h"

// Makes the setter reachable by its key name; without it the document controller could not be
// connected by name and documentController() would stay null.
DEFINE_CLASS(FileDocumentController, FBMarkupController,
             c.keySetter("setDocumentController:", &FileDocumentController::setDocumentController););

namespace {

// Null when the resource is missing, unreadable or no dictionary. Only an exception raised while
// parsing is logged.
Ref<UIForm> fileDocumentForm()
{
    Ref<String> path = pathForResource(*"FileDocument"_s, &*"smib"_s);
    Ref<Data> data = path ? Data::withContentsOfFile(*path) : nullptr;
    try {
        Ref<Object> list = data ? PropertyList::propertyListFromData(*data) : nullptr;
        auto* description = as<Dictionary>(list.get());
        return description ? UIForm::formWithPropertyList(*description) : nullptr;
    } catch (const Exception& exception) {
        SRLog("The form FileDocument could not be read: %@", &exception.reason());
        return nullptr;
    }
}

} // namespace

// Constructor and destructor are defined here, where SDMDocumentController is a complete type; the
// header only declares its name.
FileDocumentController::FileDocumentController() = default;

FileDocumentController::~FileDocumentController() = default;

Ref<FileDocumentController> FileDocumentController::initWithPath(const String& path)
{
    // Both are fetched before a controller is made, so a missing context or form ends the call
    // with nothing to undo.
    SDMReadOnlyContext* context = SDMRealmManager::sharedManager().flatFileContext();
    Ref<UIForm> form = fileDocumentForm();
    if (!context || !form)
        return nullptr;
    auto controller = make<FileDocumentController>();
    controller->path_ = String::withCharacters(path.characters());
    // The flat-file context belongs to the realm manager and serves other documents too, so it is
    // marked as shared before this controller takes it over.
    controller->setEditingContextIsShared(true);
    controller->replaceEditingContext(context);
    if (!controller->loadForm(*form, true))
        return nullptr;
    Window* window = controller->mainWin();
    if (!window)
        return nullptr;
    // The scroll view asks for no size of its own: the window takes the form's.
    window->setContentSize(form->size());
    window->setRepresentedFilename(path);
    window->setTitle(*path.lastPathComponent());
    controller->enableWindowClose();
    // An unreadable file and one that is not UTF-8 end the same way: a log line and null text for
    // the document controller. The window is still returned.
    Ref<Data> bytes = Data::withContentsOfFile(path);
    Ref<String> text = bytes ? String::withData(*bytes, StringEncoding::UTF8) : nullptr;
    if (!text)
        SRLog("The document file %@ is no UTF-8 text; its window stays empty", &path);
    if (SDMDocumentController* document = controller->documentController())
        document->setFileXML(text.get());
    return controller;
}

// The document's save gives no result here, so success is read from the context: no changes left,
// or no context at all, counts as saved. Without a document controller nothing is tried and the
// answer is false.
bool FileDocumentController::save()
{
    SDMDocumentController* document = documentController();
    if (!document)
        return false;
    document->save(nullptr);
    OVEditingContext* context = editingContext();
    return !context || !context->hasChanges();
}

// The focus is set after the base class has shown the window. Without a document or its text view,
// the focus stays where the base class left it.
void FileDocumentController::showMainWin()
{
    FBMarkupController::showMainWin();
    SDMDocumentController* document = documentController();
    if (Window* window = mainWin(); window && document && document->textView())
        window->makeFirstResponder(document->textView());
}
