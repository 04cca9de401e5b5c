#pragma once

// What the parts of the stored-file operations share (SRBlobManagerQuarivoExtension.h).

#include "Platform/Core/Runtime/Ref.h"

class Number;
class OVEditingContext;
class OVObject;
class SRBlobServiceClient;
class String;

// The file identifier at the blob service: the object's "txobjectId".
Ref<Number> storedFileIdentifier(OVObject& file);
// A text value of the object; nil for none.
Ref<String> storedFileText(OVObject& file, const char* key);
// The user the operating system runs this process for.
Ref<String> operatingSystemUserName();
// The Quarivo message of the code, formatted with one text.
Ref<String> quarivoMessageWith(int code, const String* argument);
// Whether the model of the context has the entity; without it the step beeps and logs once per
// entity and process (the stored files' entities come with the contacts module).
bool storedFileEntityIsPresent(OVEditingContext& context, const String& entityName);
// The manager that serves cached copies: the local one, else the given one (its service runs on
// this machine).
SRBlobServiceClient& cachedCopiesManager(SRBlobServiceClient& manager);
// Starts (or renews the reference of) the watch of a checked-out copy.
void watchCheckedOutCopy(SRBlobServiceClient& manager, const Number& fileId, const String& path, const String& username);
