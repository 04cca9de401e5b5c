// Answering a serialized route request: snapping its points, searching its segments (the first on
// the calling thread, the others on the segment pool), joining them into one response.

#include "Mapestra/RouteServer/VIZRouteServerController.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Routing/SRRouteRequest.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "Baserik/Routing/SRVehicleProfile.h"
#include "Mapestra/RouteServer/VIZRoutePath.h"
#include "Mapestra/RouteServer/VIZRouteSearch.h"
#include "Mapestra/RouteTiles/VIZRouteTile.h"
#include "Mapestra/Routing/VIZNode.h"
#include "Mapestra/Support/VIZWorkerPool.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

namespace {

constexpr uint32_t highestOptimization = 100;
constexpr size_t segmentPoolThreads = 8;

// One segment's answer: a route, a straight distance (both points on one knote) or an error.
struct SegmentResult {
    VIZRouteSearchResult search;
    std::optional<float> straightKm;
    Ref<String> errorMessage;
};

// The results of one request's segments. Shared with the segment tasks, so that a task that ends
// after the request gave up waiting writes into a table that still exists.
struct SegmentResults {
    std::mutex lock;
    std::condition_variable changed;
    std::map<size_t, SegmentResult> results;

    void registerResult(size_t ident, SegmentResult result)
    {
        {
            std::lock_guard guard(lock);
            results.emplace(ident, std::move(result));
        }
        changed.notify_all();
    }
};

VIZWorkerPool& segmentPool()
{
    static auto* pool = new VIZWorkerPool(segmentPoolThreads);
    return *pool;
}

// The profile of a vehicle kind; an unknown kind plans for the heaviest truck, kept off the most.
const SRVehicleProfile& profileForVehicleKind(int32_t kind)
{
    switch (kind) {
    case 0:
        return SRVehicleProfile::PKWProfile();
    case 1:
        return SRVehicleProfile::LKW2_8tProfile();
    case 2:
        return SRVehicleProfile::LKW7_5tProfile();
    case 3:
        return SRVehicleProfile::LKW40tProfile();
    default:
        SRLog("Unknown vehicle kind %d: routing for the 40 t truck", kind);
        return SRVehicleProfile::LKW40tProfile();
    }
}

SegmentResult segmentResultOf(VIZRouteSearchResult search)
{
    SegmentResult result;
    if (search.errorMessage)
        result.errorMessage = search.errorMessage;
    else
        result.search = std::move(search);
    return result;
}

// The answer of a segment's search; a search that throws answers its failure as the error.
SegmentResult searchedSegment(VIZRouteServerController& controller, size_t ident, const VIZKnote& first, const VIZKnote& second,
    uint32_t optimization, const SRVehicleProfile& profile)
{
    try {
        return segmentResultOf(controller.searchSegment(first, second, optimization, profile));
    } catch (const std::exception& exception) {
        SegmentResult failed;
        failed.errorMessage = String::format("The route segment %d failed: %s", static_cast<int>(ident), exception.what());
        return failed;
    }
}

Ref<Data> archivedResponse(const SRRouteResponse& response) { return SRSerializer::serializedObject(&response); }

Ref<Data> errorResponse(Ref<String> message)
{
    SRLog("%@", message);
    auto response = make<SRRouteResponse>();
    response->setErrorMessage(message.get());
    return archivedResponse(*response);
}

// The route request of an archive, or the text of why there is none. Only route requests whose
// points are all map nodes are taken.
Ref<SRRouteRequest> decodedRouteRequest(const Data* archive, Ref<String>& problem)
{
    Ref<Object> decoded;
    try {
        decoded = archive ? SRDeserializer::deserializedObjectFromData(*archive) : nullptr;
    } catch (const Exception& exception) {
        problem = String::format("The route request could not be read: %@", &exception.reason());
        return nullptr;
    }
    auto request = as<SRRouteRequest>(decoded);
    if (!request) {
        problem = String::format("No route request was sent but %s", decoded ? decoded->objectClass().name().c_str() : "nothing");
        return nullptr;
    }
    for (const auto& node : request->nodes()->elements()) {
        if (!as<SRMapNode>(node.get())) {
            problem = String::format("The route request holds a %s where a map node belongs", node ? node->objectClass().name().c_str() : "nil");
            return nullptr;
        }
    }
    return request;
}

// The segments joined from the last to the first: routes chained into one, straight distances
// added, the first error found ending the visit.
struct JoinedRoute {
    VIZRoutePath* route = nullptr;
    Ref<String> errorMessage;
    float km = 0;
    float motorwayKm = 0;
    float hours = 0;
};

JoinedRoute joinedSegments(std::map<size_t, SegmentResult>& results)
{
    JoinedRoute joined;
    for (auto segment = results.rbegin(); segment != results.rend(); ++segment) {
        SegmentResult& result = segment->second;
        if (result.errorMessage) {
            joined.errorMessage = result.errorMessage;
            break;
        }
        if (result.straightKm) {
            joined.km += *result.straightKm;
            joined.hours += *result.straightKm / 10;
            continue;
        }
        VIZRoutePath* path = result.search.resultPath;
        if (!path)
            continue;
        if (joined.route)
            joined.route->rootPath()->setParentPath(path);
        else
            joined.route = path;
        joined.km += path->km();
        joined.motorwayKm += path->motorwayKm();
        joined.hours += path->roughDrivingTime();
    }
    if (joined.route) {
        joined.route->setKm(joined.km);
        joined.route->setMotorwayKm(joined.motorwayKm);
        joined.route->setDrivingTime(joined.hours);
    }
    return joined;
}

void addNodesForPoints(SRRouteResponse& response, const std::vector<Point>& points)
{
    for (Point point : points) {
        if (Ref<SRMapNode> node = SRMapNode::initWithPoint(point, true))
            response.addNode(node.get());
        else
            SRLog("pointValue %@", textFromPoint(point));
    }
}

} // namespace

