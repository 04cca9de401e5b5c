/*
 * Lets the table's drop handler decide on dropped categories; the proposed row and operation play
 * no part.
 */
#include "Docuvane/Desktop/SDMCategoryTableView.h"

#include "Docuvane/Desktop/SDMDocumentController.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Pasteboard/DragOperation.h"

DEFINE_CLASS(SDMCategoryTableView, GSTableView, );

unsigned SDMCategoryTableView::tableViewValidateDropProposedRowProposedDropOperation(TableView*, DraggingInfo* info, long, int)
{
    auto* controller = as<SDMDocumentController>(dropHandler());
    // A drag that yields no categories is refused, as is one met without an SDMDocumentController
    // as handler.
    return controller && info && !controller->droppedCategories(*info).empty() ? DragOperationLink : DragOperationNone;
}

bool SDMCategoryTableView::tableViewAcceptDropRowDropOperation(TableView*, DraggingInfo* info, long, int)
{
    auto* controller = as<SDMDocumentController>(dropHandler());
    return controller && info && controller->acceptCategoryDrop(*info);
}
