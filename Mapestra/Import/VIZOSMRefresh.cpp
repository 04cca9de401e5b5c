/*
 * Downloads rectangular areas of OSM data and imports them into the map database, one import at a
 * time. Each requested area waits in a queue until the channel's notification brings back its
 * request path, which is the key that joins an answer to its area. Accepted texts move to a second
 * queue, from which one import runs in slices on the run loop. importedArea_ is set exactly while
 * an import is under way and decides whether a new text starts at once or waits. Finishing an
 * import reports to the delegate and then starts the next one.
 */
#include "Mapestra/Import/VIZOSMRefresh.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Mapestra/Import/VIZChannel.h"
#include "Mapestra/Import/VIZOSMElementReader.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Mapestra/Tiles/VIZRect.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(VIZOSMRefresh, Object);

namespace {

// The result is both the request and the key that takeAreaOfPath compares, so the text must stay
// identical between sending and answering. "%f" writes six decimals: left 7, bottom 51, right 7.5,
// top 51.5 end in "bbox=7.000000,51.000000,7.500000,51.500000".
Ref<String> bboxPathOfArea(const VIZRect& area)
{
    const SRRect rect = area.rect();
    return String::format("/api/0.6/map?bbox=%f,%f,%f,%f", rect.left, rect.bottom, rect.right, rect.top);
}

} // namespace

VIZOSMRefresh::VIZOSMRefresh(VIZOSMRefreshDelegate& delegate, const VIZMapServerConfiguration& config) : delegate_(delegate), config_(config)
{
}

VIZOSMRefresh::~VIZOSMRefresh() = default;

Ref<OVEditingContext> VIZOSMRefresh::importingEditingContext(const VIZMapServerConfiguration& config)
{
    auto model = VIZMapTile::createModel();
    if (!model)
        return nullptr;
    model->setHost(config.host().get(), config.database().get(), nullptr, config.user().get(), config.password().get(), nullptr);
    model->setSessionName(String::format("%@_ImportingOSM", ProcessInfo::processInfo().processName().get()).get());
    auto context = make<OVDatabaseEditingContext>();
    if (!context->initWithModel(model.get(), true)) {
        SRLog("editingContext creation failed for the database %@ on %@", config.database().get(), config.host().get());
        return nullptr;
    }
    return context;
}

void VIZOSMRefresh::refreshArea(const VIZRect& area)
{
    // Channel and observers are made on the first request and reused later. Observing this one
    // channel object keeps the answers of other channels out. The handlers capture a plain this,
    // so the observations must not outlive the refresh.
    if (!channel_) {
        channel_ = make<VIZChannel>();
        dataToken_ = NotificationCenter::defaultCenter().observe(&VIZChannelGotOSMDataNotification, channel_.get(),
            [this](Notification& notification) { handleGotOSMData(notification); });
        failureToken_ = NotificationCenter::defaultCenter().observe(&VIZChannelOSMDownloadFailedNotification, channel_.get(),
            [this](Notification& notification) { handleDownloadFailed(notification); });
    }
    auto path = bboxPathOfArea(area);
    SRLog("Sending command: %@", path.get());
    // The reference keeps the area alive until its answer arrives, long after the caller's
    // argument may be gone.
    Ref<VIZRect> kept(const_cast<VIZRect*>(&area));
    // Only an accepted request is queued, so a refused one ends here and leaves no entry behind to
    // wait for an answer.
    if (!channel_->sendRequest(*path)) {
        delegate_.osmRefreshDidEndArea(area, false);
        return;
    }
    areas_.push_back({kept, path});
}

// Consumes the queue from the front until the path matches. With A, B and C queued, an answer for
// B ends A as not imported, returns B and leaves C. A path that matches nothing therefore empties
// the queue.
Ref<VIZRect> VIZOSMRefresh::takeAreaOfPath(const String& path)
{
    while (!areas_.empty()) {
        PendingArea pending = areas_.front();
        areas_.pop_front();
        if (pending.path->isEqualToString(&path))
            return pending.area;
        SRLog("The download of %@ failed: its area is dropped", pending.path.get());
        delegate_.osmRefreshDidEndArea(*pending.area, false);
    }
    return nullptr;
}

