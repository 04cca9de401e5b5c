/*
 * Connects a container row to a display group and makes sure its container view has one shared
 * view association. The view's delegate is where rows find each other: the first row to connect
 * puts a view association there, later rows find it and enter themselves. Breaking takes the same
 * way back through the delegate. The row must already belong to its view when it connects, or no
 * view association is made or joined.
 */
#include "Facetta/ContainerViews/GSContainerRowAssociation.h"

#include "Appterra/Desktop/Containers/FBContainerRow.h"
#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Facetta/ContainerViews/GSContainerViewAssociation.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(GSContainerRowAssociation, FBAssociation, );

const Array& GSContainerRowAssociation::aspects() const
{
    static const Ref<Array> list = aspectList({"value"});
    return *list;
}

FBFormatter& GSContainerRowAssociation::sharedFormatter()
{
    static const Ref<FBFormatter> formatter = make<FBFormatter>();
    return *formatter;
}

FBContainerRow* GSContainerRowAssociation::containerRow() const
{
    return as<FBContainerRow>(displayObject());
}

void GSContainerRowAssociation::establishConnection()
{
    FBContainerRow* row = containerRow();
    // View and delegate are held by strong references because connecting runs code outside this
    // method before they are used again.
    Ref<FBContainerView> view(row ? row->containerView() : nullptr);
    Ref<Object> delegate(view ? view->delegate() : nullptr);
    FBAssociation::establishConnection();
    // A row no container view holds shows nowhere.
    if (!view)
        return;
    Ref<GSContainerViewAssociation> viewAssociation(as<GSContainerViewAssociation>(delegate.get()));
    // Any other delegate, or none, counts as no view association yet. Only the row that makes one
    // chooses the group for the items; a later row bound to another group adds its line but does
    // not change the "source".
    if (!viewAssociation) {
        viewAssociation = associationWithObject<GSContainerViewAssociation>(view.get());
        viewAssociation->bindAspect(&"source"_key, displayGroupForAspect("value"_key), nullptr);
        viewAssociation->establishConnection();
        // The view fills in the next turn of the run loop, once every row of the load is entered:
        // a group fetched before the load tells of no change of its own.
        OVObserverCenter::notifyObserversObjectWillChange(displayGroupForAspect("value"_key));
    }
    // The row is not null here, since the view was reached through it. Entering happens for the
    // first row and later ones alike.
    viewAssociation->setRowAssociationForIdentifier(*this, row->identifier());
}

void GSContainerRowAssociation::breakConnection()
{
    // Leaving the display group or the view association may drop the last other reference to this
    // object, which is still used below.
    Ref<GSContainerRowAssociation> kept(this);
    FBAssociation::breakConnection();
    FBContainerRow* row = containerRow();
    FBContainerView* view = row ? row->containerView() : nullptr;
    // Removing the last row breaks the view association as well, so the delegate is looked up
    // afresh here and not kept from connecting.
    if (auto* viewAssociation = as<GSContainerViewAssociation>(view ? view->delegate() : nullptr))
        viewAssociation->removeRowAssociation(*this);
}
