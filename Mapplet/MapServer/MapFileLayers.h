#pragma once

#include "Platform/Core/Values/String.h"

#include <set>
#include <string>

// The names of the layers a map configuration file (a map server "mapfile") defines: the NAME of
// each LAYER block itself, not of the blocks inside it. Keywords are read without regard to case,
// texts in single or double quotes, "#" starts a comment. Empty (logged) when the file cannot be
// read.
std::set<std::string> layerNamesOfMapFile(const String& path);