void VIZOSMRefresh::handleDownloadFailed(Notification& notification)
{
    auto* path = as<String>(notification.userInfo()->objectForKey(*"path"_s));
    if (auto area = path ? takeAreaOfPath(*path) : nullptr) {
        SRLog("The download of %@ failed: nothing is imported", path);
        delegate_.osmRefreshDidEndArea(*area, false);
    }
}

void VIZOSMRefresh::handleGotOSMData(Notification& notification)
{
    auto* path = as<String>(notification.userInfo()->objectForKey(*"path"_s));
    auto osm = Ref<String>(as<String>(notification.userInfo()->objectForKey(*"osm"_s)));
    // The area leaves the queue before the text is checked, so an unusable answer still ends its
    // own area below.
    auto area = path ? takeAreaOfPath(*path) : nullptr;
    if (!area)
        return;
    if (!osm || osm->length() == 0 || osm->utf8().find("You requested too many nodes") != std::string::npos) {
        SRLog("Something went wrong %@: nothing of %@ is imported", osm && osm->length() < 200 ? osm.get() : nullptr, area->description());
        delegate_.osmRefreshDidEndArea(*area, false);
        return;
    }
    SRLog("handleGotOSMData: %d", static_cast<int>(osm->length()));
    // The configured folder wins over the default data path. A failed save is only logged, because
    // the import reads the text in memory and not the file.
    Ref<String> folder = config_.path() ? config_.path() : VIZMapTile::VIZDataPath();
    if (!osm->writeToFile(*folder->stringByAppendingPathComponent(*"LatestDownloaded.osm"_s), true, StringEncoding::UTF8))
        SRLog("file save failed!");
    // The imports run one after another, in the order the downloads arrive.
    waitingImports_.push_back({area, osm});
    // While an import runs, endImport picks up the waiting text; starting here as well would
    // overwrite the state of the running import.
    if (!importedArea_)
        startNextImport();
}

void VIZOSMRefresh::startNextImport()
{
    // An area whose database cannot be opened is ended and the next one tried; the loop stops as
    // soon as one import has started.
    while (!waitingImports_.empty()) {
        auto [area, osm] = waitingImports_.front();
        waitingImports_.pop_front();
        importContext_ = importingEditingContext(config_);
        if (!importContext_) {
            delegate_.osmRefreshDidEndArea(*area, false);
            continue;
        }
        importedArea_ = area;
        importedText_ = osm;
        importBuffer_ = MutableString::string();
        importPosition_ = 0;
        SRLog("_handleGotOSMString Importing ..... %d bytes", static_cast<int>(osm->length()));
        importNextSlice();
        return;
    }
}

// Appends one slice per pass and schedules itself again, then makes a last call with true once the
// text is used up. A text of 2.5 slices takes three slice passes and a fourth, final one. The
// position may run past the end, since append stops at the text's end by itself.
void VIZOSMRefresh::importNextSlice()
{
    const std::u16string& whole = importedText_->characters();
    try {
        if (importPosition_ < whole.size()) {
            importBuffer_->mutableCharacters().append(whole, importPosition_, VIZChannel::importSliceLength);
            importPosition_ += VIZChannel::importSliceLength;
            SRLog("chunk result %d", VIZChannel::importOSM(*importBuffer_, *importContext_, false) ? 1 : 0);
            // The captured reference keeps this refresh alive until the scheduled pass has run.
            RunLoop::performOnMainThread([refresh = Ref<VIZOSMRefresh>(this)] { refresh->importNextSlice(); }, false);
            return;
        }
        SRLog("result %d", VIZChannel::importOSM(*importBuffer_, *importContext_, true) ? 1 : 0);
    } catch (const Exception& exception) {
        SRLog("localException %@", &exception.reason());
        endImport(false);
        return;
    } catch (const VIZOSMElementTooLong& tooLong) {
        SRLog("localException %s", tooLong.what());
        endImport(false);
        return;
    }
    endImport(true);
}

// Clears the import state before calling the delegate, so pendingAreas() no longer counts this
// area during the callbacks. The local reference keeps the area valid for both calls, and the next
// import starts only after they return.
void VIZOSMRefresh::endImport(bool imported)
{
    importContext_->shutdown();
    importContext_ = nullptr;
    importedText_ = nullptr;
    importBuffer_ = nullptr;
    Ref<VIZRect> area = std::move(importedArea_);
    if (imported)
        delegate_.osmRefreshDidImportArea(*area);
    delegate_.osmRefreshDidEndArea(*area, imported);
    startNextImport();
}
