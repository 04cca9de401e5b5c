#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <vector>

class Dictionary;
class GSMarkupCarrier;
class String;
struct GSMarkupElement;

// An element of a connectors section: it joins two named objects of one load. Each kind does its
// work when it is made and registers itself with the carrier or its source tag when it must stay
// (whoever keeps it ends the binding by letting it go).
class GSMarkupConnector : public Object {
    OBJECT_CLASS(GSMarkupConnector)
public:
    GSMarkupConnector();
    ~GSMarkupConnector() override;

    // The connectors of a section's elements, in order; those that could not be made are left
    // out. A name the connector table does not hold raises InternalInconsistencyException.
    static std::vector<Ref<GSMarkupConnector>> connectorsForElements(const std::vector<GSMarkupElement>& elements,
        GSMarkupCarrier& carrier);
    static Ref<GSMarkupConnector> connectorForTag(const GSMarkupElement& element, GSMarkupCarrier& carrier);

    // Keeps the attributes; kinds make their connection here. Answers whether the connector stands.
    virtual bool initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier);

    const Dictionary* attributes() const noexcept { return attributes_.get(); }

protected:
    // The text of the attribute; nil without it.
    String* attribute(const char* name) const;
    // The platform object the attribute names in the carrier (made now if needed); nil when the
    // attribute is missing or names nothing.
    Object* platformObjectForAttribute(const char* name, const GSMarkupCarrier& carrier) const;

private:
    Ref<Dictionary> attributes_;
};
