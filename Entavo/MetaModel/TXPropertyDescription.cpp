/*
 * Crosses between the property description protocol and the Object that implements it, throwing in
 * one direction and answering nullptr in the other when the cast fails.
 */
#include "Entavo/MetaModel/TXPropertyDescription.h"

#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Object.h"

Object& TXPropertyDescription::row() const
{
    auto* object = dynamic_cast<Object*>(const_cast<TXPropertyDescription*>(this));
    if (!object)
        throw InternalInconsistencyException("TXPropertyDescription: the implementation is no Object");
    return *object;
}

// A null row answers nullptr too, since dynamic_cast passes a null pointer through.
TXPropertyDescription* propertyDescriptionOf(Object* row) { return dynamic_cast<TXPropertyDescription*>(row); }
