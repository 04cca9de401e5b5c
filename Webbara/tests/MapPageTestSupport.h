#pragma once

// A map request class for the map pages' tests, registered for a map server kind of its own: it
// answers one of three plain pictures in turn (each execution the next), a PDF, a failure, or it
// takes longer than a short time limit.

#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Platform/Core/Threads/Thread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/tests/PictureTestSupport.h"

#include <atomic>
#include <vector>

enum class MapTestAnswer { picture, pdf, failure, slow };

class MapPageTestRequest : public SRMapRequest {
    OBJECT_CLASS(MapPageTestRequest)
public:
    static constexpr int32_t serverKind = 7;
    // The pictures are drawn here, on the main thread; the requests run on threads of their own.
    static void prepare()
    {
        pictures() = {solidColourPNG(600, 400, {0.9, 0.1, 0.1}), solidColourPNG(600, 400, {0.1, 0.2, 0.9}), solidColourPNG(600, 400, {0.1, 0.7, 0.2})};
        answer = MapTestAnswer::picture;
        executions = 0;
        SRMapRequest::registerClassForMapServer(serverKind, &staticClass());
    }
    static std::vector<Ref<Data>>& pictures()
    {
        static std::vector<Ref<Data>> made;
        return made;
    }
    static Ref<Data> pdf() { return Data::withString("%PDF-1.4\n% a map drawn elsewhere\n%%EOF\n"); }

    Ref<SRMapResponse> executeRequest() override
    {
        const int execution = executions++;
        auto response = make<SRMapResponse>();
        switch (answer.load()) {
        case MapTestAnswer::picture:
            response->setImageData(pictures()[execution % 3].get());
            break;
        case MapTestAnswer::pdf:
            response->setImageData(pdf().get());
            break;
        case MapTestAnswer::failure:
            response->setErrorMessage(String::withUTF8("The map server is away").get());
            break;
        case MapTestAnswer::slow:
            Thread::sleepForTimeInterval(1);
            response->setImageData(pictures()[0].get());
            break;
        }
        response->setVisibleMapSection(visibleMapSection());
        setMapResponse(response);
        return response;
    }

    static inline std::atomic<MapTestAnswer> answer {MapTestAnswer::picture};
    static inline std::atomic<int> executions {0};
};
