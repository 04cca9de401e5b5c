#pragma once

// The entities a form needs: those of its display groups with their ancestors, descendants and
// mandatory to-one destinations, for the form and every form nested in it.

#include "Platform/Core/Runtime/Ref.h"

class Array;
class MutableArray;
class OVEntity;
class OVModel;
class String;
class UIForm;

// Where forms and their object model come from (a store of forms).
class UIFormSource {
public:
    virtual ~UIFormSource() = default;
    virtual OVModel* fbmodel() = 0;
    // The stored form of the identifier; nil when there is none.
    virtual Ref<UIForm> formForIdentifier(const String& identifier) = 0;
};

// The names of the entities the form, its tab pages and its sub-forms (each sub-form's stored
// form, else its own) refer to, once each, unordered. A display group of an entity that the
// source's model lacks is logged and skipped.
Ref<Array> referencedEntityNamesWithFormSource(const UIForm& form, UIFormSource& source);

// Adds the entity's name and its ancestors' names, then visits its sub-entities and the
// destinations of its mandatory to-one relationships to entities without sub-entities, each
// entity once (names may repeat in the list).
void addReferencedEntityNamesToArray(const OVEntity& entity, MutableArray& names);
