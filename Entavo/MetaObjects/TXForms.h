#pragma once

#include "Entavo/MetaObjects/TXBase.h"
#include "Platform/Core/Notifications/NotificationName.h"

// Forms, web pages and boxes: the user interface stored as rows.

// A form or page: on insertion it gets a handle of its own ("identifier", the platform's unique
// string as it is), which it answers as "presIdentifier".
class TXPresentation : public TXBase {
    OBJECT_CLASS(TXPresentation)
public:
    void awakeFromInsertionInEditingContext(OVEditingContext& context) override;
    Ref<Object> ownValueForKey(const String& key) override;
};

class TXForm : public TXPresentation {
    OBJECT_CLASS(TXForm)
public:
    // Nothing: form rows skip the base behaviour on fetch.
    void awakeFromFetchInEditingContext(OVEditingContext& context) override {}
    // A new name fills an empty menu name; a new menu group gives the default menu group's name.
    void didChangeMetaProperty(const String& key) override;
    // The default menu group is "Miscellaneous" unless set; an empty menu group takes the row of
    // the default's name.
    std::shared_ptr<Exception> validateMetaForSave() override;
};

class TXPage : public TXPresentation {
    OBJECT_CLASS(TXPage)
};

class TXBox : public TXBase {
    OBJECT_CLASS(TXBox)
public:
    // "moduledName" is "<name> (<module name>)", "identifier" the identification.
    Ref<Object> ownValueForKey(const String& key) override;
    // A box moved to another class posts OVBoxForEntityChangedNotificationName with the class's
    // entity name under "entityName", for observers of box changes.
    void didChangeMetaProperty(const String& key) override;
};

// The access links of users and groups to forms and pages: new links give read and write access.
class TXAccessLink : public OVObject, public TXMetaRow {
    OBJECT_CLASS(TXAccessLink)
public:
    void awakeFromInsertionInEditingContext(OVEditingContext& context) override;
    // "No Access", "Read only", "Read Write" or "Delete" for the levels 0, 1, 2 and above.
    static Ref<String> accessLevelString(int level);
};

class TXForm_users : public TXAccessLink {
    OBJECT_CLASS(TXForm_users)
public:
    // "windowTitle": the translated menu group (else the form's module name), a blank and the
    // translated menu name (else the form's name).
    Ref<Object> ownValueForKey(const String& key) override;
    // A new form fills an empty menu name with the form's name; a new level stamps "lastModified".
    void didChangeMetaProperty(const String& key) override;
};

class TXGroup_forms : public TXForm_users {
    OBJECT_CLASS(TXGroup_forms)
public:
    // As for a user's link; a new form also fills an empty menu group with the menu group named
    // like the form's default menu group.
    void didChangeMetaProperty(const String& key) override;
};

class TXPage_users : public TXAccessLink {
    OBJECT_CLASS(TXPage_users)
public:
    // A link read without level has level 2; page links skip the base behaviour on fetch.
    void awakeFromFetchInEditingContext(OVEditingContext& context) override;
};

class TXGroup_pages : public TXPage_users {
    OBJECT_CLASS(TXGroup_pages)
};

class TXAccessRule : public OVObject {
    OBJECT_CLASS(TXAccessRule)
public:
    // The user's name when a user is set, else the group's name.
    Ref<String> groupOrUserString();
    Ref<String> accessLevelString();
};

DECLARE_NOTIFICATION_NAME(OVBoxForEntityChangedNotificationName);
