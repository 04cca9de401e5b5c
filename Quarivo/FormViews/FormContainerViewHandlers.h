#pragma once

// What a form container view asks of the objects a form controller gives it: a drag-and-drop
// handler that takes part in drops, and an access handler that may forbid opening, changing or
// deleting items. Every answer has a default; the "answers..." flags tell the view whether the
// handler takes the operation at all, since a drop follows other rules when it does not.

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"

class FormContainerView;
class Pasteboard;

class FormContainerViewDragAndDropHandler {
public:
    virtual ~FormContainerViewDragAndDropHandler() = default;

    // Names of further entities whose objects may be dropped; nil when the handler names none.
    virtual Ref<Array> acceptedEntityNamesInContainerView(FormContainerView* view) { return nullptr; }
    // Further pasteboard types the view takes; nil when the handler names none.
    virtual Ref<Array> acceptedPboardTypesInContainerView(FormContainerView* view) { return nullptr; }

    virtual bool answersConcludeDragWithPasteboard() { return false; }
    // Called for each of the handler's own types once a drop ends.
    virtual void containerViewConcludeDragWithPasteboardForPboardType(FormContainerView* view, Pasteboard* pasteboard, String* type) {}
    virtual bool answersConcludeDragWithObjectIDs() { return false; }
    // Called for each named entity whose objects the drop carries, with their object ids.
    virtual void containerViewConcludeDragWithObjectIDsForEntiytName(FormContainerView* view, Array* objectIDs, String* entityName) {}
    virtual bool answersAcceptObject() { return false; }
    virtual bool acceptObjectContainerView(Object* object, FormContainerView* view) { return true; }
    virtual void concludeDragOperationDidFinish(FormContainerView* view) {}
    // Mails dropped from a mail program, by file path.
    virtual void containerViewReceiveDroppedMails(FormContainerView* view, Dictionary* mailsByPath) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        using Self = FormContainerViewDragAndDropHandler;
        c.method("acceptedEntityNamesInContainerView:", &Self::acceptedEntityNamesInContainerView);
        c.method("acceptedPboardTypesInContainerView:", &Self::acceptedPboardTypesInContainerView);
        c.method("containerView:concludeDragWithPasteboard:forPboardType:", &Self::containerViewConcludeDragWithPasteboardForPboardType);
        c.method("containerView:concludeDragWithObjectIDs:forEntiytName:", &Self::containerViewConcludeDragWithObjectIDsForEntiytName);
        c.method("acceptObject:containerView:", &Self::acceptObjectContainerView);
        c.method("concludeDragOperationDidFinish:", &Self::concludeDragOperationDidFinish);
        c.method("containerView:receiveDroppedMails:", &Self::containerViewReceiveDroppedMails);
    }
};

class FormContainerViewAccessHandler {
public:
    virtual ~FormContainerViewAccessHandler() = default;

    virtual bool shouldOpenItem(Object* item) { return true; }
    // NO: the item opens, but its changes are not taken back.
    virtual bool shouldModifyItem(Object* item) { return true; }
    virtual bool shouldDeleteItem(Object* item) { return true; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("shouldOpenItem:", &FormContainerViewAccessHandler::shouldOpenItem);
        c.method("shouldModifyItem:", &FormContainerViewAccessHandler::shouldModifyItem);
        c.method("shouldDeleteItem:", &FormContainerViewAccessHandler::shouldDeleteItem);
    }
};
