#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

// A numbered case file kept for a customer (a debitor) or a supplier (a creditor), never both:
// the one set keeps the other from being changed. A new proceeding draws its number from the
// counter "Contacts_Proceeding"; when the counter gives none the number stays empty, is drawn again
// at the save, and without one the save is refused.
class Contacts_Proceeding : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_Proceeding)
public:
    // The name, or the empty text.
    Ref<Object> shortDescription(OVObject& proceeding);
    // The supplier's company when a supplier is set, else the customer's contact.
    Ref<Object> contact(OVObject& proceeding);
    // The translated class name, " <number>" when it has one, " - <name>" when it has one.
    Ref<Object> longDescription(OVObject& proceeding);

    void awakeFromInsertionInEditingContext(OVEditingContext& context, OVObject& proceeding) override;
    Ref<Array> changePropertyRules() override;
    std::shared_ptr<Exception> validateForSave(OVObject& proceeding) override;
};

// A dated note kept on a contact. For two days after its creation it may be changed and deleted;
// then its remark is locked and its deletion refused.
class Contacts_ProceedingEntry : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_ProceedingEntry)
public:
    // "Entry <day of creation> <the holding contact's document name>".
    Ref<Object> shortDescritpion(OVObject& entry);

    void awakeFromInsertionInEditingContext(OVEditingContext& context, OVObject& entry) override;
    bool shouldChangeProperty(const String& key, OVObject& entry) override;
    std::shared_ptr<Exception> validateForDelete(OVObject& entry) override;
};
