#pragma once

// The titles under which list controls (pop-up buttons, combo boxes) show the objects of a
// display group.

#include "Platform/Core/Runtime/Ref.h"

#include <memory>

class FBAssociation;
class Object;
class String;

// The object's value for the key, or nil (also for the null value).
Ref<String> listTitleOrNil(Object& object, const String& key);
// The object's title, or its description when it has none.
Ref<String> titleOfListObject(Object& object, const String& key);

// What a click with Option, Control or Shift on a list control does, without the association hearing
// of it: the list group's selection is cleared, then the chosen title, or else the chosen object
// when the control's chosen item (at the index, -1 for none) lies within the list, becomes no
// value. A chosen index stays.
void clearListChoice(FBAssociation& association, long chosenItemIndex);

// Hands out titles unique among those taken so far: a title already taken gets "_" appended until
// it is free ("Box", "Box_", "Box__"), found in the set of taken titles without trying again the
// variants handed out for the same title before.
class UniqueTitles {
public:
    UniqueTitles();
    ~UniqueTitles();
    UniqueTitles(const UniqueTitles&) = delete;
    UniqueTitles& operator=(const UniqueTitles&) = delete;

    Ref<String> take(const String& title);

private:
    struct Taken;
    std::unique_ptr<Taken> taken_;
};
