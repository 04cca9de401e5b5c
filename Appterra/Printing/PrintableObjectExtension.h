#pragma once

#include "Platform/Core/Values/String.h"

class Dictionary;

// Printing for every object (the category PrintableObjectExtension of Object, whose operations
// are also registered by name: stored actions and forms print by "printWithSuffix:").
//
// The template is found by the object's meta class for enterprise objects (exactly OVObject, or
// its stand-in OVObjectProxy in a form context):
// "<module>_<class>", else "<class>", then "_<identifier>", "_<kind>" and "_<suffix>" for each of
// them that is not empty; a meta class without a template of its own prints with that of its
// nearest ancestor that has one. Other objects look only for their class name so extended.
//
// Three hooks let an object shape its print; each answers nil unless the object's class registers
// its own method of that selector (`c.method("printResourceKind", ...)` in its DEFINE_CLASS):
// "printResourceIdentifier" and "printResourceKind" (a language or variant such as "German") go
// into the template name, "printResourceKindWrapperDic" (file name to FileWrapper) adds files to
// the work directory.
//
// Every form answers the path of the PDF, or nil when the print failed (the error manager's
// buffered text is logged) or was abandoned. The module name takes no part in the lookup.
Ref<String> printWithSuffix(Object& self, const String* suffix);
// printWithSuffix:toc: — typeset by "generatePDFWithTOC" when toc is on.
Ref<String> printWithSuffix(Object& self, const String* suffix, bool toc);
// printWithSuffix:moduleName:filename: — the output base is the file name ("output" when nil).
Ref<String> printWithSuffix(Object& self, const String* suffix, const String* moduleName, const String* filename);
Ref<String> printWithSuffix(Object& self, const String* suffix, const String* moduleName, const String* filename, bool toc);
// printWithSuffix:moduleName:filename:toc:resourceDic: — the resource dictionary (file name to
// data or text) is written into the work directory.
Ref<String> printWithSuffix(Object& self, const String* suffix, const String* moduleName, const String* filename, bool toc,
    const Dictionary* resourceDic);

// exportWithSuffix:extension: — the resource "<class>_<identifier>_<kind>[_<suffix>]" of the
// extension filled from the object for LaTeX (PrintManager::exportObject); the kind is "German"
// when the object gives none. Objects that export give a print resource identifier.
Ref<String> exportWithSuffix(Object& self, const String* suffix, const String& extension);

// The template name that printWithSuffix prints with.
Ref<String> printTemplateName(Object& self, const String* suffix);
// Whether printWithSuffix finds a template for the object (quietly: a menu asks this often).
bool hasPrintTemplateForObject(Object& self, const String* suffix);

// The object's answers to the hooks.
Ref<String> printResourceIdentifier(Object& self);
Ref<String> printResourceKind(Object& self);
Ref<Dictionary> printResourceKindWrapperDic(Object& self);
