#pragma once

// The refresh of areas of the map database from the OSM API, for the map server and the route
// server: each area is downloaded (one at a time, through the OSM channel), the answer kept as
// "LatestDownloaded.osm" in the data folder, imported into the map database of the configuration,
// and handed to the owner, which rebuilds its tiles. A download that fails, comes back empty or
// says "You requested too many nodes" imports nothing, and its area is dropped (logged), so a
// later import never rebuilds another area.
//
// The import runs on the main thread, one slice of the text per run-loop pass (editing contexts
// belong to the main thread), so the server keeps answering between slices.

#include "Mapestra/Tiles/VIZMapServerConfiguration.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Class.h"

#include <deque>

class MutableString;
class Notification;
class OVEditingContext;
class String;
class VIZChannel;
class VIZRect;

// What the owner of a refresh does with it; called on the main thread.
class VIZOSMRefreshDelegate {
public:
    virtual ~VIZOSMRefreshDelegate() = default;
    // The area's download was imported: its tiles are to be rebuilt.
    virtual void osmRefreshDidImportArea(const VIZRect& area) = 0;
    // The refresh of the area ended: imported (after osmRefreshDidImportArea) or not.
    virtual void osmRefreshDidEndArea(const VIZRect& area, bool imported) = 0;
};

class VIZOSMRefresh : public Object {
    OBJECT_CLASS(VIZOSMRefresh)
public:
    // The delegate outlives the refresh (it owns it).
    VIZOSMRefresh(VIZOSMRefreshDelegate& delegate, const VIZMapServerConfiguration& config);
    ~VIZOSMRefresh() override;

    // Queues the download of the area ("/api/0.6/map?bbox=" left, bottom, right, top); an area
    // whose download cannot even be asked for (no OSM API server set) ends at once, not imported.
    void refreshArea(const VIZRect& area);
    // Areas downloading, waiting for their import or importing.
    size_t pendingAreas() const noexcept { return areas_.size() + waitingImports_.size() + (importedArea_ ? 1 : 0); }

    // The map database of a configuration, named "<process>_ImportingOSM"; nil (logged) when it
    // cannot be opened.
    static Ref<OVEditingContext> importingEditingContext(const VIZMapServerConfiguration& config);

private:
    struct PendingArea {
        Ref<VIZRect> area;
        Ref<String> path;
    };
    void handleGotOSMData(Notification& notification);
    void handleDownloadFailed(Notification& notification);
    // Drops the areas queued before the path's (their downloads failed unnoticed) and answers
    // the path's; nil when it is not queued.
    Ref<VIZRect> takeAreaOfPath(const String& path);
    void startNextImport();
    void importNextSlice();
    void endImport(bool imported);

    VIZOSMRefreshDelegate& delegate_;
    VIZMapServerConfiguration config_;
    Ref<VIZChannel> channel_;
    ObserverToken dataToken_;
    ObserverToken failureToken_;
    std::deque<PendingArea> areas_;
    std::deque<std::pair<Ref<VIZRect>, Ref<String>>> waitingImports_;
    // The import under way.
    Ref<VIZRect> importedArea_;
    Ref<String> importedText_;
    Ref<MutableString> importBuffer_;
    Ref<OVEditingContext> importContext_;
    size_t importPosition_ = 0;
};
