#pragma once

#include "Platform/Core/Runtime/Class.h"

class Dictionary;
class String;

// Translates the labels and titles that form markup writes, and a form's group and name. Without
// a dictionary every text stays as it is. One shared instance; main thread only.
class UITranslator : public Object {
    OBJECT_CLASS(UITranslator)
public:
    UITranslator();
    ~UITranslator() override;

    static UITranslator& sharedTranslator();

    void setDictionary(Dictionary* translations);
    // The translation, or the text itself; a text ending in ":" is translated without it and
    // gets it back ("Name:" → the translation of "Name" and ":"). nil for nil.
    Ref<String> translationForString(const String* text) const;

private:
    Ref<Dictionary> dic_;
};
