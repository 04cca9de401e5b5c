#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Views/View.h"

#include <memory>
#include <optional>

class Color;
class FBContainerItemView;
class FBContainerRow;
class MutableArray;
class ObserverToken;
class OVDisplayGroup;
class ScrollView;

// Posted with the container view as object when its selection changed.
DECLARE_NOTIFICATION_NAME(ContainerViewSelectionDidChangeNotification);

// The items of a data source as small views side by side, flowing into rows like icons on a
// desktop, or, without images, as one column of full-width text rows. Clicks select (Shift
// extends), the delete action deletes through the delegate, Control-drags carry the selected items
// out and drops go to the drop handler. The item views are the subviews, one per item in the data
// source's order, made afresh by each reload; a selection is the list of the selected items'
// indexes in the data source's items.
//
// Ownership: the view holds its background colour, accepted types and rows; delegate, target,
// data source and the drag and drop handlers are back links, as everywhere in the window layer (an
// association, the usual delegate, is held by the observer center while it is connected). The view is flipped and lives in a
// scroll view. Main thread only.
class FBContainerView : public View, public DraggingDestination, public PasteboardOwner {
    OBJECT_CLASS(FBContainerView)
public:
    // A new scroll view of the frame, bezeled, with both scroll bars, resizing with its superview,
    // whose document view is a new container view of the class filling its content.
    static Ref<ScrollView> scrollViewWithRect(const Rect& rect, const Class& containerClass);

    FBContainerView();
    explicit FBContainerView(Rect frame);
    ~FBContainerView() override;

    // The light blue of container views.
    static Ref<Color> defaultBackgroundColor();

    void addContainerRow(FBContainerRow& row);
    Array* containerRows() const;

    // The data source must adopt FBContainerViewDataSourceProtocol, the delegate
    // FBContainerViewDelegate, the drag handler FBContainerViewDragHandlerProtocol and the drop
    // handler FBContainerViewDropHandler; another object is refused with a log line.
    Object* dataSource() const { return dataSource_.get(); }
    void setDataSource(Object* dataSource);
    Object* delegate() const { return delegate_.get(); }
    void setDelegate(Object* delegate);
    Object* dragHandler() const { return dragHandler_.get(); }
    void setDragHandler(Object* handler);
    Object* dropHandler() const { return dropHandler_.get(); }
    // Without a handler the view takes no drops.
    void setDropHandler(Object* handler);
    Object* target() const { return target_.get(); }
    void setTarget(Object* target) { target_ = target; }
    std::optional<Selector> doubleAction() const { return doubleAction_; }
    void setDoubleAction(std::optional<Selector> action) { doubleAction_ = action; }
    // Nil means FBItemView; the class must make FBContainerItemView views.
    void setItemViewClass(const Class* itemViewClass);

    Color* backgroundColor() const { return backgroundColor_.get(); }
    // Nil restores the default; the enclosing scroll view takes the same colour.
    void setBackgroundColor(Color* color);
    // Nil: the view's pboardTypes.
    virtual Ref<Array> acceptedPboardTypes() const;
    void setAcceptedPboardTypes(Array* types);

    bool draggingEnabled() const { return draggingEnabled_; }
    void setDraggingEnabled(bool enabled) { draggingEnabled_ = enabled; }
    // Kept for the form engine's container views; drops follow the drop handler.
    bool droppingEnabled() const { return droppingEnabled_; }
    virtual void setDroppingEnabled(bool enabled) { droppingEnabled_ = enabled; }
    bool allowsEmptySelection() const { return allowsEmptySelection_; }
    void setAllowsEmptySelection(bool allows) { allowsEmptySelection_ = allows; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    bool allowsDeletion() const { return allowsDeletion_; }
    void setAllowsDeletion(bool allows) { allowsDeletion_ = allows; }
    bool confirmDeletion() const { return confirmDeletion_; }
    void setConfirmDeletion(bool confirm) { confirmDeletion_ = confirm; }
    bool hasImage() const { return hasImage_; }
    void setHasImage(bool hasImage) { hasImage_ = hasImage; }
    bool fixedSizeSingleColumn() const { return !hasImage_; }
    // Whether a bound display group (the delegate is an association) supplies the items.
    bool displayGroupProvidesData() const;
    // The display group whose selected objects a drag carries; none here, subclasses bound to one
    // answer it.
    virtual OVDisplayGroup* displayGroup() const { return nullptr; }

    // Content and layout.
    void reloadData();
    void relayout();
    void arrangeItemViews();
    void removeAllItemViews();
    // The data source's items; empty without a data source.
    Ref<Array> items() const;

    // Selection.
    void setSelectionIndexes(const Array& indexes);
    Ref<Array> selectionIndexes() const;
    void selectItemAtIndex(size_t index, bool extend);
    void deselectItemAtIndex(size_t index);
    void selectItem(Object* item);
    void selectItemView(FBContainerItemView& itemView, bool extend);
    void deselectItemView(FBContainerItemView& itemView);
    void selectAll(Object* sender);
    void clearSelection();
    std::vector<FBContainerItemView*> selectedItemViews() const;
    Ref<Array> selectedItems() const;
    Object* selectedItem() const;
    size_t numberOfSelectedItems() const;

    // Deleting, after confirmation, through the delegate.
    virtual void deleteItems(Object* sender);
    // Called with the selected items just before the delegate deletes; subclasses act on it.
    virtual void willDeleteItems(Array* items) {}

    // The type under which drags carry object ids; none here.
    virtual Ref<String> pboardType() const { return nullptr; }
    // The delegate's types; empty without.
    Ref<Array> pboardTypes() const;
    void pasteboardProvideDataForType(Pasteboard* pasteboard, String* type) override;

    unsigned draggingEntered(DraggingInfo* info) override;
    unsigned draggingUpdated(DraggingInfo* info) override;
    bool prepareForDragOperation(DraggingInfo*) override { return true; }
    bool performDragOperation(DraggingInfo* info) override;
    void concludeDragOperation(DraggingInfo* info) override;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() override { return true; }
    void drawRect(const Rect& dirtyRect) override;

    FBContainerItemView* itemViewOfSubview(View* view) const;

private:
    ScrollView* enclosingScrollView() const;
    Ref<View> makeItemView(Object& item) const;
    void postSelectionDidChange();

    WeakRef<Object> dataSource_;
    Ref<Color> backgroundColor_;
    WeakRef<Object> delegate_;
    // The delegate hears of selection changes while it is the delegate and alive.
    std::unique_ptr<ObserverToken> delegateObservation_;
    WeakRef<Object> target_;
    std::optional<Selector> doubleAction_;
    WeakRef<Object> dragHandler_;
    WeakRef<Object> dropHandler_;
    Ref<Array> acceptedPboardTypes_;
    const Class* itemViewClass_ = nullptr;
    Ref<MutableArray> containerRows_;
    bool draggingEnabled_ = false;
    bool droppingEnabled_ = false;
    bool allowsEmptySelection_ = true;
    bool allowsMultipleSelection_ = true;
    bool allowsDeletion_ = true;
    bool confirmDeletion_ = true;
    bool hasImage_ = true;
};
