#pragma once

// What the container and item view tests share: articles on a temporary SQLite file, a container
// view in a plain scroll view (no border, no scroll bars) filling a shown window, bound to the
// articles through its association, and clicks on its item views.

#include "BoundTestSupport.h"

#include "Appterra/Desktop/Containers/FBContainerItemView.h"
#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Appterra/Desktop/Containers/FBContainerViewAssociation.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Containers/ScrollView.h"

#include <vector>

// An item view of a fixed size.
class FixedSizeItemView : public View, public FBContainerItemView {
    OBJECT_CLASS(FixedSizeItemView)
public:
    FixedSizeItemView() : View(makeRect(0, 0, 40, 50)) {}
    void initWithItem(Object& item) override { item_ = &item; }
    Object* item() const override { return item_.get(); }
    bool isSelected() const override { return selected_; }
    void setSelected(bool selected) override { selected_ = selected; }
    void relayout() override
    {
        if (auto* object = as<OVObject>(item_.get()); object && object->valueForKey("id"_key)->isEqual(Number::numberWithInt(3).get()))
            setFrameSize(Size {30, 50});
    }

private:
    Ref<Object> item_;
    bool selected_ = false;
};

inline DEFINE_CLASS(FixedSizeItemView, View);

class ContainerViewTest : public BoundControlTest {
protected:
    void SetUp() override
    {
        BoundControlTest::SetUp();
        storeArticles({1, 2, 3, 4, 5});
        articles = fetchedGroup("Test_Article", "id");
    }

    // The container in a scroll view of the size at the window content's top left.
    FBContainerView& showContainer(double width = 400, double height = 300)
    {
        scrollView = make<ScrollView>(makeRect(0, 300 - height, width, height));
        container = make<FBContainerView>(makeRect(0, 0, width, height));
        scrollView->setDocumentView(container.get());
        window = &showInWindow(*scrollView);
        return *container;
    }

    // Binds the shown container to the articles and lets it fill in.
    Ref<FBContainerViewAssociation> bindArticles()
    {
        auto association = FBAssociation::associationWithObject<FBContainerViewAssociation>(container.get());
        association->bindAspect(&"source"_key, articles.get(), nullptr);
        connect(association);
        OVObserverCenter::notifyObserversObjectWillChange(articles.get());
        endOfEvent();
        return association;
    }

    View& itemView(size_t index) const { return *container->subviews().at(index); }
    FBContainerItemView& item(size_t index) const { return *container->itemViewOfSubview(&itemView(index)); }

    // The middle of the item view in pixels from the window content's top left (the container is
    // flipped and not scrolled).
    QPointF centreOf(size_t index) const
    {
        Rect frame = itemView(index).frame();
        double top = 300 - scrollView->frame().origin.y - scrollView->frame().size.height;
        return QPointF(frame.origin.x + frame.size.width / 2, top + frame.origin.y + frame.size.height / 2);
    }

    // A click on the container's empty bottom right corner first, so that two clicks of a test on one
    // item never count as a double click.
    void clickItem(size_t index, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int clicks = 1)
    {
        QPointF point = centreOf(index);
        postMousePress(*window, 395, 295);
        postMouseRelease(*window, 395, 295);
        for (int click = 0; click < clicks; ++click) {
            postMousePress(*window, point.x(), point.y(), Qt::LeftButton, modifiers);
            postMouseRelease(*window, point.x(), point.y(), Qt::LeftButton, modifiers);
        }
        deliverPostedInput();
    }

    void dragItem(size_t index, Qt::KeyboardModifiers modifiers)
    {
        QPointF point = centreOf(index);
        postMousePress(*window, 395, 295);
        postMouseRelease(*window, 395, 295);
        postMousePress(*window, point.x(), point.y(), Qt::LeftButton, modifiers);
        postMouseMove(*window, point.x() + 30, point.y() + 30, Qt::LeftButton);
        postMouseRelease(*window, point.x() + 30, point.y() + 30, Qt::LeftButton, modifiers);
        deliverPostedInput();
    }

    std::vector<long long> viewSelection() const
    {
        std::vector<long long> indexes;
        Ref<Array> selection = container->selectionIndexes();
        for (const Ref<Object>& number : *selection)
            indexes.push_back(as<Number>(number.get())->longLongValue());
        return indexes;
    }

    std::vector<long long> groupSelection() const
    {
        std::vector<long long> indexes;
        Ref<Array> selection = articles->selectionIndexes();
        for (const Ref<Object>& number : *selection)
            indexes.push_back(as<Number>(number.get())->longLongValue());
        return indexes;
    }

    static Ref<Array> indexes(const std::vector<int>& values)
    {
        Array::Elements numbers;
        for (int value : values)
            numbers.push_back(Number::numberWithInt(value));
        return Array::withElements(std::move(numbers));
    }

    Ref<OVDisplayGroup> articles;
    Ref<ScrollView> scrollView;
    Ref<FBContainerView> container;
    Window* window = nullptr;
};
