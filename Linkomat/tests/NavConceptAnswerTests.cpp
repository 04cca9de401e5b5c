/*
 * Checks how answer texts of the telematics service are scanned and what the response objects make
 * of them. The first tests cover the general scanners, which turn elements into texts,
 * dictionaries and lists; the later ones run the scanner of an operation, which fills a response
 * object passed in, and then question that object. Expected values are mostly compared as compact
 * renderings, so a failure shows the whole structure. Longer answers come from fixture files,
 * short ones stand in the test.
 */
#include "Baserik/tests/CompactRendering.h"
#include "Baserik/tests/FixtureFiles.h"
#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Linkomat/NavConcept/NavConceptExtension.h"
#include "Linkomat/NavConcept/SRNavConceptResponses.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Date.h"

#include <gtest/gtest.h>


namespace {

// A file that cannot be read gives an empty text, so the test fails at its expectations and not
// here.
Ref<String> answerFixture(const char* name)
{
    return String::withUTF8(readFileContents(std::string(TEST_FIXTURES_DIR "/") + name).value_or(""));
}

std::string rendered(const Ref<Object>& value) { return render(value.get()); }

TEST(NavConceptAnswers, ElementsBecomeTextsKeyValueDictionariesListsAndNestedDictionaries)
{
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    // Repeated names are the subtle part. When T is the only entry so far, a second T turns the
    // result into a list of both; with S already present, the second T replaces the first and the
    // result stays a dictionary. Once it is a list, a following text element is left out.
    const Case cases[] = {
        {"texts and a nested dictionary", "<A>1</A><B><C>x</C></B>", R"({A:"1",B:{C:"x"}})"},
        {"empty names and contents are passed over", "<A></A><B>2</B>", R"({B:"2"})"},
        {"key-value element", "<NewDataVALUES><KEY>a</KEY><VALUE>1</VALUE><KEY>b</KEY><VALUE><X>y</X></VALUE></NewDataVALUES>",
            R"({NewDataVALUES:{a:"1",b:{X:"y"}}})"},
        {"list element", "<ROWLIST><ROW><N>1</N></ROW><ROW><N>2</N></ROW></ROWLIST>", R"({ROWLIST:[{N:"1"},{N:"2"}]})"},
        {"a namesake of the only entry makes a list", "<T><N>1</N></T><T><N>2</N></T>", R"([{N:"1"},{N:"2"}])"},
        {"a third one is appended", "<T><N>1</N></T><T><N>2</N></T><T><N>3</N></T>", R"([{N:"1"},{N:"2"},{N:"3"}])"},
        {"texts after the list are left out", "<T><N>1</N></T><T><N>2</N></T><S>x</S>", R"([{N:"1"},{N:"2"}])"},
        {"a second entry keeps the dictionary", "<S>x</S><T><N>1</N></T><T><N>2</N></T>", R"({S:"x",T:{N:"2"}})"},
        {"no elements", "plain", "{}"},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        EXPECT_EQ(rendered(scanDictionaryFromString(*String::withUTF8(example.text))), example.expected);
    }
    // A value counts only after a key: "lost" comes before the first key and is dropped, and "w"
    // replaces "v", because the key k still applies.
    EXPECT_EQ(rendered(scanKeyValueDicFromString(*"<VALUE>lost</VALUE><KEY>k</KEY><VALUE>v</VALUE><VALUE>w</VALUE>"_s)), R"({k:"w"})");
    // The names of the elements are dropped and each content is read as a dictionary, so the plain
    // text in B yields an empty one.
    EXPECT_EQ(rendered(scanListFromString(*"<A><N>1</N></A><B>text</B>"_s)), R"([{N:"1"},{}])");
}

TEST(NavConceptAnswers, TagSearchGoesDepthFirstThenOnward)
{
    // Two VALUE elements at different depths: the nested one comes first in the text and must win
    // over the later one at the top level.
    auto text = "<A><B><VALUE><N>1</N></VALUE></B></A><VALUE><N>2</N></VALUE>"_s;
    EXPECT_EQ(rendered(scanDictionaryFromContentOfTag(*text, *"VALUE"_s)), R"({N:"1"})");
    // A branch without the tag does not end the search; it goes on with the next sibling, C.
    EXPECT_EQ(rendered(scanDictionaryFromContentOfTag(*"<A><B>x</B></A><C><VALUE><N>3</N></VALUE></C>"_s, *"VALUE"_s)), R"({N:"3"})");
    // Nil tells a missing tag from one that was found with empty content.
    EXPECT_EQ(scanDictionaryFromContentOfTag(*"<A><B>x</B></A>"_s, *"VALUE"_s), nullptr);
}

TEST(NavConceptAnswers, ItemListsFollowOnlyTheFirstElementOfEachLevel)
{
    auto response = make<SRNavConceptGetCarsResponse>();
    scanNavConceptGetCarsResponseFromString(*answerFixture("cars-answer.xml"), response.get());
    // The entity in the last name stays "&amp;" as it stands in the answer: scanning does not
    // decode it.
    EXPECT_EQ(rendered(Ref<Object>(response->carDics())),
        R"([{ID:"17",NAME:"MZ-AB 123",GROUPS:{GROUP:"timber"}},{ID:"18",NAME:"MZ-CD 456"},{ID:"19",NAME:"WI-EF 789 &amp; trailer"}])");

    // Without a SOAP body the answer is read from its first element.
    auto workers = make<SRNavConceptGetWorkerResponse>();
    // The path runs through GetWorkerResult, Worker and SYNC_WORKERv1VALUES to VALUE, whose
    // content becomes one entry of the list.
    scanNavConceptGetWorkerResponseFromString(
        *"<GetWorkerResult><Worker><SYNC_WORKERv1VALUES><VALUE><NAME>Jan</NAME></VALUE></SYNC_WORKERv1VALUES></Worker></GetWorkerResult>"_s,
        workers.get());
    EXPECT_EQ(rendered(Ref<Object>(workers->workerDics())), R"([{NAME:"Jan"}])");

    // Any other first element ends the reading.
    auto events = make<SRNavConceptGetEventsResponse>();
    // The Events element would match, but it stands second; with Fault in first place nothing is
    // read.
    scanNavConceptGetEventsResponseFromString(*"<Fault>x</Fault><Events><EVENTENTRYVALUES><VALUE><N>1</N></VALUE></EVENTENTRYVALUES></Events>"_s,
        events.get());
    // Nil and not an empty list, because a response makes its list on the first add.
    EXPECT_EQ(events->eventDics(), nullptr);
    // Passing no response must be harmless; returning without a crash is the whole check.
    scanNavConceptGetPosesResponseFromString(*answerFixture("cars-answer.xml"), nullptr);
}

TEST(NavConceptAnswers, RouteEntriesBecomePositionsWithTheirStartTimes)
{
    auto response = make<SRNavConceptGetRoutesOverviewResponse>();
    scanNavConceptGetRoutesOverviewResponseFromString(*answerFixture("routes-answer.xml"), response.get());
    // The assertions guard the accesses below, which would otherwise go through a null list or
    // past its end.
    ASSERT_TRUE(response->mapPresentableDics());
    ASSERT_EQ(response->mapPresentableDics()->count(), 2u);
    Object* first = response->mapPresentableDics()->objectAtIndex(0);
    // The entries are read by key, as a caller that knows nothing of their class would do; the
    // "d:" in the rendering shows that the coordinate is a number and not a text.
    EXPECT_EQ(render(first->valueForKey(*"x"_s).get()), "d:8.25");
    EXPECT_EQ(render(first->valueForKey(*"y"_s).get()), "d:49.5");
    // Taken from the second entry, so a time that was only set on the first would be noticed. The
    // cast also demands a real date, not its text.
    auto* date = as<Date>(response->mapPresentableDics()->objectAtIndex(1)->valueForKey(*"date"_s).get());
    ASSERT_TRUE(date);
    EXPECT_EQ(date->descriptionWithCalendarFormat(*"%Y-%m-%d %H:%M:%S"_s)->utf8(), "2024-03-05 11:45:10");

    // The entries are map-presentable: a map request shows each at its position.
    auto map = make<SRMapRequest>();
    map->addPresentableObjects(response->mapPresentableDics());
    ASSERT_EQ(map->locations()->count(), 2u);
    auto* location = as<SRMapLocation>(map->locations()->objectAtIndex(0));
    // Compares pointers: the location must refer to the very entry of the response, not to a copy.
    EXPECT_EQ(location->presentableObject(), first);
    // x comes first and y second, the values checked on the entry above.
    EXPECT_EQ(location->point(), makePoint(8.25, 49.5));
    EXPECT_EQ(map->presentableObjects()->count(), 2u);
}

TEST(NavConceptAnswers, PositionRangeAndOperationResults)
{
    auto range = make<SRNavConceptGetMinMaxPosResponse>();
    // Here the elements lie inside a SOAP body, one level deeper than in the cases without one.
    scanNavConceptGetMinMaxPosResponseFromString(
        *"<soap:Body><GetMinMaxPosIdsResponse><GetMinMaxPosIdsResult><MinID>10</MinID><MaxID>99</MaxID></GetMinMaxPosIdsResult>"
         "</GetMinMaxPosIdsResponse></soap:Body>"_s,
        range.get());
    // The quotes belong to the rendering and show that the limits are kept as texts, not converted
    // to numbers.
    EXPECT_EQ(rendered(Ref<Object>(range->min())), "\"10\"");
    EXPECT_EQ(rendered(Ref<Object>(range->max())), "\"99\"");

    struct FileCase {
        const char* result;
        bool success;
    };
    // Both conditions are needed: 7 with "true" succeeds, 0 with "true" fails on the file id, and
    // 7 with "false" fails on "OK".
    for (FileCase example : {FileCase {"<OK>true</OK><FILEID>7</FILEID>", true}, FileCase {"<OK>true</OK><FILEID>0</FILEID>", false},
             FileCase {"<OK>false</OK><FILEID>7</FILEID>", false}}) {
        auto file = make<SRNavConceptSendFileResponse>();
        scanNavConceptSendFileResponseFromString(
            *String::format("<SendFileResponse><SendFileResult>%s</SendFileResult></SendFileResponse>", example.result), file.get());
        EXPECT_EQ(file->success(), example.success) << example.result;
    }

    auto added = make<SRNavConceptItemAddOrderResponse>();
    // The KEY "0" makes the row the entry "0" of the dictionary, which is where ID() looks; its
    // CODE "1" releases the ID "A-5". Success is decided separately, by State.
    scanNavConceptItemAddOrderResponseFromString(
        *"<ItemAddOrdersResponse><ItemAddOrdersResult><State>Ok</State><Result><NewDataRESPONSERowVALUES><KEY>0</KEY><VALUE>"
         "<ID>A-5</ID><CODE>1</CODE></VALUE></NewDataRESPONSERowVALUES></Result></ItemAddOrdersResult></ItemAddOrdersResponse>"_s,
        added.get());
    EXPECT_TRUE(added->success());
    EXPECT_EQ(rendered(added->ID()), "\"A-5\"");

    auto deleted = make<SRNavConceptDeleteOrderResponse>();
    // "OK" is "true" inside, but the outer element has a different name than the scanner expects,
    // so nothing is taken over and the outcome stays a failure.
    scanNavConceptDeleteOrderResponseFromString(*"<OtherResponse><DeleteOrdersResult><OK>true</OK></DeleteOrdersResult></OtherResponse>"_s,
        deleted.get());
    EXPECT_FALSE(deleted->success());

    auto orders = make<SRNavConceptGetOrdersResponse>();
    // Asked before any answer was set, the response must give an empty list and not nil.
    EXPECT_EQ(rendered(orders->tourDics()), "[]");
    scanNavConceptGetOrdersResponseFromString(*"<GetOrdersResponse><GetOrdersResult><OK>true</OK><Tour><Stops><STOP>1</STOP></Stops>"
                                               "<Head><NR>T-1</NR></Head></Tour></GetOrdersResult></GetOrdersResponse>"_s,
        orders.get());
    EXPECT_TRUE(orders->success());
    // Tour is a dictionary with the entries Stops and Head; their names fall away and their
    // contents, {STOP:"1"} and {NR:"T-1"}, become the elements, in the order of the answer.
    EXPECT_EQ(rendered(orders->tourDics()), R"([{STOP:"1"},{NR:"T-1"}])");
}

} // namespace
