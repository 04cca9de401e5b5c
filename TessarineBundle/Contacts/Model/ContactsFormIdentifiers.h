#pragma once

// The fixed identifiers of the contacts module's forms and boxes, by which the form resource, the
// menu and the form controllers find them. Later capabilities add theirs here.
struct ContactsFormIdentifiers {
    static constexpr const char* companies = "CONTACTS-COMPANIES";
    static constexpr const char* companySearch = "CONTACTS-COMPANY-SEARCH";
    static constexpr const char* companyExports = "CONTACTS-COMPANY-EXPORTS";
    static constexpr const char* debitors = "CONTACTS-DEBITORS";
    static constexpr const char* creditors = "CONTACTS-CREDITORS";
    static constexpr const char* countries = "CONTACTS-COUNTRIES";
    static constexpr const char* taxKinds = "CONTACTS-TAX-KINDS";
    static constexpr const char* telecommunicationKinds = "CONTACTS-TELECOMMUNICATION-KINDS";
    static constexpr const char* generalHolidays = "CONTACTS-GENERAL-HOLIDAYS";
    static constexpr const char* employees = "CONTACTS-EMPLOYEES";
    static constexpr const char* vacations = "CONTACTS-VACATIONS";
    static constexpr const char* illnesses = "CONTACTS-ILLNESSES";
    static constexpr const char* vacationsAndIllnesses = "CONTACTS-VACATIONS-ILLNESSES";
    static constexpr const char* files = "CONTACTS-FILES";
    static constexpr const char* fileCategories = "CONTACTS-FILE-CATEGORIES";
    static constexpr const char* fileFolders = "CONTACTS-FILE-FOLDERS";
    static constexpr const char* fileDepot = "CONTACTS-FILE-DEPOT";
    // The file depot's web page.
    static constexpr const char* fileDepotPage = "9AF3EE8A-95FC-4246-A2D4-CC6A9BF5E3D7-400-000002F274691026";
    static constexpr const char* fileCheckOuts = "CONTACTS-FILE-CHECK-OUTS";
    static constexpr const char* fileAccessCheck = "CONTACTS-FILE-ACCESS-CHECK";
    static constexpr const char* fileViewer = "contactsFileViewer";
    static constexpr const char* folderViewer = "contactsFolderViewer";
    static constexpr const char* emails = "CONTACTS-EMAILS";
    static constexpr const char* emailCampaigns = "CONTACTS-EMAIL-CAMPAIGNS";
    static constexpr const char* mailSettings = "CONTACTS-MAIL-SETTINGS";
    static constexpr const char* employeeViewer = "employeeViewer";
    static constexpr const char* companyViewer = "companyViewer";
    static constexpr const char* persons = "CONTACTS-PERSONS";
    static constexpr const char* personViewer = "contactsPersonViewer";
    static constexpr const char* localities = "CONTACTS-LOCALITIES";
    static constexpr const char* localityLookup = "CONTACTS-LOCALITY-LOOKUP";
    static constexpr const char* localityViewer = "contactsLocalityViewer";
    static constexpr const char* locationViewer = "contactsLocationViewer";
    static constexpr const char* calendar = "CONTACTS-CALENDAR";
    static constexpr const char* appointments = "CONTACTS-APPOINTMENTS";
    static constexpr const char* eventViewer = "contactsEventViewer";
    static constexpr const char* birthdays = "CONTACTS-BIRTHDAYS";
    static constexpr const char* toDoItems = "CONTACTS-TODO-ITEMS";
    static constexpr const char* toDoItemViewer = "contactsToDoItemViewer";
    static constexpr const char* proceedings = "CONTACTS-PROCEEDINGS";
    static constexpr const char* proceedingEntries = "CONTACTS-PROCEEDING-ENTRIES";
    static constexpr const char* proceedingViewer = "contactsProceedingViewer";
    static constexpr const char* proceedingEntryViewer = "contactsProceedingEntryViewer";
    static constexpr const char* zipRegions = "CONTACTS-ZIP-REGIONS";
    static constexpr const char* personManager = "CONTACTS-PERSON-MANAGER";
    static constexpr const char* contactRoles = "CONTACTS-CONTACT-ROLES";
    static constexpr const char* personCategories = "CONTACTS-PERSON-CATEGORIES";
    static constexpr const char* invitations = "CONTACTS-INVITATIONS";
    static constexpr const char* invitationViewer = "contactsInvitationViewer";
    static constexpr const char* meetingViewer = "contactsMeetingViewer";
    // The persons' web pages: the list with its search and the page of one person.
    static constexpr const char* personsPage = "9AF3EE8A-95FC-4246-A2D4-CC6A9BF5E3D7-400-000002F27469102A";
    static constexpr const char* personPage = "9AF3EE8A-95FC-4246-A2D4-CC6A9BF5E3D7-400-000002F27469102B";
    // The companies' web pages: the list with its search and the page of one company.
    static constexpr const char* companiesPage = "607C29AB-3A7B-4982-8CF0-83473BDF2E0F-3823-00001BDE84B54E4F";
    static constexpr const char* companyPage = "45D70F98-0841-4ED5-8107-6E56D101383F-16102-00002073BBE8F9ED";
    // The calendar's web pages: an employee's entries of a period and the page of one entry.
    static constexpr const char* calendarPage = "0A1E9E5C-463E-447E-9538-8D4EF8E358FC-4881-0000227650FC2483";
    static constexpr const char* appointmentPage = "B4982C83-D3E6-4D9C-97BB-7CCC12FDCEA5-6550-0000119D76652E81";
    // The people of companies holding roles, and the roles given to them.
    static constexpr const char* roleAssignment = "CONTACTS-ROLE-ASSIGNMENT";
    static constexpr const char* branchOfficeViewer = "contactsBranchOfficeViewer";
    static constexpr const char* contactClasses = "CONTACTS-CONTACT-CLASSES";
    // The forms of the roles a company's accounts take, kept by the modules of those roles.
    static constexpr const char* bulkItemCustomers = "LOGISTICS-BULK-ITEM-CUSTOMERS";
    static constexpr const char* bulkItemProviders = "LOGISTICS-BULK-ITEM-PROVIDERS";
    static constexpr const char* bulkItemSuppliers = "LOGISTICS-BULK-ITEM-SUPPLIERS";
    static constexpr const char* timberCustomers = "TIMBER-CUSTOMERS";
    static constexpr const char* timberSuppliers = "TIMBER-SUPPLIERS";
    static constexpr const char* fuelWoodCustomers = "FUEL-WOOD-CUSTOMERS";
    static constexpr const char* storeSuppliers = "CRM-STORE-SUPPLIERS";
};
