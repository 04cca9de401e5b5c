#pragma once

#include "Facetta/Tables/GSTableView.h"

class DraggingInfo;

// Takes the document's categories dropped on it: the context drawer's category table. Its drop
// handler (the document window's controller) decides; without one nothing is taken.
class SDMCategoryTableView : public GSTableView {
    OBJECT_CLASS(SDMCategoryTableView)
public:
    using GSTableView::GSTableView;

    unsigned tableViewValidateDropProposedRowProposedDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation) override;
    bool tableViewAcceptDropRowDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation) override;
};
