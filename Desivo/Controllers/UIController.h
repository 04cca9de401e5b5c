#pragma once

#include "Desivo/Components/UIComponent.h"

class MutableArray;

// A controller object that the form's markup instantiates: a class named without its module,
// completed with the module prefix when the form is loaded. The class name is a stored text:
// nothing here looks a class up or makes an instance of it.
class UIController : public UIComponent {
    OBJECT_CLASS(UIController)
public:
    UIController();
    ~UIController() override;

    // nil for a record skipped for its identifier.
    static Ref<UIController> controllerForPropertyList(const Dictionary& record);
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;

    String* title() const { return title_.get(); }
    void setTitle(const String* title);
    // The stored class name, without module prefix.
    String* bareClassName() const { return className_.get(); }
    void setClassName(const String* name);
    String* modulePrefix() const { return modulePrefix_.get(); }
    void setModulePrefix(const String* prefix);
    MutableArray& outlets() const { return *outlets_; }
    MutableArray& actions() const { return *actions_; }

    // The module prefix, "_" and the class name ("className" by key); without a module prefix the
    // bare class name, logged each time.
    Ref<String> controllerClassName() const;
    // The instance tag, every text escaped for markup.
    Ref<String> markup() const;

private:
    Ref<String> title_;
    Ref<String> className_;
    Ref<String> modulePrefix_;
    Ref<MutableArray> outlets_;
    Ref<MutableArray> actions_;
};
