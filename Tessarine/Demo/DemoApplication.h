#pragma once

#include "Platform/Core/Runtime/Ref.h"

class OVDatabaseEditingContext;
class String;

// The texts of the three resources a ROOT log-on imports into a database: the application model
// as object XML ("Model.xml"), the form descriptions by form identifier ("GUI.plist") and the
// translations as object XML ("Translation.xml").
struct ApplicationResourceTexts {
    Ref<String> model;
    Ref<String> forms;
    Ref<String> translations;
};

// The demo application the program ships: the application "Tessarine" with the module "Demo", its
// class "Person" (name, city, longitude and latitude) and the form "Persons" in the menu group
// "Demo" (a table and four fields on one display group, with Insert, Save, Map, Route, Location
// and Coordinates) and the
// web page "Persons" of kind 1 showing the table, name and city in one web form; and the document
// framework's module "SDM". Builds its meta
// rows in the context (a ROOT
// context on a database with the meta tables), saves them and writes the resource texts. Every row
// carries a fixed identification, so the texts are the same for every database they are made in
// and a second import finds the rows of the first.
ApplicationResourceTexts makeDemoApplicationResources(OVDatabaseEditingContext& context);
