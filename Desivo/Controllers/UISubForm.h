#pragma once

#include "Desivo/Components/UIComponent.h"

class UIForm;

// Another form embedded in this one: carried in the description itself, or named by the
// identifier of a stored form (then there is no embedded form). The sub-form owns its form.
class UISubForm : public UIComponent {
    OBJECT_CLASS(UISubForm)
public:
    // With a new empty form.
    UISubForm();
    ~UISubForm() override;

    // nil for a record skipped for its identifier.
    static Ref<UISubForm> subFormForPropertyList(const Dictionary& record);
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;

    String* classname() const { return classname_.get(); }
    void setClassname(const String* name);
    String* title() const { return title_.get(); }
    // Also renames the embedded form.
    void setTitle(const String* title);
    String* formIdentifier() const { return formIdentifier_.get(); }
    void setFormIdentifier(const String* identifier);
    UIForm* form() const { return form_.get(); }
    String* instanceOf() const { return instanceOf_.get(); }
    // An empty text stores none.
    void setInstanceOf(const String* name);
    bool isModal() const noexcept { return modal_; }
    void setModal(bool modal) { modal_ = modal; }
    bool suppressMargin() const noexcept { return suppressMargin_; }
    void setSuppressMargin(bool flag) { suppressMargin_ = flag; }

    // Passed to the embedded form.
    void setModulePrefix(String* prefix);
    void extractBoxInfo(Object* boxes);

    // The sub-form's window in the markup of the form that holds it: the "UISubForm" template
    // (read once) filled from the template keys below (Markup/UISubFormMarkup.cpp).
    static Ref<String> markupTemplate();
    Ref<String> markup() const;
    Ref<String> subFormIdent() const;
    // The embedded form's master box markup; empty without embedded form or master box.
    Ref<String> masterBoxMarkup() const;
    Ref<String> modalString() const;
    Ref<String> suppressMarginString() const;
    Ref<String> instanceString() const;

private:
    Ref<String> classname_;
    Ref<String> title_;
    bool modal_ = false;
    Ref<UIForm> form_;
    Ref<String> formIdentifier_;
    bool suppressMargin_ = false;
    Ref<String> instanceOf_;
};
