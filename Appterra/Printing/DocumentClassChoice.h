#pragma once

#include "Platform/Core/Values/String.h"

class MutableArray;
class MutableString;

// Variants of a new template's document class: class files "<class>-<variant>.cls" anywhere
// below the application's resources directory (the folder of the resource
// "MainMenu-OSX.gsmarkup"). The class is the one the text declares first ("...]{<class>}" within
// its first 100 characters).
//
// Without a variant nothing changes. With one, or in a process that cannot ask (a tool, another
// thread), the last one found is taken; with several in a desktop application the installed
// interaction chooses. The chosen name replaces the class in its declaration and its class file
// joins the resource list. Answers NO when the choice was abandoned.
bool applyDocumentClassChoice(MutableString& text, MutableArray& resourceList);
