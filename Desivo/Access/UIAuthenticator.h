#pragma once

#include "Platform/Core/Runtime/Class.h"

class Array;
class MutableDictionary;
class String;

// Which boxes of the application model the logged-on user may see, and the module of each box.
// One shared instance, filled at log-on; main thread only.
class UIAuthenticator : public Object {
    OBJECT_CLASS(UIAuthenticator)
public:
    UIAuthenticator();
    ~UIAuthenticator() override;

    static UIAuthenticator& sharedAuthenticator();

    // Keeps the "box.identifier" values of the user's box entries; nil gives access to every box.
    void setUserBoxEntries(const Array* entries);
    bool currentUserHasAccessToBox(const Object* boxIdentifier) const;
    void setModulePrefixForBoxWithIdentifier(String* prefix, Object* boxIdentifier);
    String* modulePrefixForBoxIdentifier(const Object* boxIdentifier) const;

private:
    Ref<Array> array_;
    Ref<MutableDictionary> boxToModulePrefixDic_;
};
