#pragma once

// The designated viewer of a book (SDM_Book), a box of the module "SDM": the book's outline of
// chapters, their documents and the documents' sections under the form's SDMBookController, with
// buttons that add a chapter or a new document, rename the book, remove the selected row, show the
// abstract, save (the window's) and revert (the controller's).
inline constexpr const char* SDMBookViewerIdentification = "sdmBookViewer";

inline constexpr const char* SDMBookViewerDescription = R"({
    identifier = SDM-BOOK-VIEWER; name = BookViewer; title = Book; size = "560,300";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    anchorDisplayGroup = { identifier = 1; entityName = SDM_Book; };
    controllers = ({ identifier = 30; className = SDMBookController; });
    elements = (
        { identifier = 10; kind = Image; instanceOf = SDMBookOutlineScrollView; rect = "0,0,540,220"; hExpand = 1; vExpand = 1; },
        { identifier = 11; kind = Button; rect = "0,0,100,24"; title = "Add Chapter"; },
        { identifier = 12; kind = Button; rect = "0,0,110,24"; title = "New Document"; },
        { identifier = 13; kind = Button; rect = "0,0,80,24"; title = Remove; },
        { identifier = 14; kind = Button; rect = "0,0,80,24"; title = Rename; },
        { identifier = 15; kind = Button; rect = "0,0,80,24"; title = Abstract; },
        { identifier = 16; kind = Button; rect = "0,0,70,24"; title = Save; },
        { identifier = 17; kind = Button; rect = "0,0,70,24"; title = Revert; },
        { identifier = 8; kind = Box; boxType = 1; elements = (11, 12, 13, 14, 15, 16, 17); },
        { identifier = 9; kind = Box; boxType = 2; elements = (10, 8); }
    );
    connections = (
        { kind = Outlet; owner = 30; target = 1; aspect = bookDisplayGroup; },
        { kind = Outlet; owner = 30; target = 10; aspect = outlineView; },
        { kind = Action; owner = 11; target = 30; aspect = action; outlet = addChapter; },
        { kind = Action; owner = 12; target = 30; aspect = action; outlet = createSection; },
        { kind = Action; owner = 13; target = 30; aspect = action; outlet = remove; },
        { kind = Action; owner = 14; target = 30; aspect = action; outlet = "rename:"; },
        { kind = Action; owner = 15; target = 30; aspect = action; outlet = "showAbstract:"; },
        { kind = Action; owner = 16; target = -2; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 17; target = 30; aspect = action; outlet = "revert:"; }
    );
})";
