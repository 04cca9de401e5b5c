#pragma once

#include "Facetta/Markup/GSMarkupTagObject.h"

// "menu": a new menu holding its child items and submenus (other children are passed over), or
// for "type" "font" the shared font menu. "type" "main" and "windows" make it the application's
// main or windows menu; "apple" names the application menu, which the window layer makes itself;
// "services" has no counterpart here and is passed over. "autoenablesItems" "no" keeps the items'
// states as the markup gives them.
class GSMarkupTagMenu : public GSMarkupTagObject {
    OBJECT_CLASS(GSMarkupTagMenu)
public:
    const Class* defaultPlatformObjectClass() const override;
    // The translated "title"; nil without one.
    Ref<String> title() const;

protected:
    void platformObjectInit() override;
};

// "menuItem": a menu item with translated title, action by name (sent along the responder
// chain), key equivalent, image, tag, enabled and state.
class GSMarkupTagMenuItem : public GSMarkupTagObject {
    OBJECT_CLASS(GSMarkupTagMenuItem)
public:
    const Class* defaultPlatformObjectClass() const override;

protected:
    void platformObjectInit() override;
};

// "menuSeparator": the separator item.
class GSMarkupTagMenuSeparator : public GSMarkupTagObject {
    OBJECT_CLASS(GSMarkupTagMenuSeparator)
public:
    const Class* defaultPlatformObjectClass() const override;
    bool useInstanceOfAttribute() const override { return false; }

protected:
    void platformObjectInit() override;
};
