#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Dictionary;
class SRMarkupCarrier;
class String;
class WOPage;

// The HTML of one object element of a form's markup. Each element kind has a generator class with
// one class operation that receives the element's inner markup, its attributes, the page's carrier
// and the page. Generators write no values: they leave the placeholder "#id_<id>#" that the
// connectors fill, and register the attributes of every control with the carrier under its ident
// "id_<id>". Web thread only.
class WebbaraTagObject {
public:
    WebbaraTagObject() = delete;

    static constexpr int notFound = -1;
    // How deep elements may nest; a deeper markup raises InvalidArgumentException instead of
    // exhausting the stack.
    static constexpr int maximumNesting = 64;

    // The kind number of the tag (its position in the tag list), or notFound.
    static int kindForTag(const String& tag);
    // The generator's HTML; "<space>" for "space". An unsupported kind raises
    // InternalInconsistencyException "htmlForTag:contents:attributes:markupCarrier:page: needs to
    // be extended (<kind>)!".
    static Ref<String> htmlForTag(const String& tag, const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier, WOPage* page);
    // 1 for "yes" in any case, "y", "Y" or "1"; 0 for "no" in any case, "n", "N" or "0"; -1 otherwise.
    static int boolValueForAttribute(const char* name, const Dictionary* attributes);
    static String* valueForAttribute(const char* name, const Dictionary* attributes);
};

// The generators, one per element kind (WebbaraTagBoxes.cpp, WebbaraTagControls.cpp,
// WebbaraTagButton.cpp, WebbaraTagTables.cpp).
#define WEBBARA_TAG_GENERATOR(Name)                                                                            \
    class Name {                                                                                               \
    public:                                                                                                    \
        Name() = delete;                                                                                       \
        static Ref<String> htmlForContents(const String* contents, const Dictionary* attributes, SRMarkupCarrier& carrier, WOPage* page); \
    }

WEBBARA_TAG_GENERATOR(WebbaraTagWindow);
WEBBARA_TAG_GENERATOR(WebbaraTagVBox);
WEBBARA_TAG_GENERATOR(WebbaraTagHBox);
WEBBARA_TAG_GENERATOR(WebbaraTagBox);
WEBBARA_TAG_GENERATOR(WebbaraTagGrid);
WEBBARA_TAG_GENERATOR(WebbaraTagScrollView);
WEBBARA_TAG_GENERATOR(WebbaraTagLabel);
WEBBARA_TAG_GENERATOR(WebbaraTagTextField);
WEBBARA_TAG_GENERATOR(WebbaraTagTextView);
WEBBARA_TAG_GENERATOR(WebbaraTagPopUpButton);
WEBBARA_TAG_GENERATOR(WebbaraTagRadio);
WEBBARA_TAG_GENERATOR(WebbaraTagImageView);
WEBBARA_TAG_GENERATOR(WebbaraTagButton);
WEBBARA_TAG_GENERATOR(WebbaraTagTableView);
WEBBARA_TAG_GENERATOR(WebbaraTagContainerView);

#undef WEBBARA_TAG_GENERATOR
