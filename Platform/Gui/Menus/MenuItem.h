#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/String.h"

#include <optional>

class Image;
class Menu;

// An entry of a menu: a title, an action sent to its target (nil: along the responder chain), a
// key equivalent with its modifiers (Command unless set), a tag, a state and maybe a submenu. The
// target is a back link; the item owns its submenu.
class MenuItem : public Object {
    OBJECT_CLASS(MenuItem)
public:
    MenuItem();
    MenuItem(const String& title, std::optional<Selector> action, const String& keyEquivalent);
    ~MenuItem() override;

    static Ref<MenuItem> separatorItem();
    bool isSeparatorItem() const { return separator_; }

    Ref<String> title() const { return title_; }
    void setTitle(const String& title);
    std::optional<Selector> action() const { return action_; }
    void setAction(std::optional<Selector> action);
    Object* target() const { return target_.get(); }
    void setTarget(Object* target) { target_ = target; }
    Ref<String> keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(const String& keyEquivalent);
    uint64_t keyEquivalentModifierMask() const { return keyEquivalentModifierMask_; }
    void setKeyEquivalentModifierMask(uint64_t mask) { keyEquivalentModifierMask_ = mask; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // 1 on, 0 off, -1 mixed.
    int state() const { return state_; }
    void setState(int state);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    Image* image() const { return image_.get(); }
    void setImage(Image* image);
    Object* representedObject() const { return representedObject_.get(); }
    void setRepresentedObject(Object* object) { representedObject_ = object; }

    Menu* submenu() const { return submenu_.get(); }
    void setSubmenu(Menu* submenu);
    bool hasSubmenu() const { return submenu_ != nullptr; }
    Menu* menu() const;

    // Sends the action to the target (or along the chain) with the item as sender.
    bool performAction();

private:
    friend class Menu;
    void nativeChanged();

    Ref<String> title_;
    std::optional<Selector> action_;
    WeakRef<Object> target_;
    Ref<String> keyEquivalent_;
    uint64_t keyEquivalentModifierMask_;
    int tag_ = 0;
    int state_ = 0;
    bool enabled_ = true;
    bool separator_ = false;
    Ref<Image> image_;
    Ref<Object> representedObject_;
    Ref<Menu> submenu_;
    WeakRef<Menu> menu_;
};

// What a target answers for the items that send it their action: whether the item is enabled now.
// A target adopts it like every protocol (`c.adopts<MenuItemValidation>()`); a target that does
// not adopt it enables the items it answers.
class MenuItemValidation {
public:
    virtual ~MenuItemValidation() = default;
    virtual bool validateMenuItem(MenuItem* item) { return true; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("validateMenuItem:", &MenuItemValidation::validateMenuItem);
    }
};
