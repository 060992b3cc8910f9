#pragma once

// A validator for the part of JSON Schema (draft 2020-12) that
// docs/json-schema.json uses: type, properties, required, items, enum,
// const, additionalProperties, minimum, oneOf and local $ref. Any other
// keyword is an error, so that the schema cannot outgrow what is checked.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// The places where document breaks schema, one message each; empty when it conforms.
std::vector<std::string> SchemaErrors(const nlohmann::json& schema, const nlohmann::json& document);
