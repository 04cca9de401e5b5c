#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <vector>

class Array;
class Dictionary;
class MutableArray;
class MutableDictionary;
class Number;
class UIBoxElement;
class UIComponent;
class UIControl;
class UIController;
class UIDisplayGroup;
class UIElement;
class UIFilesOwner;
class UISubForm;
class UITabViewElement;

// The stored description of one form (a desktop window or a web page): its elements, display
// groups, controllers and sub-forms, each filed under its identifier, the anchor display group
// and the files owner kept apart, and the connections their components own. It reads and writes
// itself as the form description property list. The form owns its parts.
//
// While a form is read, forms that bear a form prefix are filed in the reading thread's form
// table, so that connection targets written as "<prefix>_<identifier>" find the form, nested or
// not, that holds them. The table lives exactly as long as the outermost read on that thread.
class UIForm : public Object {
    OBJECT_CLASS(UIForm)
public:
    // How deep forms may nest in sub-forms and tab pages; a deeper description is refused.
    static constexpr int maximumNesting = 64;

    // An empty form with a new globally unique identifier.
    UIForm();
    ~UIForm() override;

    // A new form read from the description.
    static Ref<UIForm> formWithPropertyList(const Dictionary& description);

    // Empties the form like a new one, keeping the identifier.
    void initialize();
    // Reads the form from the description: the scalar keys, then the parts (setPropertyList): the
    // display groups and controllers before the elements, whose tab pages may name them by prefix.
    // Without "identifier" the form gets a new one and is marked edited. Raises for an element
    // kind that cannot be read and for forms nested deeper than maximumNesting; the form table
    // is empty again afterwards either way.
    void initWithPropertyList(const Dictionary& description);
    // Replaces the parts by those of the description and takes its "formPrefix". An existing
    // files owner stays.
    void setPropertyList(const Dictionary& description);
    Ref<MutableDictionary> propertyList() const;
    // Empties the four tables and drops the anchor display group; the files owner stays and the
    // component counter becomes 0.
    void removeAllItems();

    // Gives the part the next identifier when it has none and the form's prefix when the form has
    // one, and files it by its kind (element, display group, controller, sub-form); any other part
    // is not filed.
    void addControl(UIControl* part);
    // Unfiles the part and removes every component's connections to its identifier; NO for a part
    // of another kind.
    bool removeControl(UIControl* part);

    std::vector<UIElement*> elements() const;
    std::vector<UIDisplayGroup*> displayGroups() const;
    std::vector<UIController*> controllers() const;
    std::vector<UISubForm*> subForms() const;
    size_t numberOfElements() const;
    size_t numberOfDisplayGroups() const;
    size_t numberOfControllers() const;
    size_t numberOfSubForms() const;
    UIElement* elementForIdentifier(int32_t identifier) const;
    UIDisplayGroup* displayGroupForIdentifier(int32_t identifier) const;
    // Also the files owner when its identifier is equal.
    UIController* controllerForIdentifier(int32_t identifier) const;
    UISubForm* subFormForIdentifier(int32_t identifier) const;
    // The part of the identifier in the tables, else the anchor display group or the files owner,
    // else a new stand-alone part for -1 and -2; nil (logged) otherwise.
    Ref<UIControl> controlForIdentifier(int32_t identifier) const;
    // "NSOwner", an identifier of this form, or "<prefix>_<identifier>" of the form filed under
    // the prefix in the form table; nil (logged) when nothing answers.
    Ref<UIControl> controlForIdentifierString(const String* text) const;
    // An identifier, "<own prefix>_<identifier>", or an element of a tab page's form.
    UIElement* elementForIdentifierString(const String* text) const;
    void addVerticalBoxWithComponents(const std::vector<Ref<UIControl>>& components) {}

    // Elements, display groups, controllers and sub-forms, each group by identifier.
    std::vector<UIComponent*> components() const;
    // The same and the files owner, when there is one, last.
    std::vector<UIComponent*> componentsIncludingFilesOwner() const;
    // The elements in the order they are written: other kinds by identifier, then the boxes by
    // identifier, each box after the boxes it holds.
    std::vector<UIElement*> elementsInWritingOrder() const;

    // One of the controllers (the last); more than one is logged.
    UIController* controller() const;
    // Whether the form, the form of a sub-form or of a tab page has a controller.
    bool hasControllers() const;
    bool referencesControllerWithClassName(const String& className) const;

    UIDisplayGroup* anchorDisplayGroup() const;
    // With a name, drops an anchor display group of another entity and, when none is left, makes
    // one of the entity with the next identifier (`created` becomes YES).
    UIDisplayGroup* anchorDisplayGroupForEntityNamed(const String* entityName, bool* created);
    void removeAnchorDisplayGroup();
    UIFilesOwner* filesOwner() const;
    UIFilesOwner* filesOwnerCreateIfNotExists(bool create);

    // Passed to every controller, element and sub-form (not to the files owner).
    void setModulePrefix(String* prefix);
    // Passed to every element and sub-form.
    void extractBoxInfo(Object* boxes);

