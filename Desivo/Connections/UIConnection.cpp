/*
 * Keeps the table of connection kinds and turns connections into records and back. A kind is an
 * index into that table; a connection class gives its index through kindIndex, and aspects, masks
 * and target class come from that row. Reading goes from kind name to index to runtime class, then
 * fills in aspect, outlet and target, and ends by handing the connection to its owner.
 * connectorMarkup gives the subclasses their common tag form.
 */
#include "Desivo/Connections/UIConnection.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIComponent.h"
#include "Desivo/Components/UIMarkupText.h"
#include "Desivo/Components/UIRecordValues.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <array>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace {

// Default answers for the two selectors registered below. They stand until another implementation
// takes their place, so until then a kind accepts no owner and no target.
bool rejectsOwner(UIConnection&, Object*) { return false; }
bool rejectsTarget(UIConnection&, Object*, String*) { return false; }

struct AspectMask {
    std::string_view aspect;
    uint32_t mask;
};

// One row per connection kind: its name, class, aspects, the masks of named aspects and the mask
// of every other aspect, and whether a target must be a display group.
struct ConnectionKind {
    std::string_view name;
    std::string_view className;
    // The lists only point at arrays created with the table. These live as long as the table
    // because its rows are brace-initialised in place; rows returned by a helper function would
    // point at dead arrays.
    std::initializer_list<std::string_view> aspects;
    std::initializer_list<AspectMask> masks;
    // Used for an aspect that matches no entry of masks. 600 is 512 + 64 + 16 + 8, so it has
    // controlDidChangeMask but not directAspectMask; 768 is 512 + 256 and has both.
    uint32_t otherMask;
    bool needsDisplayGroupTarget;
};

// The position of a row is the kind number, which the kindIndex of each class repeats as a
// literal. A new row belongs at the end: one put in between would shift the later rows, and
// UIUploadConnection with its 18 would read another kind's row.
const std::array<ConnectionKind, 19>& connectionKinds()
{
    static const std::array<ConnectionKind, 19> table {{
        {"Action", "UIActionConnection", {"action"}, {{"action", 2}}, 24, false},
        {"Value", "UIValueConnection", {"value"}, {}, 600, false},
        {"Enabled", "UIEnabledConnection", {"enabled"}, {}, 600, false},
        {"TableView", "UITableViewConnection", {"displayGroup"}, {}, 768, true},
        {"OutlineView", "UIOutlineViewConnection", {"displayGroup"}, {}, 768, true},
        {"DragHandler", "UIDragHandlerConnection", {"handler"}, {}, 256, false},
        {"ContainerView", "UIContainerViewConnection", {"displayGroup"}, {}, 768, true},
        {"MasterDetail", "UIMasterDetailConnection", {"parent"}, {}, 4, false},
        {"PopUp", "UIPopUpConnection", {"titles", "selectedTitle", "selectedObject", "selectedIndex"},
            {{"titles", 88}, {"selectedTitle", 88}, {"selectedObject", 20}, {"selectedIndex", 88}}, 0, false},
        {"Switch", "UISwitchConnection", {"value"}, {}, 88, false},
        {"Radio", "UIRadioConnection", {"value"}, {}, 88, false},
        {"TextView", "UITextViewConnection", {"text"}, {}, 88, false},
        {"Image", "UIImageConnection", {"value"}, {}, 88, false},
        {"Outlet", "UIOutletConnection", {}, {}, 0, false},
        {"PickText", "UIPickTextConnection", {"matchKey1", "matchKey2", "matchKey3", "leftMatchKey1"}, {}, 88, false},
        {"SubForm", "UISubFormConnection", {"anchor"}, {}, 256, false},
        {"TabView", "UITabViewConnection", {"anchor1"}, {}, 256, true},
        {"Combo", "UIComboConnection", {"titles", "selectedTitle", "selectedObject"}, {{"titles", 88}, {"selectedTitle", 88}, {"selectedObject", 20}},
            0, false},
        {"Upload", "UIUploadConnection", {"data", "filename"}, {}, 600, false},
    }};
    return table;
}

// Has to be asked before indexing the table: the base class answers -1 for its kind, and notFound
// is -1 as well.
bool isConnectionKind(int kind) { return kind >= 0 && kind < static_cast<int>(connectionKinds().size()); }

Ref<String> connectionKindText(std::string_view utf8) { return String::withUTF8(utf8); }

} // namespace

DEFINE_CLASS(UIConnection, Object,
    c.keyAccessor("markup", &UIConnection::markup);
    c.method("isValidOwner:", &rejectsOwner);
    c.method("isValidTarget:forAspect:", &rejectsTarget););

UIConnection::UIConnection() = default;

