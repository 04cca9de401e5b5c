#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class Object;
class String;

// The list HTML of website menus, and the base and main URL of a generated website
// (process-wide, web thread only).
class WebbaraMenu {
public:
    WebbaraMenu() = delete;

    static void setBaseURL(const String* url);
    static Ref<String> baseURL();
    static void setMainURL(const String* url);
    static Ref<String> mainURL();
    // The main URL becomes the base URL, "/" and the sub folder, or the base URL alone for nil.
    static void setSubDir(const String* subDir);

    // The lines of a menu object of the website model (keys "title", "href", "page", "external",
    // "submenus" with "invisible" and "sortIndex"): "<li><a href=…>title</a>", its visible submenus
    // in an "<ul>" in sort order, "</li>". A menu without title gives its submenus' lines only.
    static Ref<Array> linesForMenu(Object* menu);
};
