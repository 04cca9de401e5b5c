#pragma once

// A generated OSM map document as the map download answers it: blocks of streets on a grid near
// (8.5, 50.1) with names, refs, speeds and one-way streets, a bus stop, a house with its address,
// a closed forest and, every third block, the forest's multipolygon; every tenth block a village;
// the first block a ferry for heavy cars and a light one. The same seed gives the same bytes. And
// python3's xml.etree reading it, counting what the import must store.

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>

struct OSMMapDocumentOptions {
    unsigned seed = 1;
    int blocks = 10;
    // Villages name the places they lie in ("is_in"), which the import asks the locate server for.
    bool isInPlaces = false;
    // One street of the last block refers to a node the document lacks.
    bool wayWithMissingNode = false;
};

inline std::string generatedOSMMapDocument(const OSMMapDocumentOptions& options)
{
    std::mt19937 random(options.seed);
    std::uniform_real_distribution<double> jitter(-0.0004, 0.0004);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"test\">\n"
                       " <bounds minlat=\"50.1\" minlon=\"8.5\" maxlat=\"52.0\" maxlon=\"8.7\"/>\n";
    auto node = [&](int64_t id, double x, double y, const std::string& tags = {}) {
        std::string head = fmt::format(" <node id=\"{}\" lat=\"{:.7f}\" lon=\"{:.7f}\" version=\"1\"", id, y, x);
        text += tags.empty() ? head + "/>\n" : head + ">\n" + tags + " </node>\n";
    };
    auto tag = [](const std::string& key, const std::string& value) { return fmt::format("  <tag k=\"{}\" v=\"{}\"/>\n", key, value); };
    auto way = [&](int64_t id, const std::vector<int64_t>& refs, const std::string& tags) {
        text += fmt::format(" <way id=\"{}\" version=\"1\">\n", id);
        for (int64_t ref : refs)
            text += fmt::format("  <nd ref=\"{}\"/>\n", ref);
        text += tags + " </way>\n";
    };
    for (int block = 0; block < options.blocks; ++block) {
        const double x0 = 8.5 + (block % 50) * 0.004;
        const double y0 = 50.1 + (block / 50) * 0.004;
        const int64_t base = 1000000 + int64_t(block) * 100;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                node(base + row * 4 + column, x0 + column * 0.001 + jitter(random), y0 + row * 0.001 + jitter(random));
        for (int row = 0; row < 4; row += 3) {
            std::vector<int64_t> refs;
            for (int column = 0; column < 4; ++column)
                refs.push_back(base + row * 4 + column);
            if (options.wayWithMissingNode && block == options.blocks - 1 && row == 3)
                refs.push_back(base + 99);
            std::string tags = tag("highway", "residential") + tag("name", fmt::format("Straße {}-{}", block, row));
            if (random() % 3 == 0)
                tags += tag("oneway", "yes") + tag("maxspeed", "30");
            way(base + row, refs, tags);
        }
        way(base + 10, {base + 1, base + 5, base + 9, base + 13}, tag("highway", "primary") + tag("ref", "B 3") + tag("maxweight", "7.5"));
        node(base + 20, x0 + 0.0005, y0 + 0.0015, tag("highway", "bus_stop") + tag("name", "Müller &amp; Söhne"));
        node(base + 21, x0 + 0.0025, y0 + 0.0005);
        node(base + 22, x0 + 0.0026, y0 + 0.0005);
        node(base + 23, x0 + 0.0026, y0 + 0.0006);
        way(base + 20, {base + 21, base + 22, base + 23, base + 21},
            tag("building", "house") + tag("addr:street", fmt::format("Straße {}-0", block)) + tag("addr:housenumber", std::to_string(block % 40 + 1))
                + tag("addr:postcode", fmt::format("{:05d}", 60000 + block % 1000)) + tag("addr:city", "Musterstadt"));
        node(base + 30, x0 + 0.0031, y0 + 0.0021);
        node(base + 31, x0 + 0.0039, y0 + 0.0021);
        node(base + 32, x0 + 0.0039, y0 + 0.0029);
        way(base + 30, {base + 30, base + 31, base + 32, base + 30}, tag("landuse", "forest") + tag("name", "Stadtwald"));
        if (block % 3 == 0)
            text += fmt::format(" <relation id=\"{}\" version=\"1\">\n  <member type=\"way\" ref=\"{}\" role=\"outer\"/>\n"
                                "  <member type=\"node\" ref=\"{}\" role=\"\"/>\n{}{} </relation>\n",
                block + 1, base + 30, base + 20, tag("type", "multipolygon"), tag("landuse", "forest"));
        if (block % 10 == 0)
            node(base + 40, x0 + 0.002, y0 + 0.002,
                tag("place", "village") + tag("name", fmt::format("Dorf {}", block)) + (options.isInPlaces ? tag("is_in", "Nirgendwo, Musterstadt") : ""));
        if (block == 0) {
            way(base + 50, {base, base + 15}, tag("route", "ferry") + tag("motorcar", "yes") + tag("maxweight", "44") + tag("name", "Fähre"));
            way(base + 51, {base + 3, base + 12}, tag("route", "ferry") + tag("motorcar", "yes") + tag("maxweight", "40"));
        }
    }
    return text + "</osm>\n";
}

