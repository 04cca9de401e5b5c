#pragma once

// What a container view asks of the objects around it: its data source, its delegate, its drag
// and drop handlers and the target of its double clicks. Every answer has a default, so an adopter
// overrides only what it decides. A class adopts one by deriving from it next to Object and
// registering it with `c.adopts<...>()` in its DEFINE_CLASS.

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"

class DraggingInfo;
class FBContainerView;
class Notification;
class Number;
class Pasteboard;
class View;

// Supplies the items a container view shows, in order.
class FBContainerViewDataSourceProtocol {
public:
    virtual ~FBContainerViewDataSourceProtocol() = default;

    virtual Ref<Array> containerItems() { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("containerItems", &FBContainerViewDataSourceProtocol::containerItems);
    }
};

// Deletes, provides drag data, hears of selection changes and may name the items' titles and
// images in place of the items themselves.
class FBContainerViewDelegate {
public:
    virtual ~FBContainerViewDelegate() = default;

    // Whether the delegate deletes the selected items (answers delete:); the view asks before it
    // confirms a deletion.
    virtual bool deletesItems() { return false; }
    virtual void deleteItems(Object* sender) {}
    virtual bool isDeleteEnabled() { return false; }
    // The pasteboard types of the view's drags; nil for none.
    virtual Ref<Array> pboardTypes() { return nullptr; }
    virtual void pasteboardProvideDataForType(Pasteboard* pasteboard, String* type) {}
    // ContainerViewSelectionDidChangeNotification of the view.
    virtual void containerViewSelectionDidChange(Notification* notification) {}
    // Nil leaves the title or image to the item.
    virtual Ref<String> containerViewTitleForItem(FBContainerView* view, Object* item) { return nullptr; }
    virtual Ref<Object> containerViewImageForItem(FBContainerView* view, Object* item) { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("delete:", &FBContainerViewDelegate::deleteItems);
        c.method("isDeleteEnabled", &FBContainerViewDelegate::isDeleteEnabled);
        c.method("pboardTypes", &FBContainerViewDelegate::pboardTypes);
        c.method("pasteboard:provideDataForType:", &FBContainerViewDelegate::pasteboardProvideDataForType);
        c.method("containerViewSelectionDidChange:", &FBContainerViewDelegate::containerViewSelectionDidChange);
        c.method("containerView:titleForItem:", &FBContainerViewDelegate::containerViewTitleForItem);
        c.method("containerView:imageForItem:", &FBContainerViewDelegate::containerViewImageForItem);
    }
};

// Consulted when a drag of items starts: it may refuse the drag and write data of its own.
class FBContainerViewDragHandlerProtocol {
public:
    virtual ~FBContainerViewDragHandlerProtocol() = default;

    virtual bool beginDragOperationInContainerView(FBContainerView* view) { return true; }
    // From an item view (FBItemView).
    virtual void pasteboardProvideDataForTypesItemView(Pasteboard* pasteboard, Array* types, View* itemView) {}
    // From an item image view (FBItemImageView).
    virtual void pasteboardProvideDataForTypes(Pasteboard* pasteboard, Array* types) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("beginDragOperationInContainerView:", &FBContainerViewDragHandlerProtocol::beginDragOperationInContainerView);
        c.method("pasteboard:provideDataForTypes:itemView:", &FBContainerViewDragHandlerProtocol::pasteboardProvideDataForTypesItemView);
        c.method("pasteboard:provideDataForTypes:", &FBContainerViewDragHandlerProtocol::pasteboardProvideDataForTypes);
    }
};

// Takes what is dropped on a container view.
class FBContainerViewDropHandler {
public:
    virtual ~FBContainerViewDropHandler() = default;

    virtual void concludeDragOperationContainerView(DraggingInfo* info, FBContainerView* view) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("concludeDragOperation:containerView:", &FBContainerViewDropHandler::concludeDragOperationContainerView);
    }
};

// The target of an item view's double click, with the event's modifier flags.
class FBContainerViewDoubleClickTarget {
public:
    virtual ~FBContainerViewDoubleClickTarget() = default;

    virtual void performDoubleActionsWithFlags(Number* modifierFlags) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("performDoubleActionsWithFlags:", &FBContainerViewDoubleClickTarget::performDoubleActionsWithFlags);
    }
};
