#pragma once

// Simple windows built straight from form descriptions, without markup: the form of an identifier
// in the resource "Forms" of type "orvanta" (found among the registered resource bundles, its
// "formDic" maps identifiers to descriptions) becomes a window of plain controls for its "Value",
// "Button", "PopUp" and "Combo" elements, labelled and connected to an owner object. The form
// engine's markup loader is the full counterpart; these windows get no associations.

#include "Platform/Core/Runtime/Ref.h"

class Object;
class String;

// Builds the window of the form and connects it to the owner: action connections make the owner
// the target of the control under "owner" with the operation "outlet" as its action; any other
// connection hands the control under "target" to the owner's key setter for "aspect", and the
// window goes to the owner's setter for "mainWin". Names the owner registers no key setter for,
// actions no class registers, and elements that yield no control are logged and skipped; a form
// that cannot be found or read is logged and builds nothing.
void loadFormWithIdentifier(const String& identifier, Object& owner);

// The control class of an element kind: "NSButton" for "Button", "NSTextField" for "Value",
// "NSComboBox" for "Combo", "NSPopUpButton" for "PopUp"; nil for any other kind.
Ref<String> classNameForKind(const String& kind);
