#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"

void prepareContactsSearchForm(Object& controller, Matrix* radioMatrix, std::initializer_list<TextField*> fields)
{
    if (radioMatrix && !radioMatrix->selectedCell())
        radioMatrix->selectCellWithTag(0);
    for (TextField* field : fields)
        if (field) {
            field->setTarget(&controller);
            field->setAction(Selector("fetch:"));
        }
}
