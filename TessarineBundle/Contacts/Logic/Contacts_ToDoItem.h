#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

class Date;
class OVFetchSpecification;

// A task one user (the owner) gives an employee: subject, complexity (0 to 3), completion in
// quarters (4: done) and dated entries. A new item is 0% done, readable and changeable by the
// group and readable by others; it is not saved without an employee.
class Contacts_ToDoItem : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_ToDoItem)
public:
    Ref<Object> complexityString(OVObject& item);
    Ref<Object> completionString(OVObject& item);
    // The entries, oldest first.
    Ref<Object> sortedEntries(OVObject& item);

    void awakeFromInsertionInEditingContext(OVEditingContext& context, OVObject& item) override;
    Ref<Array> saveObjectRules() override;

    // The items the context's user owns or must do (as the user's employee), created from the day
    // on and of the employee when given; completed ones only when asked.
    static Ref<OVFetchSpecification> toDoItemsOfUser(OVEditingContext& context, const Date* createdFrom, OVObject* employee, bool alsoComplete);
};
