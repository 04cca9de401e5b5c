/*
 * Puts two tab pages, remarks and telecommunications, into the form text of a contact viewer, so
 * that viewers can share them. The pages are templates in which @P@ stands for the prefix of the
 * surrounding viewer and @VIEWER@ for the start of the page's own identifiers. A copy of each is
 * filled in first and then takes the place of @REMARKS@ or @TELECOMS@ in a copy of the viewer. The
 * work is done purely on text, without parsing it, and no state is kept between calls.
 */
#include "TessarineBundle/Contacts/Model/ContactsRemarksPage.h"

#include <utility>

namespace {

// The page has no display groups of its own and needs these from the viewer: 1 the contact, 50 its
// entries, 51 the colleagues, 52 the links of the selected entry. A bare number means an element
// or controller of the page, a number behind @P@_ one of the viewer. Groups 50 and 52 are each
// handed to controller 30 under two outlet names. New inserts straight into group 50, while Delete
// passes through the controller as deleteEntry:. The closing comma belongs to the page, so the
// viewer writes none after its placeholder.
constexpr const char* remarksPage = R"({ label = Remarks; uiform = { identifier = @VIEWER@-Remarks; formPrefix = remarks;
                controllers = ({ identifier = 30; className = ContactRemarksController; });
                elements = (
                    { identifier = 1; kind = TableView; rect = "0,0,330,110"; allowsEmptySelection = 1;
                        columns = ({ key = remark; label = Remark; width = 230; }, { key = owner.username; label = User; width = 80; }); },
                    { identifier = 2; kind = TableView; rect = "0,0,220,110"; allowsEmptySelection = 1;
                        columns = ({ key = name; label = Colleague; width = 200; }); },
                    { identifier = 3; kind = Box; boxType = 1; elements = (1, 2); },
                    { identifier = 4; kind = Value; rect = "0,0,540,22"; label = "Remark:"; },
                    { identifier = 5; kind = ContainerView; rect = "0,0,540,60"; instanceOf = FormContainerView; allowsEmptySelection = 1;
                        columns = ({ key = backTo_TXObject_destinations.stringRepresentation; }); },
                    { identifier = 6; kind = Button; rect = "0,0,70,24"; title = New; },
                    { identifier = 7; kind = Button; rect = "0,0,70,24"; title = Delete; },
                    { identifier = 8; kind = Button; rect = "0,0,70,24"; title = Alert; },
                    { identifier = 9; kind = Switch; rect = "0,0,80,22"; items = ("My only"); editable = 1; },
                    { identifier = 11; kind = Box; boxType = 1; elements = (6, 7, 8, 9); },
                    { identifier = 12; kind = PopUp; rect = "0,0,130,24"; items = ("E-Mail", Resubmission); },
                    { identifier = 13; kind = Switch; rect = "0,0,110,22"; items = (Attachments); editable = 1; },
                    { identifier = 14; kind = Button; rect = "0,0,80,24"; title = Forward; },
                    { identifier = 15; kind = Box; boxType = 1; elements = (12, 13, 14); },
                    { identifier = 16; kind = Box; boxType = 2; elements = (3, 4, 5, 11, 15); }
                );
                connections = (
                    { kind = TableView; owner = 1; target = @P@_50; aspect = displayGroup; },
                    { kind = TableView; owner = 2; target = @P@_51; aspect = displayGroup; },
                    { kind = Value; owner = 4; target = @P@_50; aspect = value; outlet = remark; },
                    { kind = ContainerView; owner = 5; target = @P@_52; aspect = displayGroup; },
                    { kind = Action; owner = 5; target = 30; aspect = action; outlet = "objectDoubleClicked:"; },
                    { kind = DragHandler; owner = 5; target = 30; aspect = handler; },
                    { kind = Action; owner = 6; target = @P@_50; aspect = action; outlet = insert; },
                    { kind = Action; owner = 7; target = 30; aspect = action; outlet = "deleteEntry:"; },
                    { kind = Action; owner = 8; target = 30; aspect = action; outlet = "alert:"; },
                    { kind = Action; owner = 9; target = 30; aspect = action; outlet = "myOnlySwitchClicked:"; },
                    { kind = Action; owner = 14; target = 30; aspect = action; outlet = "forward:"; },
                    { kind = Outlet; owner = 30; target = @P@_1; aspect = contactDisplayGroup; },
                    { kind = Outlet; owner = 30; target = @P@_50; aspect = entryDisplayGroup; },
                    { kind = Outlet; owner = 30; target = @P@_51; aspect = employeeDisplayGroup; },
                    { kind = Outlet; owner = 30; target = @P@_52; aspect = sourcesDisplayGroup; },
                    { kind = Outlet; owner = 30; target = @P@_52; aspect = relationDisplayGroup; },
                    { kind = Outlet; owner = 30; target = @P@_50; aspect = ownerDisplayGroup; },
                    { kind = Outlet; owner = 30; target = 5; aspect = view; },
                    { kind = Outlet; owner = 30; target = 12; aspect = submitKindPopUp; },
                    { kind = Outlet; owner = 30; target = 13; aspect = includeAttachmentsSwitch; },
                    { kind = Outlet; owner = 30; target = 9; aspect = myOnlySwitch; }
                ); }; },)";

