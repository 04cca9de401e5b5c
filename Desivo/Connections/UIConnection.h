#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <cstdint>
#include <string_view>
#include <vector>

class Array;
class Dictionary;
class MutableDictionary;
class String;
class UIComponent;
class UIControl;
class UIForm;

// A binding of one aspect of a form part (its owner) to a target part and, mostly, an outlet of
// the target. One class per kind (UIConnectionKinds.h); what the designer offers for a kind (its
// aspects, the outlet mask of each aspect, the class a target must have) is answered by every
// connection of the kind alike. The owner holds its connections and each refers back to it
// weakly; a connection holds its target.
class UIConnection : public Object {
    OBJECT_CLASS(UIConnection)
public:
    using Connections = std::vector<Ref<UIConnection>>;
    static constexpr int notFound = -1;

    // Outlet mask bits.
    static constexpr uint32_t actionMask = 0x2;
    static constexpr uint32_t relationshipMask = 0x4;
    static constexpr uint32_t valueKeyMask = 0x8;
    static constexpr uint32_t directAspectMask = 0x100;
    static constexpr uint32_t controlDidChangeMask = 0x200;

    UIConnection();
    ~UIConnection() override;

    // The kind names, a kind being its index.
    static Ref<Array> kinds();
    static Ref<String> stringForKind(int kind);
    static int kindForString(const String* name);
    // Raises InternalInconsistencyException (logged) for a number outside the table.
    static const Class& classForKind(int kind);
    static Ref<UIConnection> createConnectionForKind(int kind);
    // Reads the record, resolves its target through the form and adds it to the form part that
    // owns it. A target that cannot be resolved is logged and the connection dropped (nil); an
    // owner that names no component drops it silently. A kind name outside the table raises.
    static Ref<UIConnection> connectionForPropertyList(const Dictionary& record, UIForm& form);
    // The names of the kinds, in table order, whose connections accept the carrier as owner.
    static Ref<Array> supportedConnectionKindsForComponentCarrier(Object* carrier);

    // The kind of the connection's class; the base raises InternalInconsistencyException.
    int kind() const;
    int connectionKind() const { return kind(); }

    // What the kind offers, the same for every connection of the class.
    virtual Ref<Array> aspectsForConnections(const Connections& connections) const;
    uint32_t maskForAspect(const String* aspect) const;
    bool isDirectAspect(const String* aspect) const { return (maskForAspect(aspect) & directAspectMask) != 0; }
    // "DisplayGroupCarrier" for the aspects whose target must be a display group; nil otherwise.
    Ref<String> classForAspect(const String* aspect) const;
    // The designer answers these per kind through categories replacing "isValidOwner:" and
    // "isValidTarget:forAspect:"; both are NO otherwise.
    bool isValidOwner(Object* carrier);
    bool isValidTargetForAspect(Object* target, String* aspect);
    // The connections of the list that the kind no longer accepts; none in the base.
    virtual Connections invalidConnections(const Connections& connections) const;

    // Reads "aspect" and "outlet"; the owner and the target are set by connectionForPropertyList.
    void initWithPropertyList(const Dictionary& record);
    Ref<MutableDictionary> propertyList() const;

    UIComponent* owner() const;
    void setOwner(UIComponent* owner);
    UIControl* target() const { return target_.get(); }
    void setTarget(UIControl* target);
    String* aspect() const { return aspect_.get(); }
    bool hasAspect(std::string_view aspect) const;
    // The last connection of the list with the aspect; nullptr when there is none.
    static UIConnection* lastWithAspect(const Connections& connections, std::string_view aspect);
    void setAspect(const String* aspect);
    String* outlet() const { return outlet_.get(); }
    void setOutlet(const String* outlet);
    // Written in markup in place of the target's prefixed identifier text when set; not stored.
    String* alternativeTargetIdent() const { return alternativeTargetIdent_.get(); }
    void setAlternativeTargetIdent(String* ident);

    // The alternative target text when set, else the target's prefixed identifier text.
    Ref<String> prefixedIdentifierStringOfTarget() const;
    bool referencesControlWithIdentifier(int32_t identifier) const;
    bool needsControlDidChangeObservation() const { return (maskForAspect(aspect_.get()) & controlDidChangeMask) != 0; }

    // The kind's own connector markup; the base logs and answers nil.
    virtual Ref<String> markup() const;

protected:
    // The index of the class's kind; -1 for the base.
    virtual int kindIndex() const { return -1; }
    // A connector tag of this connection: the owner's prefixed identifier text as source, the
    // target text as target and, unless keyName is nullptr, the attribute keyName with the value;
    // every value escaped for markup.
    Ref<String> connectorMarkup(const char* tag, const char* keyName, const String* value) const;

private:
    WeakRef<UIComponent> owner_;
    Ref<UIControl> target_;
    Ref<String> aspect_;
    Ref<String> outlet_;
    Ref<String> alternativeTargetIdent_;
};