Ref<Data> VIZRouteServerController::serializedRouteResponseForSerializedRouteRequest(Ref<Data> archive)
{
    Ref<String> problem;
    Ref<SRRouteRequest> request = decodedRouteRequest(archive.get(), problem);
    if (!request)
        return errorResponse(problem);
    if (path_)
        routeServerMaster_->dropTilesRewrittenInFolder(*path_);
    const SRVehicleProfile& profile = profileForVehicleKind(request->vehicleKind());
    const uint32_t optimization = std::min(request->optimization(), highestOptimization);
    std::vector<Point> points;
    for (const auto& node : request->nodes()->elements())
        points.push_back(static_cast<SRMapNode*>(node.get())->point());
    const size_t count = points.size();
    if (count < 2)
        return errorResponse(String::format("Cannot calculate route for only %d node(s)!", static_cast<int>(count)));
    const int maximumPoints = settingInteger("VIZRouteMaximumPoints", 200);
    if (count > static_cast<size_t>(std::max(maximumPoints, 2)))
        return errorResponse(String::format("A route request may hold at most %d points, not %d", maximumPoints, static_cast<int>(count)));

    // Snapping, in the order of the points; a point outside the world box snaps to nothing.
    std::vector<VIZKnote> knotes;
    std::vector<Point> startPoints, stopPoints;
    for (size_t index = 0; index < count; ++index) {
        const bool isStart = index == 0, isStop = index == count - 1;
        std::vector<Point>* pointValues = isStart ? &startPoints : isStop ? &stopPoints : nullptr;
        VIZKnote knote;
        if (SRMapNode::isValidLocation(points[index]))
            knote = knoteForPoint(points[index], pointValues, !isStop, profile);
        if (!knote) {
            return errorResponse(isStart ? "startNode could not be determined"_s
                                         : isStop ? "stopNode could not be determined"_s : "middleNode could not be determined"_s);
        }
        knotes.push_back(std::move(knote));
    }

    auto table = std::make_shared<SegmentResults>();
    for (size_t ident = 1; ident + 1 < count; ++ident) {
        if (knotes[ident].node == knotes[ident + 1].node) {
            table->registerResult(ident, {{}, VIZNode::distanceBetweenPoint(points[ident], points[ident + 1]), nullptr});
            continue;
        }
        // Each further segment runs on a copy of its own, with empty black lists. The task owns what
        // it uses: it may end after this request stopped waiting.
        auto copy = as<VIZRouteServerController>(threadSecureCopy());
        segmentPool().submit([table, copy, first = knotes[ident], second = knotes[ident + 1], ident, optimization, &profile] {
            table->registerResult(ident, searchedSegment(*copy, ident, first, second, optimization, profile));
        });
    }
    if (knotes[0].node == knotes[1].node) {
        table->registerResult(0, {{}, VIZNode::distanceBetweenPoint(points[0], points[1]), nullptr});
    } else {
        retryCounter_ = 0;
        table->registerResult(0, searchedSegment(*this, 0, knotes[0], knotes[1], optimization, profile));
    }

    const int timeLimit = std::max(settingInteger("VIZRouteSegmentTimeLimit", 240), 1);
    std::unique_lock lock(table->lock);
    if (!table->changed.wait_for(lock, std::chrono::seconds(timeLimit), [&] { return table->results.size() == count - 1; })) {
        const auto answered = static_cast<int>(table->results.size());
        lock.unlock();
        return errorResponse(String::format("Only %d of %d route segments were found within %d seconds", answered, static_cast<int>(count - 1), timeLimit));
    }
    std::map<size_t, SegmentResult> results = std::move(table->results);
    lock.unlock();

    JoinedRoute joined = joinedSegments(results);
    auto response = make<SRRouteResponse>();
    if (joined.errorMessage) {
        response->setErrorMessage(joined.errorMessage.get());
    } else if (joined.route) {
        std::vector<Point> route = startPoints;
        std::vector<Point> routePoints = joined.route->pointArray();
        route.insert(route.end(), routePoints.begin(), routePoints.end());
        route.insert(route.end(), stopPoints.begin(), stopPoints.end());
        addNodesForPoints(*response, route);
        response->setDistanceToDrive(as<Number>(joined.route->valueForKey(*"distance"_s)).get());
        response->setTollDistance(as<Number>(joined.route->valueForKey(*"tollDistance"_s)).get());
        response->setTimeToDrive(as<Number>(joined.route->valueForKey(*"timeToDrive"_s)).get());
    } else {
        addNodesForPoints(*response, {points[0], points[1]});
        response->setDistanceToDrive(Number::numberWithFloat(joined.km).get());
        response->setTimeToDrive(Number::numberWithFloat(joined.hours).get());
    }
    return archivedResponse(*response);
}
