#pragma once

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <vector>

class Array;
class OVDisplayGroup;
class SRMarkupCarrier;
class WOPage;

// A connector binds a control of a web page to a display group or to the object that acts, both
// ways: it writes the group's values into the page's placeholders and takes the values of a post
// back in three phases (values, selections, actions; each answers an error text or nil). Values
// are taken only from controls that were shown editable in the posted form ("sendingFormName").
// Connectors come from the connectors section of a form's markup and live with the carrier.
class SRMarkupConnector : public Object {
    OBJECT_CLASS(SRMarkupConnector)
public:
    SRMarkupConnector() = default;

    // The connectors of the section's elements, in order; each registers itself with the carrier.
    static Ref<Array> connectorsForXMLString(const String* markup, SRMarkupCarrier& carrier);
    // The connector of the tag's kind; nil (logged) for a tag the web does not know.
    static Ref<SRMarkupConnector> connectorForTag(const String& tag, const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier);
    static int kindForTag(const String& tag);

    virtual void initWithContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier);

    virtual void insertValuesFromDisplayGroupIntoString(std::u16string& page, SRMarkupCarrier& carrier, WOPage* owner, const Dictionary* sessionInfo) {}
    virtual Ref<String> populateValuesForSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier) { return nullptr; }
    virtual Ref<String> doSelectionsWithSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier) { return nullptr; }
    virtual Ref<String> performActionsForSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier, Ref<Dictionary>* responseDic)
    {
        return nullptr;
    }

    const Dictionary* attributes() const { return attributes_.get(); }
    String* attribute(const char* key) const;

protected:
    Ref<Dictionary> attributes_;
};

// Binds an outlet of the page (or the ident an outlet names) to a display group or controller.
class SRMarkupOutletConnector : public SRMarkupConnector {
    OBJECT_CLASS(SRMarkupOutletConnector)
public:
    void initWithContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier) override;
    // The ident of the target when the outlet name is this connector's key; nil otherwise.
    Ref<String> identForOutlet(const String& outlet) const;

private:
    Ref<String> ident_;
    Ref<String> key_;
};

// Performs the action of a pressed button.
class SRMarkupActionConnector : public SRMarkupConnector {
    OBJECT_CLASS(SRMarkupActionConnector)
public:
    void initWithContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier) override;
    Ref<String> performActionsForSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier, Ref<Dictionary>* responseDic) override;

private:
    Ref<String> sourceIdent_;
    Ref<String> targetIdent_;
    Ref<String> action_;
};

// A control showing (and, when editable, taking) the selected object's value of a key; "image"
// connectors too.
class SRMarkupValueConnector : public SRMarkupConnector {
    OBJECT_CLASS(SRMarkupValueConnector)
public:
    void initWithContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier) override;
    void insertValuesFromDisplayGroupIntoString(std::u16string& page, SRMarkupCarrier& carrier, WOPage* owner, const Dictionary* sessionInfo) override;
    Ref<String> populateValuesForSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier) override;

private:
    Ref<String> sourceIdent_;
    Ref<String> targetIdent_;
    Ref<String> key_;
    bool editable_ = true;
};

// A pop-up or combo box whose options are the objects of a display group; the chosen object
// becomes a key ("foreignKey") of the chooser group's selected object.
class SRMarkupPopUpConnector : public SRMarkupConnector {
    OBJECT_CLASS(SRMarkupPopUpConnector)
public:
    // Without "source", "target" or "key" the connector is not made (valid answers NO).
    void initWithContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier) override;
    bool isValid() const { return sourceIdent_ && targetIdent_ && key_; }
    void insertValuesFromDisplayGroupIntoString(std::u16string& page, SRMarkupCarrier& carrier, WOPage* owner, const Dictionary* sessionInfo) override;
    Ref<String> populateValuesForSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier) override;
    Ref<String> doSelectionsWithSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier) override;

private:
    Object* postedChoice(const Dictionary& sessionInfo, SRMarkupCarrier& carrier, OVDisplayGroup& options) const;

    Ref<String> sourceIdent_;
    Ref<String> targetIdent_;
    Ref<String> key_;
    Ref<String> selectedObjectIdent_;
    Ref<String> foreignKey_;
};

// A column of a table or a row of a container view: joins the table's (container's) connector,
// made for the part of "source" before its first "_".
class SRMarkupTableColumnConnector : public SRMarkupConnector {
    OBJECT_CLASS(SRMarkupTableColumnConnector)
public:
    void initWithContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier) override;
    String* sourceIdent() const { return sourceIdent_.get(); }
    String* targetIdent() const { return targetIdent_.get(); }
    String* key() const { return key_.get(); }

protected:
    virtual void joinOwner(const String& tableId, SRMarkupCarrier& carrier);

    Ref<String> sourceIdent_;
    Ref<String> targetIdent_;
    Ref<String> key_;
};

class SRMarkupTagContainerRowConnector : public SRMarkupTableColumnConnector {
    OBJECT_CLASS(SRMarkupTagContainerRowConnector)

protected:
    void joinOwner(const String& tableId, SRMarkupCarrier& carrier) override;
};

// A table: its rows (selection, remove buttons, cells) and the cells, selections and removals of
// a post.
class SRMarkupTableViewConnector : public SRMarkupConnector {
    OBJECT_CLASS(SRMarkupTableViewConnector)
public:
    void initWithSourceKey(const String& sourceKey, SRMarkupCarrier& carrier);
    const String& sourceKey() const { return *sourceKey_; }
    void addColumnConnector(SRMarkupTableColumnConnector* connector) { columnConnectors_.emplace_back(connector); }
    const std::vector<Ref<SRMarkupTableColumnConnector>>& columnConnectors() const { return columnConnectors_; }

    void insertValuesFromDisplayGroupIntoString(std::u16string& page, SRMarkupCarrier& carrier, WOPage* owner, const Dictionary* sessionInfo) override;
    Ref<String> populateValuesForSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier) override;
    Ref<String> doSelectionsWithSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier) override;
    Ref<String> performActionsForSessionInfo(const Dictionary& sessionInfo, SRMarkupCarrier& carrier, Ref<Dictionary>* responseDic) override;

protected:
    OVDisplayGroup* displayGroup(SRMarkupCarrier& carrier) const;
    // Whether the post is one of the form this table was written in.
    bool isPostOfOwnForm(const Dictionary& sessionInfo, SRMarkupCarrier& carrier) const;
    Ref<String> rowOpening(OVDisplayGroup& group, Object& object, size_t row, const Dictionary* attributes) const;

    Ref<String> sourceKey_;
    Ref<String> ident_;
    std::vector<Ref<SRMarkupTableColumnConnector>> columnConnectors_;
};

// A container view: rows like a table's whose cells are the pictures of the row connectors; it
// takes nothing from a post.
class SRMarkupContainerViewConnector : public SRMarkupTableViewConnector {
    OBJECT_CLASS(SRMarkupContainerViewConnector)
public:
    void insertValuesFromDisplayGroupIntoString(std::u16string& page, SRMarkupCarrier& carrier, WOPage* owner, const Dictionary* sessionInfo) override;
    Ref<String> populateValuesForSessionInfo(const Dictionary&, SRMarkupCarrier&) override { return nullptr; }
    Ref<String> doSelectionsWithSessionInfo(const Dictionary&, SRMarkupCarrier&) override { return nullptr; }
    Ref<String> performActionsForSessionInfo(const Dictionary&, SRMarkupCarrier&, Ref<Dictionary>*) override { return nullptr; }
};
