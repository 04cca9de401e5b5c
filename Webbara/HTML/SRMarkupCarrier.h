#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/String.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Array;
class Dictionary;
class OVDisplayGroup;
class OVEditingContext;
class SRMarkupConnector;
class SRMarkupContainerViewConnector;
class SRMarkupTableViewConnector;
class WOPage;

// The rendering state of one web page while its form markup becomes HTML and while requests come
// in: the display groups and controllers the markup declares, the attributes of every control by
// ident ("id_" and its markup id), the form each control was written in, the connectors, the white
// list of editable controls and the page. A page makes a new carrier at every generation of its
// filled template. Web thread only.
class SRMarkupCarrier : public Object {
    OBJECT_CLASS(SRMarkupCarrier)
public:
    SRMarkupCarrier() = default;
    ~SRMarkupCarrier() override;
    static Ref<SRMarkupCarrier> carrierWithEditingContext(OVEditingContext* editingContext, WOPage* owner);

    OVEditingContext* editingContext() const { return editingContext_.get(); }
    WOPage* owner() const;

    // Display groups of "displaygroup" elements, stored under their markup id. Nil without "id"
    // (logged) and when the group cannot be made, also while its parent does not exist yet.
    OVDisplayGroup* createDisplayGroupForTagAttributes(const Dictionary& attributes);
    // The group under the text, else under the text without a leading "id_".
    OVDisplayGroup* displayGroupForIdent(const String* ident) const;
    void sendFetchToDisplayGroups();
    // Selects, in each display group showing it, the displayed object of the primary key (a row
    // chosen on a list page); NO when no group shows one.
    bool selectDisplayedObjectWithPrimaryKey(const String& primaryKey);
    // A controller of the class "instanceOf" (else the part after its first "_"), made without
    // arguments and stored under "id"; nothing without either.
    void createControllerForTagAttributes(const Dictionary& attributes);
    Object* controllerForIdent(const String* ident) const;
    // The display group of the id, else its controller, else the page for "NSOwner".
    Object* targetForIdent(const String* ident) const;

    // Attributes of the controls, registered by the tag generators. A control registered while a
    // form (a box) is written belongs to that form.
    void setAttributesForIdent(const Dictionary* attributes, const String& ident);
    const Dictionary* attributesForIdent(const String* ident) const;
    String* dateFormatForIdent(const String* ident) const;
    String* numberFormatForIdent(const String* ident) const;
    String* alignmentForIdent(const String* ident) const;
    bool switchForIdent(const String* ident) const;
    bool popUpForIdent(const String* ident) const;
    // The name of the form (its hidden "sendingFormName") the control was written in; nil for a
    // control outside every form, which nothing is ever taken from.
    String* formNameForIdent(const String* ident) const;
    // The form that controls registered from now on belong to (nil: none); answers the previous.
    Ref<String> setCurrentFormName(String* formName);
    // The control's placeholder stands inside an attribute value (a text field's "value") or in a
    // text area, where a value is never written as markup.
    void markPlaceholderInAttribute(const String& ident);
    bool isPlaceholderInAttribute(const String* ident) const;

    // The value as it stands in the page for the control: formatted by the control's date or
    // number format, a check mark in a check-box column, otherwise its text escaped (line breaks
    // as "<br/>" and "<p>" with replaceLineFeeds). With allowsHTML (the model marks the attribute
    // as HTML) a text outside attribute values keeps the harmless tags of sanitizedValueHTML.
    Ref<String> htmlRepresentationForValue(Object* value, const String* ident, bool replaceLineFeeds = false, bool allowsHTML = false) const;

    void addConnector(SRMarkupConnector* connector);
    const std::vector<Ref<SRMarkupConnector>>& connectors() const { return connectors_; }
    SRMarkupTableViewConnector* tableViewConnectorForSourceKey(const String& sourceKey) const;
    SRMarkupContainerViewConnector* containerViewConnectorForSourceKey(const String& sourceKey) const;
    // The ident of the first outlet connector serving the outlet name; nil when none does.
    Ref<String> identForOutlet(const String& outlet) const;

    // The white list: only the controls of these outlets are editable (nil: all are).
    void setEditWhiteListOutlets(const Array* outlets);
    bool hasEditWhiteListOutlets() const { return hasWhiteList_; }
    void setEditWhiteListIdents(const Array* idents);
    Ref<Array> editWhiteListIdents() const;
    bool shouldEditElementWithIdent(const String* ident) const;

private:
    Ref<OVEditingContext> editingContext_;
    std::unordered_map<std::u16string, Ref<OVDisplayGroup>> displayGroups_;
    std::unordered_map<std::u16string, Ref<Object>> controllers_;
    std::unordered_map<std::u16string, Ref<Dictionary>> attributes_;
    std::unordered_map<std::u16string, Ref<String>> formNames_;
    std::unordered_set<std::u16string> placeholdersInAttributes_;
    std::vector<Ref<SRMarkupConnector>> connectors_;
    std::unordered_map<std::u16string, SRMarkupTableViewConnector*> tableViewConnectors_;
    std::unordered_map<std::u16string, SRMarkupContainerViewConnector*> containerViewConnectors_;
    std::vector<std::u16string> whiteList_;
    bool hasWhiteList_ = false;
    Ref<String> currentFormName_;
    WeakRef<Object> owner_;
};
