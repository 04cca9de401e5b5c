#pragma once

#include "Quarivo/FormViews/FormTableView.h"

// The bibliography list's table: "createLink:" reaching it along the responder chain goes to the
// form's controller (the files owner of the window's delegate), which links the selected entry.
class SDMBibliographyTableView : public FormTableView {
    OBJECT_CLASS(SDMBibliographyTableView)
public:
    using FormTableView::FormTableView;

    void createLink(Object* sender);
};
