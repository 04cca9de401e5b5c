#pragma once

#include "Platform/Gui/Controls/ImageView.h"

#include <optional>

// The icon of a desktop item. A double click sends the action of its modifier keys, first match
// wins: Control and Shift, Control and Command, Control, Command, neither (the plain double click,
// sent to the view's own target). The action goes without argument; an action or target not set
// does nothing. Other clicks go to the item around it. Targets are not owned.
class IconImageView : public ImageView {
    OBJECT_CLASS(IconImageView)
public:
    using ImageView::ImageView;
    ~IconImageView() override;

    void setDoubleAction(std::optional<Selector> action) { doubleAction_ = action; }
    void setControlDoubleAction(std::optional<Selector> action) { controlDoubleAction_ = action; }
    void setControlDoubleTarget(Object* target) { controlDoubleTarget_ = target; }
    void setControlShiftDoubleAction(std::optional<Selector> action) { controlShiftDoubleAction_ = action; }
    void setControlShiftDoubleTarget(Object* target) { controlShiftDoubleTarget_ = target; }
    void setControlCommandDoubleAction(std::optional<Selector> action) { controlCommandDoubleAction_ = action; }
    void setControlCommandDoubleTarget(Object* target) { controlCommandDoubleTarget_ = target; }
    void setCommandDoubleAction(std::optional<Selector> action) { commandDoubleAction_ = action; }
    void setCommandDoubleTarget(Object* target) { commandDoubleTarget_ = target; }

    void mouseDown(Event* event) override;
    // "delete:" goes to the item.
    void deleteSelection(Object* sender);

private:
    std::optional<Selector> doubleAction_;
    std::optional<Selector> controlDoubleAction_;
    std::optional<Selector> controlShiftDoubleAction_;
    std::optional<Selector> controlCommandDoubleAction_;
    std::optional<Selector> commandDoubleAction_;
    WeakRef<Object> controlDoubleTarget_;
    WeakRef<Object> controlShiftDoubleTarget_;
    WeakRef<Object> controlCommandDoubleTarget_;
    WeakRef<Object> commandDoubleTarget_;
};
