#pragma once

#include "Entavo/DatabaseContexts/OVModuleRows.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Ref.h"

#include <string>

class OVDatabaseEditingContext;
class TXClass;
class TXModule;

// The meta rows of the contacts module as one capability after another adds them: classes with
// their attributes and relationships (identified "Contacts." and their path), forms, viewer boxes
// and translations.
class ContactsMetaRows : public OVModuleRows {
public:
    ContactsMetaRows(OVDatabaseEditingContext& context, TXModule& module);

    // A form of the module in the menu group ("Contacts" unless named); its description is the
    // property-list text.
    void addForm(const char* name, const char* identifier, const char* description, const char* menuGroup = "Contacts");
    // A web page of the module (kind 1, granted to every user at log-on); its form is the
    // property-list text after its identifier (from "name = ...").
    void addPage(const char* name, const char* identifier, const char* description);
    // The designated viewer of the class.
    void addViewer(TXClass& shown, const char* name, const char* identification, const char* description);
    void addTranslation(const char* key, const char* english, const char* german);

    // Form and box identifiers → their descriptions, as the form resource holds them.
    const Dictionary& descriptions() const { return *descriptions_; }
    const Array& translations() const { return *translations_; }

private:
    Ref<MutableDictionary> descriptions_;
    Ref<MutableArray> translations_;
};

// The description of a plain list form: the entity's rows in a table of the columns (property-list
// text of the column dictionaries) with New, Delete and Save below.
std::string editableListForm(const char* identifier, const char* name, const char* size, const char* entityName, const char* tableRect,
    const char* columns);

// The description of a viewer's tab page "Links" (form prefix "links"), 540 wide and as high as
// given: the container of the viewer's links (its TXRelation list `links`), whose drops and
// double clicks go to the container controller `controller` (both as the viewer names them).
std::string linksContainerPage(const char* identifier, const char* height, const char* links, const char* controller);

// The designated viewer of calendar entries (form prefix "event"): the pages "Details" and "Links"
// and what a kind adds: the entity shown (whose relationships its lists follow) and, each part
// beginning with a comma, controllers, display groups, pages after the two and connections.
struct CalendarEntryViewerParts {
    std::string entityName = "Contacts_Event";
    std::string controllers;
    std::string displayGroups;
    std::string pages;
    std::string connections;
};
std::string calendarEntryViewer(const char* identifier, const char* name, const CalendarEntryViewerParts& more);

// The rows of one capability; each source file of Contacts/Model adds its own.
void addCompanyRows(ContactsMetaRows& rows);
void addPersonRows(ContactsMetaRows& rows);
void addCountryRows(ContactsMetaRows& rows);
void addTaxAndTelecommunicationRows(ContactsMetaRows& rows);
// The form of the telecommunication kinds (after the others: it came later).
void addTelecommunicationKindsForm(ContactsMetaRows& rows);
void addCompanySearchRows(ContactsMetaRows& rows);
void addEventRows(ContactsMetaRows& rows);
void addEmployeeRows(ContactsMetaRows& rows);
void addAbsenceFormRows(ContactsMetaRows& rows);
void addFileDepotRows(ContactsMetaRows& rows);
void addLocalityRows(ContactsMetaRows& rows);
// The location viewer with its lookups; after all other rows, so that stored columns stay.
void addLocationFormRows(ContactsMetaRows& rows);
// The file depot's viewers, folders and depot forms.
void addFileDepotFormRows(ContactsMetaRows& rows);
void addMailRows(ContactsMetaRows& rows);
void addCalendarRows(ContactsMetaRows& rows);
// Proceedings and their entries, with the journal; after all earlier rows.
void addProceedingRows(ContactsMetaRows& rows);
// The texts of the links pages; after all other rows, so that stored columns stay.
void addObjectLinkRows(ContactsMetaRows& rows);
// Zip regions and their positions; after all other rows, so that stored columns stay.
void addZipRegionRows(ContactsMetaRows& rows);
// The memberships' roles, person categories and remarks with the person manager; after all other
// rows, so that stored columns stay.
void addPersonManagerRows(ContactsMetaRows& rows);
// The index of the persons' last and first names, by which the persons import finds a person;
// after all other rows.
void addPersonNameIndex(ContactsMetaRows& rows);
// The file depot's web page; after all other rows.
void addFileDepotPageRows(ContactsMetaRows& rows);
// The vehicle kinds that can reach a contact, as a locality's; after all other rows.
void addContactVehicleKindRows(ContactsMetaRows& rows);
// The calendar exchange's texts and switch; after the vehicle kinds.
void addCalendarExchangeRows(ContactsMetaRows& rows);
// The persons' web pages; after all other rows.
void addPersonPageRows(ContactsMetaRows& rows);
void addCompanyPageRows(ContactsMetaRows& rows);
// The companies' identifiers; after all other rows.
void addCompanyIdentRows(ContactsMetaRows& rows);
// The lists of the memberships' roles and person categories; after all other rows.
void addRoleAndPersonCategoryForms(ContactsMetaRows& rows);
// Company contacts' names, associates, the contact classes' profit centres and businesses, the
// contacts' e-mail links and the role "NAKMember"; after all other rows.
void addPartnerLinkRows(ContactsMetaRows& rows);
// The role assignment form and the texts of the company viewer's Roles and Subsidiaries pages;
// after the partner link rows.
void addCompanyDetailRows(ContactsMetaRows& rows);
// Meetings' invitations with their forms; after all other rows.
void addMeetingRows(ContactsMetaRows& rows);
// The calendar's web pages; after all other rows.
void addCalendarPageRows(ContactsMetaRows& rows);
// The contact classes form; after all other rows.
void addContactClassRows(ContactsMetaRows& rows);
