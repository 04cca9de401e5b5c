#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class String;

// What a print asks of the desktop: the choice among several variants of a template's document
// class, and showing the finished PDF. The window layer installs its adopter with
// PrintManager::setInteraction. Every answer has a default, the answer of a process without
// windows: the last candidate, and the PDF is not opened.
//
// A print asks the adopter only in a desktop application on its main thread; a tool, a server or
// another thread always gets the defaults, whatever is installed.
//
// A class adopts the protocol by deriving from it next to Object and registering it with
// `c.adopts<PrintManagerInteraction>()` in its DEFINE_CLASS.
class PrintManagerInteraction {
public:
    virtual ~PrintManagerInteraction() = default;

    // The variant (a document class name without extension) to typeset with, one of the
    // candidates in the order they were found; nil abandons the print without a message.
    virtual Ref<String> chooseDocumentClass(Array* candidates);
    // Shows the PDF at the path, which exists and is not empty. An exception raised here is shown
    // to the user by the error manager; the print still answers the path.
    virtual void openPrintedDocument(String* path) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("chooseDocumentClass:", &PrintManagerInteraction::chooseDocumentClass);
        c.method("openPrintedDocument:", &PrintManagerInteraction::openPrintedDocument);
    }
};

// The interaction a print asks now: the installed one in a desktop application on its main
// thread, else the defaults.
PrintManagerInteraction& currentPrintInteraction();