UIConnection::~UIConnection() = default;

Ref<Array> UIConnection::kinds()
{
    auto names = MutableArray::array();
    for (const auto& kind : connectionKinds())
        names->addObject(connectionKindText(kind.name).get());
    return names;
}

Ref<String> UIConnection::stringForKind(int kind) { return isConnectionKind(kind) ? connectionKindText(connectionKinds()[kind].name) : nullptr; }

int UIConnection::kindForString(const String* name)
{
    if (!name)
        return notFound;
    for (size_t kind = 0; kind < connectionKinds().size(); ++kind)
        if (name->isEqualToASCII(connectionKinds()[kind].name))
            return static_cast<int>(kind);
    return notFound;
}

const Class& UIConnection::classForKind(int kind)
{
    // Ends up null in two cases: a number outside the table, or a className the runtime does not
    // know. Both raise, so callers can use the reference without a check.
    const Class* found = isConnectionKind(kind) ? Class::named(connectionKinds()[kind].className) : nullptr;
    if (!found) {
        SRLog("classForKind %d failed", kind);
        throw InternalInconsistencyException("classForKind: needs to be extended!");
    }
    return *found;
}

Ref<UIConnection> UIConnection::createConnectionForKind(int kind) { return as<UIConnection>(classForKind(kind).createInstance()); }

Ref<UIConnection> UIConnection::connectionForPropertyList(const Dictionary& record, UIForm& form)
{
    auto* storedOwner = record.objectForKey("owner");
    // A missing owner means identifier 0, while an owner that is present but unreadable leaves the
    // optional empty. The two must stay apart: taking "12x" for 0 would attach the connection to
    // the wrong part.
    auto ownerIdentifier = storedOwner ? identifierValueOf(storedOwner) : std::optional<int32_t>(0);
    auto connection = createConnectionForKind(kindForString(as<String>(record.objectForKey("kind"))));
    connection->initWithPropertyList(record);
    if (!ownerIdentifier) {
        SRLog("Owner %@ of a connection is no 32-bit integer: the connection is skipped", storedOwner);
        return nullptr;
    }
    auto target = form.controlForIdentifierString(textForKey(record, "target").get());
    if (!target) {
        SRLog("Ups.....! form %@", form.fullname());
        SRLog("connectionDic %@", descriptionOf(&record));
        SRLog("%@", descriptionOf(&record));
        return nullptr;
    }
    connection->setTarget(target.get());
    // A connection of the files owner in a form without a files-owner record makes the form's own
    // files owner, which keeps the connection; a stand-in would go with this function.
    Ref<UIControl> ownerControl = *ownerIdentifier == UIControl::filesOwnerIdentifier && !form.filesOwner()
        ? Ref<UIControl>(form.filesOwnerCreateIfNotExists(true))
        : form.controlForIdentifier(*ownerIdentifier);
    auto* owner = as<UIComponent>(ownerControl.get());
    if (!owner)
        return nullptr;
    // Comes last, so the owner receives a connection whose aspect, outlet and target are already
    // set.
    owner->addConnection(connection.get());
    return connection;
}

Ref<Array> UIConnection::supportedConnectionKindsForComponentCarrier(Object* carrier)
{
    auto names = MutableArray::array();
    // Makes a throwaway connection of each kind, because the answer is dispatched on the
    // instance's class. Every class named in the table must be registered, or classForKind raises
    // and no list comes back.
    for (int kind = 0; kind < static_cast<int>(connectionKinds().size()); ++kind)
        if (createConnectionForKind(kind)->isValidOwner(carrier))
            names->addObject(stringForKind(kind).get());
    return names;
}

int UIConnection::kind() const
{
    // The look-ups below treat the base's -1 as a kind without a row; this one raises, so
    // propertyList cannot write a record without a kind.
    int kind = kindIndex();
    if (kind < 0)
        throw InternalInconsistencyException("kind must be overwritten by subclasses");
    return kind;
}

Ref<Array> UIConnection::aspectsForConnections(const Connections&) const
{
    auto aspects = MutableArray::array();
    if (isConnectionKind(kindIndex()))
        for (auto aspect : connectionKinds()[kindIndex()].aspects)
            aspects->addObject(connectionKindText(aspect).get());
    return aspects;
}

// Named masks are tried first, then the row's common mask. For "Action", "action" gives 2 and
// "argument1" gives 24; for "PopUp", "selectedObject" gives 20 and an unlisted aspect 0. A nil
// aspect skips the named masks.
uint32_t UIConnection::maskForAspect(const String* aspect) const
{
    if (!isConnectionKind(kindIndex()))
        return 0;
    const auto& row = connectionKinds()[kindIndex()];
    for (const auto& named : row.masks)
        if (aspect && aspect->isEqualToASCII(named.aspect))
            return named.mask;
    return row.otherMask;
}

