#pragma once

// Placeholder templates: texts with tags that are filled from one object by key-value lookups
// (keys may be paths), each string value converted for the kind of document being made.
//
//   <KEY:key>            the object's value, never converted
//   <CKEY:key>           the value converted by the document format
//   <CKEYINTABLE:key>    the same, LaTeX in table mode
//   <ENUMERATOR:key>body</ENUMERATOR>
//                        the body once per element of the collection under the key. Inside it
//                        <ITEM:key> and <CITEM:key> take the element's values (plain, converted),
//                        <LITEM:key> and <RITEM:key> the values of pairs of elements, and
//                        <IFHASITEM:key>...</IFHASITEM>, <IFNOTHASITEM:key>...</IFNOTHASITEM>
//                        keep their body by the element's value. A body that holds another
//                        enumerator is filled as a whole template from each element.
//   <IFHASVALUE:key>body</IFHASVALUE>, <IFNOTHASVALUE:key>body</IFNOTHASVALUE>
//                        the body stays when the object's value counts as true (as false).
//
// An inserted value is final: tags inside it stay as literal text, so that user data cannot pull
// further values into a document. A filling that expands without bound (nested enumerators over
// endlessly deep data) stops after a fixed amount of work, logs that it stopped and answers the
// text as far as it got. The LaTeX switches (SRStringLatexExtension.h) are process-wide, so fillings
// run on the main thread only.

#include "Platform/Core/Values/String.h"

class MutableString;

// The document formats; any other value fills like PlainTextDocumentFormat.
enum : int {
    PlainTextDocumentFormat = 0,
    LaTeXDocumentFormat = 1,
    HTMLDocumentFormat = 2,
    XMLDocumentFormat = 3,
    // A cell of comma- or semicolon-separated values (csvCellText).
    CSVDocumentFormat = 4,
    // A vCard property value (vCardValueText).
    VCardDocumentFormat = 5,
};

// The template filled from the object. Leaves LaTeX math and table mode and line-feed suppression
// off. Lookups that raise (an unknown key of an object without a fallback) raise through.
Ref<String> stringAfterFillingPlaceHoldersFromObject(const String& self, Object* object, int documentFormat);

// The template resource of the name and type "template" (found like pathForResource with a project),
// read with its encoding guessed and filled from the object; nil (logged) when there is none.
Ref<String> filledTemplateResource(const String& name, const String& projectKey, Object* object, int documentFormat);

// Every value placeholder "<tagName:key>" replaced by the text of the object's value for the key;
// an opening marker without ">" is removed.
Ref<String> replacePlaceHolders(const String& self, const String& tagName, Object* object, int documentFormat);

// Every conditional block "<tagName:key>body</tagName>" replaced by its body when the condition
// on the object holds (with invert: does not hold), else removed; nested blocks of the name are
// decided innermost first. A block whose ">" or closing tag is missing is logged and stops the
// replacement; it and the blocks not yet decided stay as they stand.
void replaceTags(MutableString& self, const String& tagName, Object* object, bool invert);
// The receiver when it holds no such block, else a copy with the blocks decided.
Ref<String> stringAfterReplacingTags(const String& self, const String& tagName, Object* object);
