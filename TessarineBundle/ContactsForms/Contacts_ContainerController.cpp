/*
 * Links to a form's object whatever is dropped on its container, and opens the thing behind a link
 * on a double click. Dropped objects go straight to linkObject. Dropped files and mails are first
 * made into file objects in the editing context of the links' display group, then pass through
 * linkAndOpenFiles, which calls linkObject for each. A link needs both the relation display group
 * and an object selected in the owner display group.
 */
#include "TessarineBundle/ContactsForms/Contacts_ContainerController.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"
#include "Quarivo/FormViews/FormContainerView.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"
#include "TessarineBundle/ContactsForms/ContactsDroppedFiles.h"
#include "TessarineBundle/ContactsForms/ContactsDroppedObjects.h"
#include "TessarineBundle/ContactsForms/ContactsLinks.h"

DEFINE_CLASS(Contacts_ContainerController, NativeSuperController,
    c.adopts<FormContainerViewDragAndDropHandler>();
    c.method("objectDoubleClicked:", &Contacts_ContainerController::objectDoubleClicked);
    c.keySetter("setRelationDisplayGroup:", &Contacts_ContainerController::setRelationDisplayGroup);
    c.keySetter("setOwnerDisplayGroup:", &Contacts_ContainerController::setOwnerDisplayGroup);
    c.keySetter("setView:", &Contacts_ContainerController::setView););

void Contacts_ContainerController::awakeFromSleep()
{
    if (FormContainerView* container = view_.get())
        container->setDragAndDropHandler(this);
}

Ref<Array> Contacts_ContainerController::acceptedPboardTypesInContainerView(FormContainerView*)
{
    // The two types match the two branches of the conclude method below: the objects type is
    // handled by itself, and what remains is read as a list of paths.
    return Array::withObjects({String::withUTF8(PasteboardType::Filenames), String::withUTF8(contactsObjectsPboardType)});
}

void Contacts_ContainerController::containerViewConcludeDragWithPasteboardForPboardType(FormContainerView*, Pasteboard* pasteboard, String* type)
{
    // Holds the controller until the method returns, because linking and opening viewers run other
    // code that may let go of it.
    Ref<Contacts_ContainerController> keep(this);
    OVEditingContext* context = contactsContextOf(relationDisplayGroup_.get());
    if (!pasteboard || !type || !context || !pasteboard->types()->containsObject(type))
        return;
    if (type->isEqualToString(String::withUTF8(contactsObjectsPboardType).get())) {
        for (const Ref<OVObject>& object : droppedObjects(*pasteboard, *type, *context))
            linkObject(*object);
        return;
    }
    // The name is asked for once per drop, from all the paths together. A property list that is no
    // array skips the question and passes nil.
    Ref<Object> paths = pasteboard->propertyListForType(*type);
    Ref<String> name = as<Array>(paths.get()) ? filenameForFilenames(*as<Array>(paths.get())) : nullptr;
    linkAndOpenFiles(*createDroppedFiles(*pasteboard, *type, *context, name.get()));
}

void Contacts_ContainerController::containerViewReceiveDroppedMails(FormContainerView* view, Dictionary* mailsByPath)
{
    Ref<Contacts_ContainerController> keep(this);
    OVEditingContext* context = contactsContextOf(relationDisplayGroup_.get());
    if (!mailsByPath || !context || view != view_.get())
        return;
    linkAndOpenFiles(*createFilesFromPathToEMLDataDic(Contacts_File::blobManager(), *mailsByPath, *context));
}

// Answers false when the links are not connected, when no owner is selected or when
// contactsLinkObject refuses; linkAndOpenFiles then passes over that file.
bool Contacts_ContainerController::linkObject(OVObject& object)
{
    OVDisplayGroup* links = relationDisplayGroup_.get();
    auto* owner = ownerDisplayGroup_ ? as<OVObject>(ownerDisplayGroup_->selectedObject()) : nullptr;
    return links && owner && contactsLinkObject(*links, *owner, object);
}

// The order matters: a file is linked first, gets its privileges next and is opened last, so its
// viewer starts with both in place. A file that cannot be linked gets neither privileges nor a
// viewer, and the loop goes on with the next.
void Contacts_ContainerController::linkAndOpenFiles(const Array& files)
{
    Ref<Number> privileges = defaultPrivileges();
    for (const Ref<Object>& element : files) {
        auto* file = as<OVObject>(element.get());
        if (!file || !linkObject(*file))
            continue;
        if (privileges)
            file->takeValueForKey(privileges.get(), *"privileges"_s);
        if (FBMarkupController* form = formController())
            form->openViewerForObject(file);
    }
}

void Contacts_ContainerController::objectDoubleClicked(Object*)
{
    OVDisplayGroup* links = relationDisplayGroup_.get();
    contactsOpenLinked(links ? as<OVObject>(links->selectedObject()) : nullptr, formController());
}
