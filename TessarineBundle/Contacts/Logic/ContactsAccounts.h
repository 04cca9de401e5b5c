#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

class OVEditingContext;

// A contact's account as a debitor of one of the own businesses: its name, open items, whether
// it pays in advance only, its revenue per year and its solvency. Without a debitor number it is
// not saved while contacts must be qualified; without a country its contact gets the business's.
class Contacts_Debitor : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_Debitor)
public:
    static Ref<OVObject> debitorForContact(OVObject& contact);
    // The year's revenue record gets the revenue, forced; a year without one gets a new record.
    static void assignRevenue(Object* revenue, Object* year, OVObject& debitor);
    // The contact is dubious while its open items exceed its credit limit, unless it may overdraw.
    static void validateDubiosityOfDebitor(OVObject& debitor);
    // YES when the solvency was never checked or more than 365 days ago.
    static bool solvencyLooksBadForDebitor(OVObject& debitor);
    // The one debitor whose contact's name begins with "Diverser ", else nil.
    static Ref<OVObject> diverserDebitorWithEditingContext(OVEditingContext& context);

    Ref<Object> name(OVObject& debitor);
    // The sum of the open items, in cents rounded half up.
    Ref<Object> openInvoiceTotal(OVObject& debitor);
    // The number 1 for a dubious debitor and one made less than 20 days ago, else nil.
    Ref<Object> advancedPaymentOnly(OVObject& debitor);
    Ref<Object> namePreferringShort(OVObject& debitor);

    Ref<Array> saveObjectRules() override;
    std::shared_ptr<Exception> validateForSave(OVObject& debitor) override;
    // A solvency record withdraws the payment by invoice.
    void didChangeProperty(const String& key, OVObject& debitor) override;
};

// A company's account as a creditor of one of the own businesses; a user may act as it.
class Contacts_Creditor : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_Creditor)
public:
    // The last creditor whose user is the context's current user (letter case ignored).
    static Ref<OVObject> currentCreditorWithEditingContext(OVEditingContext& context);

    Ref<Object> name(OVObject& creditor);
    Ref<Object> namePreferringShort(OVObject& creditor);

    Ref<Array> saveObjectRules() override;
    std::shared_ptr<Exception> validateForSave(OVObject& creditor) override;
};
