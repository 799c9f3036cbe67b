#pragma once
// A JSON Schema (draft 2020-12) checker for the keywords docs/korvan.schema.json
// uses, for the tests and the export's fuzz target, which must validate every
// korvan.json they make without a process per document. A schema that uses a
// keyword this checker does not know is refused (SchemaFaults), so the schema
// cannot grow past it unnoticed; tests/export/validate_json.py (python3-
// jsonschema) stays the full check of the exports the suite writes.
//
// Known: type (one or a list), const, properties, required,
// additionalProperties (a boolean or a schema), unevaluatedProperties
// (false, over properties of allOf and $ref), minProperties, maxProperties,
// items, minItems, maxItems, minimum, maximum, minLength, maxLength (in code
// points), pattern (ECMAScript, searched), allOf, $ref to "#/$defs/NAME";
// and the annotations $schema, $defs, title, description.

#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

namespace korvan::testing {

class JsonSchema {
 public:
  explicit JsonSchema(nlohmann::json schema);

  // What keeps the schema from being checked by this class: keywords it does
  // not know, references it cannot follow. Empty when it can check.
  const std::vector<std::string>& SchemaFaults() const { return schemaFaults_; }

  // The places (JSON pointers) where `document` breaks the schema, and why;
  // empty when it is valid.
  std::vector<std::string> Check(const nlohmann::json& document) const;

 private:
  void Survey(const nlohmann::json& schema, const std::string& where);
  const nlohmann::json* Resolve(const std::string& ref) const;
  // Checks `value` against `schema` at `path`; adds the names of the
  // properties it evaluated to `evaluated`.
  void CheckValue(const nlohmann::json& schema, const nlohmann::json& value,
                  const std::string& path, std::vector<std::string>& evaluated,
                  std::vector<std::string>& errors) const;

  nlohmann::json schema_;
  std::vector<std::string> schemaFaults_;
  // Every pattern of the schema, compiled once (a compile costs more than
  // the rest of a check).
  std::map<std::string, std::regex, std::less<>> patterns_;
};

}  // namespace korvan::testing