// The aspect is not looked at: the requirement belongs to the whole row, so for "TabView" it holds
// for "anchor2" as much as for "anchor1".
Ref<String> UIConnection::classForAspect(const String*) const
{
    bool displayGroupTarget = isConnectionKind(kindIndex()) && connectionKinds()[kindIndex()].needsDisplayGroupTarget;
    return displayGroupTarget ? "DisplayGroupCarrier"_s : nullptr;
}

// Goes through the selector instead of calling rejectsOwner, so that a replaced method is the one
// that answers. The answer comes back boxed; anything other than a Number counts as no.
bool UIConnection::isValidOwner(Object* carrier)
{
    auto answer = as<Number>(perform(Selector("isValidOwner:"), {Ref<Object>(carrier)}));
    return answer && answer->boolValue();
}

bool UIConnection::isValidTargetForAspect(Object* target, String* aspect)
{
    auto answer = as<Number>(perform(Selector("isValidTarget:forAspect:"), {Ref<Object>(target), Ref<Object>(aspect)}));
    return answer && answer->boolValue();
}

UIConnection::Connections UIConnection::invalidConnections(const Connections&) const { return {}; }

void UIConnection::initWithPropertyList(const Dictionary& record)
{
    aspect_ = textForKey(record, "aspect");
    outlet_ = textForKey(record, "outlet");
}

// An owner that is gone or has no identifier leaves out "owner", which connectionForPropertyList
// reads as 0. Without a target the record is still returned, and the gap is logged.
Ref<MutableDictionary> UIConnection::propertyList() const
{
    auto record = MutableDictionary::dictionary();
    record->setObjectForKey(stringForKind(kind()).get(), "kind");
    if (auto* owner = owner_.get(); owner && owner->hasIdentifier())
        record->setObjectForKey(String::format("%d", owner->identifierValue()).get(), "owner");
    if (target_)
        setEntryIfPresent(*record, target_->prefixedIdentifierString().get(), "target");
    else
        SRLog("Tried to create propertylist for connection without target!!! <=========");
    setEntryIfPresent(*record, aspect_.get(), "aspect");
    setEntryIfPresent(*record, outlet_.get(), "outlet");
    return record;
}

UIComponent* UIConnection::owner() const { return owner_.get(); }

void UIConnection::setOwner(UIComponent* owner) { owner_ = owner; }

void UIConnection::setTarget(UIControl* target) { target_ = target; }

bool UIConnection::hasAspect(std::string_view aspect) const { return aspect_ && aspect_->isEqualToASCII(aspect); }

// Later matches replace earlier ones: with the aspects "value", "titles", "value" the third
// connection is returned. The pointer does not own it, so something else must keep the connection
// alive.
UIConnection* UIConnection::lastWithAspect(const Connections& connections, std::string_view aspect)
{
    UIConnection* found = nullptr;
    for (const auto& connection : connections)
        if (connection->hasAspect(aspect))
            found = connection.get();
    return found;
}

void UIConnection::setAspect(const String* aspect) { aspect_ = copiedString(aspect); }

void UIConnection::setOutlet(const String* outlet) { outlet_ = copiedString(outlet); }

void UIConnection::setAlternativeTargetIdent(String* ident) { alternativeTargetIdent_ = ident; }

Ref<String> UIConnection::prefixedIdentifierStringOfTarget() const
{
    if (alternativeTargetIdent_)
        return alternativeTargetIdent_;
    return target_ ? target_->prefixedIdentifierString() : nullptr;
}

// Compares the real target; an alternative target text plays no part. A target without an
// identifier never matches.
bool UIConnection::referencesControlWithIdentifier(int32_t identifier) const
{
    return target_ && target_->hasIdentifier() && target_->identifierValue() == identifier;
}

Ref<String> UIConnection::markup() const
{
    SRLog("Please override markup in %@", this);
    return nullptr;
}

// tag and keyName go in unescaped, so callers must pass plain literal names. With keyName nullptr
// the value is ignored.
Ref<String> UIConnection::connectorMarkup(const char* tag, const char* keyName, const String* value) const
{
    auto* owner = owner_.get();
    auto source = escapedForMarkup(owner ? owner->prefixedIdentifierString().get() : nullptr);
    auto target = escapedForMarkup(prefixedIdentifierStringOfTarget().get());
    if (!keyName)
        return String::format("<%s source=\"%@\" target=\"%@\"/>", tag, source, target);
    return String::format("<%s source=\"%@\" target=\"%@\" %s=\"%@\"/>", tag, source, target, keyName, escapedForMarkup(value));
}
