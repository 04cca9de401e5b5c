#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

class OVDisplayGroup;
class OVEditingContext;

// What a telecommunication of a contact is: phone (kind 0), fax (1), e-mail (2), web (3) or cell
// phone (4). The lookups find the kind carrying the number, else, in databases whose kinds were
// entered by hand, the last kind whose name fits the purpose's patterns (letter case ignored).
class Contacts_TelecommunicationKind : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_TelecommunicationKind)
public:
    enum Purpose : int { Phone = 0, Fax = 1, EMail = 2, Web = 3, Cellphone = 4 };

    static Ref<OVObject> kindWithEditingContext(Purpose purpose, OVEditingContext& context);
    static Ref<OVObject> phoneKindWithEditingContext(OVEditingContext& context) { return kindWithEditingContext(Phone, context); }
    static Ref<OVObject> faxKindWithEditingContext(OVEditingContext& context) { return kindWithEditingContext(Fax, context); }
    static Ref<OVObject> emailKindWithEditingContext(OVEditingContext& context) { return kindWithEditingContext(EMail, context); }
    static Ref<OVObject> webKindWithEditingContext(OVEditingContext& context) { return kindWithEditingContext(Web, context); }
    static Ref<OVObject> cellphoneKindWithEditingContext(OVEditingContext& context) { return kindWithEditingContext(Cellphone, context); }

    // "geschäftlich" for the phone kind, the kind's name for every other: the bookkeeping's word.
    Ref<Object> ruvDenotation(OVObject& kind);
};

// A unit of a business; forms select one by the beginning of its name.
class Contacts_ProfitCenter : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_ProfitCenter)
public:
    // Selects the last displayed profit centre whose name begins with the prefix, or nothing.
    static void selectProfitCenterWithPrefix(const String& prefix, OVDisplayGroup& profitCenters);
};
