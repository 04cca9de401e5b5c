#pragma once

#include "Desivo/Components/UIComponent.h"
#include "Desivo/Components/UIRecordFields.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/String.h"

class UIForm;

// What every element kind of a form shares: its anchor rectangle on the form, its web style, the
// box element that holds it, the table of element kinds and the making of an element from its
// record. The kind classes (UIValueElement and the others) register under the names of the kinds
// table and are found by name; a kind whose class is not loaded cannot be read.
class UIElement : public UIComponent {
    OBJECT_CLASS(UIElement)
public:
    static constexpr int notFound = -1;
    static constexpr int boxKind = 15;

    UIElement() = default;

    // The kind names, a kind being its index.
    static Ref<Array> categories();
    static Ref<String> stringForKind(int kind);
    // notFound for a name outside the table.
    static int kindForString(const String* name);
    // The element class of the kind, by name ("UIValueElement" for "Value"); nullptr when none is
    // loaded or the kind is outside the table.
    static const Class* classForKind(int kind);

    // The element of the record's kind, read from the record (a box looks its elements up in the
    // form); nil for a record skipped for its identifier. A kind outside the table, or one whose
    // class is not loaded, raises InternalInconsistencyException.
    static Ref<UIElement> elementForPropertyList(const Dictionary& record, UIForm& form);

    // The kind of the element's class; the base raises InternalInconsistencyException.
    virtual int kind() const;
    bool isBox() const { return kind() == boxKind; }

    // The plain fields of every element's records (UIRecordFields.h); "rect" and "kind" are
    // written by the element itself.
    static std::span<const UIRecordField<UIElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    // Kinds that look parts up in their form while reading (the box) override this one.
    virtual bool initWithPropertyListForm(const Dictionary& record, UIForm& form);
    Ref<MutableDictionary> propertyList() const override;

    const Rect& anchorRect() const noexcept { return rect_; }
    // Each value is rounded to the nearest whole number in single precision, halves away from zero.
    void setAnchorRect(const Rect& rect);
    const Point& anchorOrigin() const noexcept { return rect_.origin; }
    void setAnchorOrigin(const Point& origin);
    String* htmlStyle() const { return htmlStyle_.get(); }
    void setHTMLStyle(String* style);
    // The box element that holds this element (not held).
    UIElement* foundation() const { return foundation_.get(); }
    void setFoundation(UIElement* box);

    // Only boxes hold elements; any other kind logs the call and does nothing.
    virtual void addElement(UIElement* element);
    virtual void removeElement(UIElement* element);

    // The order in which a form writes its elements: other kinds before boxes, a box after every
    // box it holds at any depth, otherwise by identifier.
    ComparisonResult compare(const UIElement& other) const;

    virtual bool isKeyViewElement() const { return false; }
    // Tab views pass these on to the forms of their pages.
    virtual void extractBoxInfo(Object* boxes) {}
    virtual void setModulePrefix(String* prefix) {}
    // Each kind writes its own markup; the base writes none.
    virtual Ref<String> markup() const { return nullptr; }
    // The prefixed identifier text escaped for markup: the id of the element's tags.
    Ref<String> markupIdentifier() const;
    // Width and height of the anchor rectangle with the fraction dropped.
    int markupWidth() const;
    int markupHeight() const;
    virtual int numberOfTagColumns() const { return 1; }
    // The grid columns of a control with a label before it: 2 when the label is a non-empty text.
    static int tagColumnsWithLabel(const String* label) { return label && label->length() > 0 ? 2 : 1; }

    // Pages of a tab view, each holding a form; none in the base.
    virtual size_t numberOfPages() const { return 0; }
    virtual UIForm* uiformForPageAtIndex(size_t index) const { return nullptr; }
    // Columns of a table view; none in the base.
    virtual size_t numberOfColumns() const { return 0; }
    virtual int cellForColumnAtIndex(size_t index) const { return 0; }
    virtual Ref<String> comboAspectForColumnAtIndex(size_t index) const { return nullptr; }

private:
    bool holdsAtAnyDepth(const UIElement& element) const;

    Rect rect_;
    WeakRef<UIElement> foundation_;
    Ref<String> htmlStyle_;
};
