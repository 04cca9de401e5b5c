/*
 * Fills one shared form with the values the map server keeps for the way of a hint path, and hands
 * the edited values back. Callers set the path and the viewer first, then show the window, which
 * loads the fields before it comes forward. Loading and saving both go through the viewer, which
 * turns the path into the public ID that names the way. The viewer is held weakly, so after its
 * end loading empties the fields and saving does nothing.
 */
#include "Quarivo/MapViewer/SRMapViewTrackEditorController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/MapViewer/SRMapViewController.h"

// The form is loaded with this object as its owner and reaches the outlets and the save action by
// these strings, so they must match the names used in the form.
DEFINE_CLASS(SRMapViewTrackEditorController, Object,
    c.keySetter("setNameField:", &setPanelOutlet<SRMapViewTrackEditorController, TextField, &SRMapViewTrackEditorController::nameField_>);
    c.keySetter("setMaxHeightField:", &setPanelOutlet<SRMapViewTrackEditorController, TextField, &SRMapViewTrackEditorController::maxHeightField_>);
    c.keySetter("setMaxSpeedField:", &setPanelOutlet<SRMapViewTrackEditorController, TextField, &SRMapViewTrackEditorController::maxSpeedField_>);
    c.keySetter("setMaxWeightField:", &setPanelOutlet<SRMapViewTrackEditorController, TextField, &SRMapViewTrackEditorController::maxWeightField_>);
    c.keySetter("setStreetCategoryField:",
        &setPanelOutlet<SRMapViewTrackEditorController, TextField, &SRMapViewTrackEditorController::streetCategoryField_>);
    c.method("save", &SRMapViewTrackEditorController::save););

SRMapViewTrackEditorController& SRMapViewTrackEditorController::sharedController()
{
    // One window for the life of the process, as the map viewer's.
    static SRMapViewTrackEditorController* shared = make<SRMapViewTrackEditorController>().leak();
    return *shared;
}

SRMapViewTrackEditorController::SRMapViewTrackEditorController()
{
    // The carrier is the one strong reference kept to the form, since the window and the fields
    // are held weakly.
    markupCarrier_ = loadSmibNamed(*"FBMapViewTrackEditor"_s, this);
    mainWin_ = markupCarrier_ ? as<Window>(markupCarrier_->rootWindow()) : nullptr;
    if (Window* window = mainWin_.get())
        FBApplication::positionNewWindow(window);
    else
        SRLog("The form FBMapViewTrackEditor could not be loaded: ways cannot be edited");
}

void SRMapViewTrackEditorController::setHintPath(SRHintPath* path, SRMapViewController* mapViewController)
{
    // Nothing is reloaded here: the fields keep the former way's values until showMainWin or load,
    // while save already takes the ID of the new path.
    hintPath_ = path;
    mapViewController_ = mapViewController;
}

void SRMapViewTrackEditorController::showMainWin()
{
    Window* window = mainWin_.get();
    if (!window)
        return;
    Ref<String> name = hintPath_ ? hintPath_->name() : nullptr;
    window->setTitle(name ? *name : *""_s);
    load();
    window->makeKeyAndOrderFront(nullptr);
}

Ref<Number> SRMapViewTrackEditorController::publicID() const
{
    SRMapViewController* viewer = mapViewController_.get();
    return viewer ? viewer->publicIDForHintPath(hintPath_.get()) : nullptr;
}

void SRMapViewTrackEditorController::load()
{
    SRMapViewController* viewer = mapViewController_.get();
    // Without a viewer or an entry for the way, info is null and the lookups below empty the
    // fields instead of leaving another way's values in them.
    Ref<Dictionary> info = viewer ? viewer->infoDicForWayWithPublicID(publicID().get()) : nullptr;
    // A Null object standing for a missing value becomes nullptr here, so its field turns empty.
    const auto value = [&info](const char* key) { return info ? nilForNull(Ref<Object>(info->objectForKey(key))) : nullptr; };
    if (TextField* name = nameField_.get()) {
        auto* text = as<String>(value("name").get());
        name->setStringValue(text ? *text : *""_s);
    }
    const std::pair<TextField*, const char*> fields[] {{maxHeightField_.get(), "maxHeight"}, {maxSpeedField_.get(), "maxSpeed"},
        {maxWeightField_.get(), "maxWeight"}, {streetCategoryField_.get(), "streetCategory"}};
    for (const auto& [field, key] : fields)
        if (field)
            field->setObjectValue(value(key).get());
}

void SRMapViewTrackEditorController::save()
{
    SRMapViewController* viewer = mapViewController_.get();
    Ref<Number> id = publicID();
    if (!viewer || !id)
        return;
    const auto objectValue = [](TextField* field) { return field ? Ref<Object>(field->objectValue()) : nullptr; };
    // A form without the name field hands on an empty name, whereas a missing field among the
    // other four hands on null.
    Ref<String> name = nameField_ ? nameField_->stringValue() : ""_s;
    viewer->setWayValues(name.get(), objectValue(maxHeightField_.get()).get(), objectValue(maxSpeedField_.get()).get(),
        objectValue(maxWeightField_.get()).get(), objectValue(streetCategoryField_.get()).get(), id.get());
}
