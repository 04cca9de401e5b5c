#pragma once

#include <string>
#include <string_view>

// The class name written for an object of another class than the platform's value classes:
// older and concrete class names become the names that every reader knows ("GSFoo" and
// "NSConcreteFoo" become "NSFoo", zones "NSTimeZone", "FBHintPath" "SRHintPath").
std::string normalizedArchiveClassName(std::string_view className);

// One string per distinct class name for the life of the process, so that writers compare and
// index class names by address. Thread-safe.
const std::string& internedArchiveClassName(std::string_view className);

// The class that a name read from an archive stands for: the dictionary and array names of older
// writers become "NSDictionary" and "NSArray", "FBMapLocation" "SRMapLocation", "NSPointValue"
// "NSValue", and any name containing "Number" becomes "NSNumber"; other names stay.
std::string aliasedArchiveClassName(std::string_view archivedName);
