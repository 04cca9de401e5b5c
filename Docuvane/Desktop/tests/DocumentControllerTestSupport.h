#pragma once

// The document window's controller in a shown window: a form holding the scroll view and a display
// group of document roots, connected and woken as the markup load does.

#include "Docuvane/Desktop/SDMDocumentController.h"
#include "Docuvane/Desktop/tests/DocumentTextViewTestSupport.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"

template <class DatabaseTest>
class DocumentControllerFixture : public DocumentTextViewFixture<DatabaseTest> {
protected:
    void TearDown() override
    {
        controller = nullptr;
        group = nullptr;
        DocumentTextViewFixture<DatabaseTest>::TearDown();
    }

    // The controller of a form holding the scroll view and a display group of the roots, the first
    // selected, as the markup load connects and wakes it.
    void showThroughController(std::initializer_list<OVObject*> roots)
    {
        if (this->window)
            this->window->close();
        this->window = makeShownWindow(makeRect(100, 100, 600, 500));
        this->scrollView = make<SDMDocumentScrollView>(makeRect(0, 0, 600, 500));
        this->window->contentView()->addSubview(*this->scrollView);
        group = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("SDM_Section"), this->context.get());
        ASSERT_TRUE(group);
        auto objects = MutableArray::array();
        for (OVObject* each : roots)
            objects->addObject(each);
        group->setObjectArray(objects.get());
        if (roots.size() > 0)
            group->selectObject(*roots.begin());
        controller = make<SDMDocumentController>();
        controller->setDocumentView(this->scrollView.get());
        controller->setDocumentDisplayGroup(group.get());
        controller->awakeFromSleep();
        this->storage = &controller->textStorage();
        this->window->makeFirstResponder(&this->view());
        endOfEvent();
    }
    void putCaret(size_t index)
    {
        this->view().setSelectedRange(Range {index, 0});
        endOfEvent();
    }

    Ref<OVDisplayGroup> group;
    Ref<SDMDocumentController> controller;
};

// The controller over the entities the tests build, and over the module the program imports.
using DocumentControllerTest = DocumentControllerFixture<DocumentDatabaseTest>;
using DocumentModuleControllerTest = DocumentControllerFixture<DocumentModuleTest>;
