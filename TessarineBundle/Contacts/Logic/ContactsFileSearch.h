#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class Object;
class OVObject;
class OVQualifier;
class String;

// The files (or other objects) linked from the source: "txobjectId" among the destinations of
// the source's links (TXRelation) as the database holds them; never true for a source without
// links.
Ref<OVQualifier> contactsLinkedFromQualifier(OVObject& source);

// The file search: files whose name with its extension ("filename", which the database does not
// store) holds the text anywhere, letter case ignored, narrowed by owner, category and whether the
// file lies in a folder. The database is asked by "name" and "extension" for every file that may
// match; `matching` then checks the files it answered by their whole "filename". The text is a
// pattern only through "*".
struct ContactsFileSearch {
    const String* text = nullptr;
    // Primary keys of the owning user and of the category; nil: any.
    Object* ownerKey = nullptr;
    Object* categoryKey = nullptr;
    bool onlyInFolders = false;
    // Only the files linked from this object (a company); nil: any.
    OVObject* linkedFrom = nullptr;

    // nil when nothing narrows the search.
    Ref<OVQualifier> qualifier() const;
    // The files of the list whose "filename" holds the text (all of them without a text).
    Ref<Array> matching(const Array& files) const;
};
