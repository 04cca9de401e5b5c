#pragma once

#include "Desivo/Components/UIComponent.h"

class MutableArray;
class UIMasterDetailConnection;

// The description of one display group of a form: the objects of an entity by qualifier and sort
// order, or, without an entity, the detail of the display group its master-detail connection
// names. The markup engine makes an OVDisplayGroup from its markup.
class UIDisplayGroup : public UIComponent {
    OBJECT_CLASS(UIDisplayGroup)
public:
    UIDisplayGroup();
    ~UIDisplayGroup() override;

    // Outlet names that stand for properties of the display group itself.
    static Ref<Array> actionOutlets();
    static Ref<Array> singleValueBaseOutlets();
    static Ref<Array> singleValueClassOutlets();
    static Ref<Array> multiValueClassOutlets();

    // nil for a record skipped for its identifier.
    static Ref<UIDisplayGroup> displayGroupForPropertyList(const Dictionary& record);
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;

    String* entityName() const { return entityName_.get(); }
    void setEntityName(const String* name);
    String* title() const { return title_.get(); }
    void setTitle(const String* title);
    String* ovIdent() const { return ovIdent_.get(); }
    void setOVIdent(const String* ident);
    String* qualifier() const { return qualifier_.get(); }
    void setQualifier(const String* qualifier);
    // The lists themselves, edited in place by the designer. Each sort key is a dictionary with
    // "key" and "ascending" (a text whose integer value is at least 1 for ascending).
    MutableArray& singleValueKeys() const { return *singleValueKeys_; }
    MutableArray& multiValueKeys() const { return *multiValueKeys_; }
    MutableArray& actionKeys() const { return *actionKeys_; }
    MutableArray& sortKeys() const { return *sortKeys_; }
    bool fetchOnLoad() const noexcept { return fetchOnLoad_; }
    void setFetchOnLoad(bool flag) { fetchOnLoad_ = flag; }
    bool observeObjects() const noexcept { return observeObjects_; }
    void setObserveObjects(bool flag) { observeObjects_ = flag; }
    bool autoSelect() const noexcept { return autoSelect_; }
    void setAutoSelect(bool flag) { autoSelect_ = flag; }
    bool delayed() const noexcept { return delayed_; }
    void setDelayed(bool flag) { delayed_ = flag; }

    // A group without entity or connected to a master.
    bool isDetailDisplayGroup() const;
    // The first of the group's connections that is a master-detail connection.
    UIMasterDetailConnection* masterDetailConnection() const;

    // The displaygroup tag (UIDisplayGroupMarkup.cpp); every text in it is escaped for markup.
    Ref<String> markup() const;
    Ref<String> markupForSortOrderings() const;
    Ref<String> markupForQualifier() const;

private:
    Ref<String> entityName_;
    Ref<String> title_;
    Ref<String> qualifier_;
    Ref<MutableArray> singleValueKeys_;
    Ref<MutableArray> multiValueKeys_;
    Ref<MutableArray> actionKeys_;
    Ref<MutableArray> sortKeys_;
    bool fetchOnLoad_ = false;
    bool observeObjects_ = false;
    bool autoSelect_ = false;
    bool delayed_ = false;
    Ref<String> ovIdent_;
};
