#pragma once

#include "Mapestra/Entities/Waybase.h"

// A way that carries a highway tag, or a ferry route for heavy cars: the roads of the route graph.
// Its kind code comes from "highway"; in memory it keeps a sort name, the ref if set, else the
// name.
class Highway : public Waybase {
    OBJECT_CLASS(Highway)
public:
    // Descending by kind code, then ascending by sort name when both have one.
    ComparisonResult compareForDrawing(Waybase& other) override;
    const Ref<String>& sortName() const noexcept { return sortName_; }

    // The current vehicle profile drives on the kind at speed 50, height 4.0 and weight 50.0.
    bool isRoutable();
    // NO only for a stored streetCategory of -1, which closes the highway for routing.
    bool isRoutableUnderCircumstances();
    // Counts the highway nodes of the nodes at its first and last position again.
    void fixNumberOfHighwayNodes();
    // The highway's intermediates (HighwayNode rows) in the order of their sortIndex.
    Ref<Array> sortedIntermediates();

    Ref<String> description() const override;
    void logHighwayWithLabel(const String& label);

    void takeValue(Object* value, const String& key, VIZTile* tile) override;
    void awakeFromFetchInEditingContext(OVEditingContext& context) override;
    void didChangeMapProperty(const String& key) override;

protected:
    // "highway": "track" with a streetCategory 1 to 3 reads "goodtrack", "goodtrack" without one
    // reads "track"; "name": the text of a set streetCategory.
    Ref<Object> ownValueForKey(const String& key) override;
    const String& kindKey() const override;

private:
    void updateSortName();

    Ref<String> sortName_;
};
