#pragma once

// The stored code of meta classes and properties turned into source text. Property references in
// stored code are markers "<propkey>ID representation</propkey>", so that renaming a property does
// not break the code; module segments "/* *** (module_start:M) *** */ ... /* *** (module_end:M)
// *** */" hold code for one module only; message macros SRMessage(X), SRLogCode(X) and
// SRLogMessage(X) become calls of the error manager.

#include "Platform/Core/Support/FunctionRef.h"
#include "Platform/Core/Values/String.h"

// The text with each module segment replaced by its contents when code is generated for its
// module (TXApplication::generateCodeForModuleName), else removed. An incomplete segment and all
// text after it stay as they stand.
Ref<String> stringAfterExcludingSegmentsForHigherModules(const String& text);

// "[self " → "[object ", ":self]" → ":object]", ":self " → ":object ", "= self" → "= object": the
// custom-logic methods receive the object as the argument named object.
Ref<String> stringAfterReplacingSelfWithObject(const String& text);

// Replaces the message macros in place, with the module's name and the project (bundle) name;
// a macro without ")" ends its pass.
void replaceMessageMacrosForModule(MutableString& text, const String& moduleName, const String& bundleName);

// Replaces every occurrence except those that are translation keys: preceded by
// "translationForKey:@" (with at least one more character before it), or, for a target beginning
// with "#", directly preceded by a double quote (with at least one more character before it).
void replaceAllNonTranslationOccurancesOfString(MutableString& text, const String& target, const String& replacement);

// Walks the stored code: the text between markers and each marker's ID representation, in order;
// an opening marker without closing one is dropped, the text after it kept.
void forEachCodeXMLPiece(const String& stored, FunctionRef<void(const String& text)> onText,
    FunctionRef<void(const String& idRepresentation)> onMarker);

// The stored code with each marker replaced by the key path in names that the resolver gives for
// its ID representation; an opening marker without closing one is dropped, the rest kept.
Ref<String> codeTextWithCodeXMLRepresentation(const String& stored,
    FunctionRef<Ref<String>(const String& idRepresentation)> nameForIDRepresentation);
