#pragma once

#include <initializer_list>
#include <string>
#include <utility>

// The bodies of the module's page descriptions of a list searched by a text and of one object
// (after their identifier). The list: a search field (outlet "seekField") with Search (action
// "fetch"), the table with the columns, Edit and New ("edit", "new"); the object page: the fields
// (records "label; key" joined) with Save and Delete ("save", "delete"). Both connect their
// display group of the entity to the outlet.
std::string contactsSearchListPageBody(const char* title, const char* entityName, const char* outlet, const char* columns);
std::string contactsObjectPageBody(const char* title, const char* entityName, const char* outlet,
    std::initializer_list<std::pair<const char*, const char*>> labelledKeys);