// What python3's xml.etree counts in the document by the import's rules: nodes, ways whose nodes
// are all there split into highways (a highway tag, or a ferry for cars over 40 t) and others,
// named objects of each, named-node copies (nodes with a classifying tag), stored relations and
// addresses.
inline const char* const pythonOSMMapCounts = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
classifying = {'place', 'natural', 'highway', 'railway', 'waterway', 'landuse', 'building', 'amenity', 'leisure', 'public_transport'}
tags = lambda e: {t.get('k'): t.get('v') for t in e.findall('tag')}
nodes = {n.get('id'): tags(n) for n in root.findall('node')}
c = dict(nodes=len(nodes), namedNodes=0, kindNodes=0, highways=0, namedHighways=0, ways=0, namedWays=0, relations=0, locations=0)
for t in nodes.values():
    c['namedNodes'] += 'name' in t
    c['kindNodes'] += any(k in classifying for k in t)
    c['locations'] += any(k.startswith('addr:') for k in t)
stored = set()
for w in root.findall('way'):
    if not all(nd.get('ref') in nodes for nd in w.findall('nd')): continue
    t = tags(w)
    try: weight = int(float(t.get('maxweight', '0')))
    except ValueError: weight = 0
    heavy = t.get('route') == 'ferry' and t.get('motorcar') == 'yes' and weight > 40
    kind = 'highways' if 'highway' in t or heavy else 'ways'
    c[kind] += 1
    c['named' + kind[0].upper() + kind[1:]] += 'name' in t
    if kind == 'ways':
        stored.add(w.get('id'))
        c['locations'] += any(k.startswith('addr:') for k in t)
for r in root.findall('relation'):
    t = tags(r)
    members = [m.get('ref') for m in r.findall('member') if m.get('type') == 'way']
    if all(m in stored for m in members) and t.get('type') in ('boundary', 'multipolygon') and (t.get('landuse') in ('reservoir', 'forest') or t.get('natural') == 'grassland'):
        c['relations'] += 1
print(' '.join('%s=%d' % (k, c[k]) for k in sorted(c)))
)";

// What python3's xml.etree reads as the highways' links by the import's rules, a line each, sorted:
// "H id node,ids" for every highway, "I highway position node" for every intermediate and
// "N id lon lat count" for every node, its count of highway positions as the map keeps it (99 for
// the only position at a highway's end, "(nil)" for none).
inline const char* const pythonOSMHighwayLinks = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
nodes = {n.get('id'): n for n in root.findall('node')}
tags = lambda e: {t.get('k'): t.get('v') for t in e.findall('tag')}
positions, ends, lines = {}, set(), []
for w in root.findall('way'):
    refs = [nd.get('ref') for nd in w.findall('nd')]
    if not all(r in nodes for r in refs): continue
    t = tags(w)
    try: weight = int(float(t.get('maxweight', '0')))
    except ValueError: weight = 0
    if 'highway' not in t and not (t.get('route') == 'ferry' and t.get('motorcar') == 'yes' and weight > 40): continue
    lines.append('H %s %s' % (w.get('id'), ','.join(refs)))
    for i, r in enumerate(refs):
        lines.append('I %s %d %s' % (w.get('id'), i, r))
        positions[r] = positions.get(r, 0) + 1
        if len(refs) >= 2 and i in (0, len(refs) - 1): ends.add(r)
for i, n in nodes.items():
    count = positions.get(i, 0)
    text = '(nil)' if count == 0 else str(99 if count == 1 and i in ends else count)
    lines.append('N %s %.7f %.7f %s' % (i, float(n.get('lon')), float(n.get('lat')), text))
print('\n'.join(sorted(lines)))
)";

// The output of one of the scripts above reading the file; nil when python3 did not run.
inline std::optional<std::string> python3ReadingOSMMap(const char* script, const std::string& path)
{
    auto arguments = MutableArray::array();
    arguments->addObject(String::withUTF8("-c").get());
    arguments->addObject(String::withUTF8(script).get());
    arguments->addObject(String::withUTF8(path).get());
    Ref<Data> output;
    Ref<Data> error;
    if (Task::run(*String::withUTF8("/usr/bin/python3"), arguments.get(), nullptr, &output, &error) != 0)
        return std::nullopt;
    std::string line = output ? std::string(output->view()) : std::string();
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}
