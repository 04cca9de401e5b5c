#pragma once

#include "Desivo/Components/UIElement.h"

#include <vector>

class MutableString;
class UIConnection;

// A tab view whose pages each hold a form of their own. A page may show a box instead: a form
// fragment of the application's modules, looked up by box identifier in the box dictionary and
// shown only to users who may see it. A page is a dictionary with "label", "uiform" (always a
// form), "boxidentifier" and "uibox" (the box's form).
class UITabViewElement : public UIElement {
    OBJECT_CLASS(UITabViewElement)
public:
    // No pages, expandable in both directions.
    UITabViewElement();
    ~UITabViewElement() override;

    int kind() const override { return 12; }
    // A page's "uiform" and "uibox" records are read as forms (a page without "uiform" gets an
    // empty one; a "uibox" that is no record is dropped), so a page's box form is always a form.
    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UITabViewElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;
    Ref<String> markup() const override;
    // The tab view items of the pages: a labelled page shows its box form (when the user may see
    // it) or its own form; an unlabelled page whose box is a single tab view contributes that tab
    // view's pages.
    void addMarkupForPagesToString(MutableString& markup) const;

    size_t numberOfPages() const override { return pages_.size(); }
    // Index arguments must name an existing page (RangeException otherwise); an insertion may
    // also append.
    void insertPageAtIndex(size_t index);
    void removePageAtIndex(size_t index);
    // Moves the page and exchanges the targets of the anchor connections of the two positions;
    // indices that name no page change nothing.
    void movePageAtIndex(size_t from, size_t to);
    String* labelForPageAtIndex(size_t index) const;
    // nil removes the label.
    void setLabelForPageAtIndex(const String* label, size_t index);
    String* boxIdentifierForPageAtIndex(size_t index) const;
    // Logged; nil removes the box identifier.
    void setBoxIdentifierForPageAtIndex(const String* identifier, size_t index);
    UIForm* uiformForPageAtIndex(size_t index) const override;
    // nil is ignored.
    void setUIFormForPageAtIndex(UIForm* form, size_t index);
    UIForm* uiboxForPageAtIndex(size_t index) const;
    // nil is ignored.
    void setUIBoxForPageAtIndex(UIForm* form, size_t index);
    // The page's box form when it has one, else its own form: the form markup walks.
    UIForm* formForPageAtIndex(size_t index) const;
    // The last connection with the aspect "anchor<index + 1>": it names the display group the
    // page's form is bound to.
    UIConnection* anchorConnectionForPageAtIndex(size_t index) const;

    // Resolves the pages' box identifiers in the box dictionary (identifier → box record); a box
    // name defined by several modules resolves to the module with the highest "txmoduleId".
    // Pages without box identifier pass the dictionary to their forms.
    void extractBoxInfo(Object* boxes) override;
    // Passes the module prefix to the pages' forms; a box form takes its box's module prefix.
    void setModulePrefix(String* prefix) override;

    bool horizontallyExpandable() const noexcept { return horizontallyExpandable_; }
    void setHorizontallyExpandable(bool flag) { horizontallyExpandable_ = flag; }
    bool verticallyExpandable() const noexcept { return verticallyExpandable_; }
    void setVerticallyExpandable(bool flag) { verticallyExpandable_ = flag; }

private:
    MutableDictionary& page(size_t index) const;
    // The form a page shows: its box form when it has one the user may see, else its own form,
    // unless the box is hidden and `ownFormWhenHidden` is NO (nil then).
    UIForm* shownFormOfPage(size_t index, bool ownFormWhenHidden) const;

    std::vector<Ref<MutableDictionary>> pages_;
    bool horizontallyExpandable_ = true;
    bool verticallyExpandable_ = true;
};
