// The party as a JSON document (--export).
#pragma once

#include <string>

#include "program/party.h"

namespace keldoran {

// The whole party: the format's name and version, the save's name, the
// party's name, and per member its roster number, name, offset, digest and
// every field (value, text, limits and step). UTF-8, two blanks an indent,
// the same bytes for the same save.
std::string ExportDocument(const Party& party, const PartyTables& tables, const std::string& saveName);

}  // namespace keldoran
