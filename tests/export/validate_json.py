#!/usr/bin/python3
"""Validates a JSON document against a JSON Schema (draft 2020-12).

    validate_json.py SCHEMA DOCUMENT

Exit status 0 when the document is valid, 1 when it is not (each error on a
line of its own), 2 for a schema that is no valid schema, 77 when Debian's
python3-jsonschema is not installed.
"""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed (scripts/install-deps installs it)")
    sys.exit(77)

with open(sys.argv[1], encoding="utf-8") as f:
    schema = json.load(f)
with open(sys.argv[2], encoding="utf-8") as f:
    document = json.load(f)
validator = jsonschema.Draft202012Validator
try:
    validator.check_schema(schema)
except jsonschema.SchemaError as error:
    print(f"the schema is not valid: {error.message}")
    sys.exit(2)
errors = sorted(validator(schema).iter_errors(document), key=lambda e: list(e.absolute_path))
for error in errors:
    path = "/".join(str(p) for p in error.absolute_path)
    print(f"{path or '(document)'}: {error.message}")
sys.exit(1 if errors else 0)
