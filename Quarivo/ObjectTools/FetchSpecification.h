#pragma once

#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Quarivo/Desktop/ObjectBrowserItem.h"

class FetchSpecificationController;
class IconImageView;
class TextField;
class TXClass;
class UITableViewElement;

// A saved query on the desktop: one class of the application model with a qualifier text, the
// result columns (a table element's column list) and the size of its window. A double click on its
// icon opens the query window; its title is edited in place. Whatever of it the desktop stores
// changes with ObjectBrowserViewDidChangeNotification, so that the desktop saves its state.
//
// The saved entry adds "classId" (the class's key as text), "name", "qualifier", "element" (the
// column list's own property list) and "windowSizeString" ("<width>#<height>").
//
// Ownership: the class row, the column list, the window's controller once opened (told shutdown
// when the item goes), its parts. Main thread only.
class FetchSpecification : public ObjectBrowserItem, public ControlTextEditingDelegate {
    OBJECT_CLASS(FetchSpecification)
public:
    FetchSpecification();
    ~FetchSpecification() override;

    // A new query of the class: named after it, without columns.
    void initWithClass(TXClass* txclass);
    // NO when the class named by "classId" is not in the desktop's context.
    bool initWithPropertyList(const Dictionary* propertyList) override;
    Ref<MutableDictionary> propertyList() const override;
    void shutdown() override;

    String* name() const { return name_.get(); }
    Ref<String> className() const;
    TXClass* txclass() const { return class_.get(); }
    UITableViewElement* element() const { return element_.get(); }
    String* qualifierString() const { return qualifierString_.get(); }
    // An empty text is kept as none.
    void setQualifierString(const String* text);
    String* windowSizeString() const { return windowSizeString_.get(); }
    void setWindowSizeString(const String* text) { windowSizeString_ = text ? as<String>(text->copy()) : nullptr; }

    // The shared picture of queries ("DisplayGroup").
    Ref<Image> image() override;
    // Title below the centred icon, sized to fit.
    bool updateForDesign() override;
    // Opens the query window (made the first time).
    void doubleClicked();
    FetchSpecificationController* controller() const { return controller_.get(); }
    // The edited title becomes the name.
    void controlTextDidEndEditing(Notification* notification) override;

    TextField* nameField() const { return nameField_.get(); }
    IconImageView* imageView() const { return imageView_.get(); }

private:
    void makeParts();

    Ref<String> name_;
    Ref<TXClass> class_;
    Ref<String> qualifierString_;
    Ref<TextField> nameField_;
    Ref<IconImageView> imageView_;
    Ref<FetchSpecificationController> controller_;
    Ref<UITableViewElement> element_;
    Ref<String> windowSizeString_;
};

// The labels of the element's columns joined by ", " (also the key "labelList" of table elements).
Ref<String> labelList(const UITableViewElement& element);