    String* name() const { return name_.get(); }
    void setName(const String* name);
    String* group() const { return group_.get(); }
    void setGroup(const String* group);
    String* identifier() const { return identifier_.get(); }
    // nil gives a new globally unique identifier.
    void setIdentifier(const String* identifier);
    String* title() const { return title_.get(); }
    void setTitle(const String* title);
    String* htmlStyles() const { return htmlStyles_.get(); }
    void setHTMLStyles(const String* styles);
    String* formAction() const { return formAction_.get(); }
    void setFormAction(const String* action);
    String* instanceOf() const { return instanceOf_.get(); }
    // An empty text stores none.
    void setInstanceOf(const String* name);
    String* formPrefix() const { return formPrefix_.get(); }
    void setFormPrefix(String* prefix);
    Number* formId() const { return formId_.get(); }
    void setFormId(Number* formId);
    const Size& size() const noexcept { return size_; }
    // Posts FormDidResizeNotification with the form.
    void setSize(const Size& size);
    bool isWebForm() const noexcept { return isWebForm_; }
    void setIsWebForm(bool flag) { isWebForm_ = flag; }
    bool isFormEdited() const noexcept { return formEdited_; }
    void setFormEdited(bool flag) { formEdited_ = flag; }
    bool suppressMargin() const noexcept { return suppressMargin_; }
    void setSuppressMargin(bool flag) { suppressMargin_ = flag; }
    // The next identifier addControl hands out.
    int64_t componentCounter() const noexcept { return componentCounter_; }
    // One more than the largest identifier of the components and the anchor display group, at
    // least 1.
    void determineComponentCounter();

    // Group and name translated, joined by a blank; the name alone without group.
    Ref<String> fullname() const;
    // By group, then by name; a missing text counts as "".
    ComparisonResult compare(const UIForm& other) const;

    // Markup (Markup/UIFormMarkup.cpp, Markup/UIFormPreparation.cpp). The form is rendered by
    // filling a markup template ("UIForm" with window border, "UIBorderlessForm" without) from its
    // template keys; markup generation first prepares the form, which changes the prefixes of its
    // parts and of the forms nested in it and keeps the components and connectors it found.
    Ref<String> markup() { return markupWithBorder(true); }
    // nil (logged) when the template cannot be found or filled.
    Ref<String> markupWithBorder(bool border);
    // The cached "UIForm" template; nil when it cannot be read.
    static Ref<String> markupTemplate();
    // Prepares the form at the top level (no prefix, nothing relinked) into the form's lists.
    void prepareForGSMarkup();
    // The same with the form's own address as prefix, logged.
    void prepareForPropertyList();
    // Prepares the form with the prefix into new lists, made only for the out arguments given.
    void prepareForGSMarkupWithPrefix(String* prefix, Ref<MutableArray>* connectors, Ref<MutableArray>* components);
    // The same, and every connection to `replaced` is written with `replacement`'s identifier
    // text, which also takes on the replaced display group's flags.
    void prepareForGSMarkupWithPrefix(
        String* prefix, Ref<MutableArray>* connectors, Ref<MutableArray>* components, UIDisplayGroup* replaced, UIControl* replacement);
    // Run before the markup of a form window: connections to the anchor display group are written
    // with "0", the name the markup engine gives the anchor object, and the anchor takes 0.
    void correctTargetIdentForAnchorConnections();
    // The first box that no box holds; nil when there is none.
    UIBoxElement* masterBox() const;
    // The tab view that makes up the master box, looking through single unlabelled pages.
    UITabViewElement* masterTabView() const;
    bool isResizable() const { return masterBox() != nullptr; }

    // The template keys; any other key answers nil.
    Ref<String> templateTitle() const;
    Ref<String> masterBoxMarkup() const;
    Ref<Array> templateComponents() const;
    Ref<Array> templateConnectors() const;
    Ref<String> instanceString() const;
    Ref<String> formActionString() const;
    Ref<String> suppressMarginString() const;
    Ref<String> additionalAttributes() const;
    Ref<Object> valueForUndefinedKey(const String& key) override;

    // The reading thread's form table (UIFormTable.cpp).
    static void setFormForFormPrefix(UIForm* form, const String* prefix);
    static UIForm* formForFormPrefix(const String* prefix);
    static bool shouldKillFormDic();
    static void killFormDic();

private:
    struct Parts;

    int32_t nextIdentifier();
    void readParts(const Dictionary& description);
    // The preparation with prefix, relinking and the lists to fill (nullptr for none).
    void prepareParts(String* prefix, MutableArray* connectors, MutableArray* components, UIDisplayGroup* replaced, UIControl* replacement);
    // A nested form prepared with its address as prefix and its anchor display group replaced.
    static void prepareNestedForm(UIForm& nested, UIControl* replacement, MutableArray* connectors, MutableArray* components);

    Ref<String> name_;
    Ref<String> group_;
    Ref<String> identifier_;
    Parts* parts_;
    Ref<UIDisplayGroup> anchorDisplayGroup_;
    Ref<UIFilesOwner> filesOwner_;
    Size size_;
    int64_t componentCounter_ = 0;
    bool isWebForm_ = false;
    bool formEdited_ = false;
    Ref<Number> formId_;
    Ref<MutableArray> connections_;
    Ref<MutableArray> components_;
    Ref<String> formPrefix_;
    Ref<String> instanceOf_;
    Ref<String> title_;
    Ref<String> htmlStyles_;
    Ref<String> formAction_;
    bool suppressMargin_ = false;
};

// Posted by setSize with the form as object.
DECLARE_NOTIFICATION_NAME(FormDidResizeNotification);
