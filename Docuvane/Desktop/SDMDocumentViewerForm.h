#pragma once

// The designated viewer of a document (SDM_Document), a box of the module "SDM": the document text
// in its scroll view under the form's SDMDocumentController, which shows the document the viewer's
// window is given (its anchor display group), with Save (the window's, which writes the edited
// sections back first) and Revert (the controller's, which drops them) below.
inline constexpr const char* SDMDocumentViewerIdentification = "sdmDocumentViewer";

inline constexpr const char* SDMDocumentViewerDescription = R"({
    identifier = SDM-DOCUMENT-VIEWER; name = DocumentViewer; title = Document; size = "700,560";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    anchorDisplayGroup = { identifier = 1; entityName = SDM_Document; };
    controllers = ({ identifier = 30; className = SDMDocumentController; });
    elements = (
        { identifier = 10; kind = Image; instanceOf = SDMDocumentScrollView; rect = "0,0,680,490"; hExpand = 1; vExpand = 1; },
        { identifier = 11; kind = Button; rect = "0,0,90,24"; title = Save; },
        { identifier = 12; kind = Button; rect = "0,0,90,24"; title = Revert; },
        { identifier = 8; kind = Box; boxType = 1; elements = (11, 12); },
        { identifier = 9; kind = Box; boxType = 2; elements = (10, 8); }
    );
    connections = (
        { kind = Outlet; owner = 30; target = 1; aspect = documentDisplayGroup; },
        { kind = Outlet; owner = 30; target = 10; aspect = documentView; },
        { kind = Action; owner = 11; target = -2; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 12; target = 30; aspect = action; outlet = "revert:"; }
    );
})";
