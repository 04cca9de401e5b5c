#pragma once

// The tables of a form's parts, each keyed by identifier. Only the form's own files include it.

#include "Desivo/Controllers/UIController.h"
#include "Desivo/Controllers/UISubForm.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Components/UIElement.h"
#include "Desivo/Forms/UIForm.h"

#include <map>
#include <vector>

template <class Part>
class UIPartTable {
public:
    // Files the part under its identifier, replacing the part filed there.
    void file(Part* part) { parts_[part->identifierValue()] = Ref<Part>(part); }
    bool remove(int32_t identifier) { return parts_.erase(identifier) > 0; }
    Part* find(int32_t identifier) const
    {
        auto found = parts_.find(identifier);
        return found == parts_.end() ? nullptr : found->second.get();
    }
    std::vector<Part*> values() const
    {
        std::vector<Part*> values;
        values.reserve(parts_.size());
        for (const auto& [identifier, part] : parts_)
            values.push_back(part.get());
        return values;
    }
    size_t count() const noexcept { return parts_.size(); }
    void clear() { parts_.clear(); }

private:
    std::map<int32_t, Ref<Part>> parts_;
};

struct UIForm::Parts {
    UIPartTable<UIElement> elements;
    UIPartTable<UIDisplayGroup> displayGroups;
    UIPartTable<UIController> controllers;
    UIPartTable<UISubForm> subForms;
};
