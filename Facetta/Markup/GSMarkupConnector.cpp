/*
 * Turns the elements of a connectors section into connector objects. The tag table gives each
 * element name a kind and the kind a class, whose factory makes the object; initWithContents then
 * stores the attributes and decides whether the object is returned. Subclasses read their
 * attributes through the two lookup helpers, which find nothing until initWithContents has run.
 */
#include "Facetta/Markup/GSMarkupConnector.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/ElementScanOutputs.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupDocument.h"
#include "Facetta/Markup/GSMarkupTagTable.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(GSMarkupConnector, Object, );

GSMarkupConnector::GSMarkupConnector() = default;
GSMarkupConnector::~GSMarkupConnector() = default;

std::vector<Ref<GSMarkupConnector>> GSMarkupConnector::connectorsForElements(const std::vector<GSMarkupElement>& elements,
    GSMarkupCarrier& carrier)
{
    std::vector<Ref<GSMarkupConnector>> connectors;
    for (const auto& element : elements) {
        if (Ref<GSMarkupConnector> connector = connectorForTag(element, carrier))
            connectors.push_back(std::move(connector));
    }
    return connectors;
}

Ref<GSMarkupConnector> GSMarkupConnector::connectorForTag(const GSMarkupElement& element, GSMarkupCarrier& carrier)
{
    int kind = connectorTagKind(element.name);
    // A negative kind ends the whole call: the exception leaves connectorsForElements as well, so
    // connectors collected before it are let go. The failures further down cost only the one
    // connector.
    if (kind < 0)
        throw InternalInconsistencyException(
            String::format("%@ needs to be extended (%d)!", "connectorForTag:contents:attributes:markupCarrier:"_s.get(), -1));
    const Class* connectorClass = connectorTagClass(kind);
    // An instance is made only of a class that has a factory and descends from GSMarkupConnector;
    // otherwise the result is null and is logged below.
    auto connector = connectorClass && connectorClass->hasFactory() && connectorClass->isSubclassOf(staticClass())
        ? as<GSMarkupConnector>(connectorClass->createInstance())
        : nullptr;
    if (!connector) {
        SRLog("Connector for tag %@ could not be created", stringFromCharacters(element.name).get());
        return nullptr;
    }
    return connector->initWithContents(element, carrier) ? connector : nullptr;
}

bool GSMarkupConnector::initWithContents(const GSMarkupElement& element, GSMarkupCarrier&)
{
    // An override that skips this base version leaves attributes_ null, and attribute() then
    // answers null for every name.
    attributes_ = element.attributeDictionary();
    return true;
}

String* GSMarkupConnector::attribute(const char* name) const
{
    return attributes_ ? as<String>(attributes_->objectForKey(std::string_view(name))) : nullptr;
}

Object* GSMarkupConnector::platformObjectForAttribute(const char* name, const GSMarkupCarrier& carrier) const
{
    String* value = attribute(name);
    return value ? carrier.platformObjectForKey(value) : nullptr;
}