// Needs display group 53 of the viewer and brings its own group 9 for the kinds. The table's
// action and the Dial button both send dial: to controller 30, which holds the panel 32 as
// phonePanel. The panel is a form with the prefix phone, so its numbers 1 to 3 do not clash with
// those of the page: its button reaches back to telecoms_31, and controller 31 gets the number
// field as phone_1. Changing either formPrefix means changing these references.
constexpr const char* telecomsPage = R"({ label = Telecommunications; uiform = { identifier = @VIEWER@-Telecoms; formPrefix = telecoms;
                controllers = ({ identifier = 30; className = ContactTelecomsController; }, { identifier = 31; className = ContactTelecomsDialController; });
                subForms = ({ identifier = 32; title = Dial; form = { identifier = @VIEWER@-Phone; formPrefix = phone;
                    elements = (
                        { identifier = 1; kind = Value; rect = "0,0,260,22"; label = "Number:"; },
                        { identifier = 2; kind = Button; rect = "0,0,80,24"; title = Dial; },
                        { identifier = 3; kind = Box; boxType = 2; elements = (1, 2); }
                    );
                    connections = (
                        { kind = Value; owner = 1; target = @P@_53; aspect = value; outlet = address; },
                        { kind = Action; owner = 2; target = telecoms_31; aspect = action; outlet = "dial:"; }
                    ); }; });
                displayGroups = ({ identifier = 9; entityName = Contacts_TelecommunicationKind; fetchOnLoad = 1; autoSelect = 0; });
                elements = (
                    { identifier = 1; kind = TableView; rect = "0,0,560,200"; allowsEmptySelection = 1;
                        columns = ({ key = kind.name; label = Kind; width = 120; }, { key = address; label = Address; width = 250; editable = 1; },
                        { key = remark; label = Remark; width = 170; editable = 1; }); },
                    { identifier = 4; kind = PopUp; rect = "0,0,150,24"; label = "Kind:"; },
                    { identifier = 5; kind = Button; rect = "0,0,80,24"; title = New; },
                    { identifier = 6; kind = Button; rect = "0,0,80,24"; title = Delete; },
                    { identifier = 2; kind = Button; rect = "0,0,80,24"; title = Dial; },
                    { identifier = 7; kind = Box; boxType = 1; elements = (4, 5, 6, 2); },
                    { identifier = 3; kind = Box; boxType = 2; elements = (1, 7); }
                );
                connections = (
                    { kind = TableView; owner = 1; target = @P@_53; aspect = displayGroup; },
                    { kind = PopUp; owner = 4; target = 9; aspect = titles; outlet = name; },
                    { kind = PopUp; owner = 4; target = @P@_53; aspect = selectedObject; outlet = kind; },
                    { kind = Action; owner = 5; target = @P@_53; aspect = action; outlet = insert; },
                    { kind = Action; owner = 6; target = @P@_53; aspect = action; outlet = delete; },
                    { kind = Action; owner = 1; target = 30; aspect = action; outlet = "dial:"; },
                    { kind = Action; owner = 2; target = 30; aspect = action; outlet = "dial:"; },
                    { kind = Outlet; owner = 30; target = @P@_53; aspect = telecomDisplayGroup; },
                    { kind = Outlet; owner = 30; target = 32; aspect = phonePanel; },
                    { kind = Outlet; owner = 31; target = @P@_53; aspect = telecomDisplayGroup; },
                    { kind = Outlet; owner = 31; target = phone_1; aspect = addressField; }
                ); }; },)";

// Replaces each occurrence in place, from left to right; a text without one stays as it is. The
// searched text must not be empty, since an empty one is found at every position and the loop
// would never end.
void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. In "@P@_50" with "person", the match at 0 turns three characters
    // into six, and the search resumes at 6, on "_50". The length of the new text counts here, not
    // that of the old one, because the position refers to the changed string.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

// The prefix must be the viewer's formPrefix, and the identifier leads the names of the inserted
// forms, which end in -Remarks, -Telecoms and -Phone; two viewers therefore need different
// identifiers to keep these apart. None of the three pointers may be null, as strings are made
// from them. The result belongs to the caller, who has to keep it for as long as a pointer into it
// is used.
std::string contactsViewerWithContactPages(const char* viewer, const char* prefix, const char* identifier)
{
    std::string description = viewer;
    // The pages may come in either order, as neither contains the other's placeholder. The first
    // std::pair gives the second brace list its type.
    for (auto [placeholder, text] : {std::pair {"@REMARKS@", remarksPage}, {"@TELECOMS@", telecomsPage}}) {
        // A fresh copy for each call, so the template keeps its placeholders for the next viewer.
        std::string page = text;
        // With the prefix "person", @P@_53 becomes person_53. The page is filled before it is
        // inserted, which confines these replacements to the page and leaves the viewer's own text
        // alone.
        replaceAll(page, "@P@", prefix);
        replaceAll(page, "@VIEWER@", identifier);
        // A viewer without the placeholder goes without that page, and no error is raised. One
        // that has it twice would get the page twice, with the same identifiers.
        replaceAll(description, placeholder, page);
    }
    return description;
}
