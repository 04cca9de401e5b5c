#pragma once

// Stored code as the code text views show it: each "<propkey>ID representation</propkey>" marker
// becomes the key path in names, marked with SRCodeTextViewKeyAttributeName, and is written back
// from that attribute, so unchanged code is stored byte-equal and a renamed property keeps its
// references.

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <string_view>

class AttributedString;
class MutableAttributedString;
class OVEditingContext;

// The attribute that marks a property key in code text; its value is a TXCodeKey.
inline constexpr std::string_view SRCodeTextViewKeyAttributeName = "SRCodeTextViewKeyAttributeName";

// One marker's ID representation. Each marker read gets its own object, equal only to itself, so
// two adjacent markers of one property stay two attribute runs and are written back as two.
class TXCodeKey : public Object {
    OBJECT_CLASS(TXCodeKey)
public:
    TXCodeKey() = default;
    explicit TXCodeKey(Ref<String> idRepresentation) : idRepresentation_(std::move(idRepresentation)) {}
    String* idRepresentation() const { return idRepresentation_.get(); }
    Ref<String> description() const override;

private:
    Ref<String> idRepresentation_;
};

// -[NSAttributedString initWithCodeXMLRepresentation:editingContext:]: the stored code with each
// marker shown as its key path in names (TXClass::stringForIDRepresentation) and marked with the
// key attribute; a marker that names nothing any more shows its ID representation, so saving
// keeps it. Without a context every marker shows its ID representation.
Ref<MutableAttributedString> attributedCodeTextWithCodeXMLRepresentation(const String& stored, OVEditingContext* context);

// -[NSAttributedString codeXMLRepresentationWithEditingContext:]: the text with each run of the
// key attribute written as "<propkey>%@</propkey>" with its ID representation (a TXCodeKey's, or
// the description of another value); all other text unchanged.
Ref<String> codeXMLRepresentation(const AttributedString& text);
