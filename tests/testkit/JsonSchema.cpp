/*
 * Walks a schema and a value side by side and gathers a message for each mismatch instead of
 * stopping at the first one. Check handles each keyword of a schema object on its own and calls
 * itself for subschemas, lengthening the path as it goes down into the value, so a message starts
 * with its place, such as "/rows/2". Mismatches go into the shared errors list, while a reference
 * that is not local or an unknown type name throws.
 */
#include "JsonSchema.h"

#include <set>

namespace {

using Json = nlohmann::json;

// Skipped without a check. The schemas under "$defs" take effect only when a "$ref" leads to them,
// so an unsupported keyword in a definition that is not referenced goes unreported.
const std::set<std::string> annotations = {"$schema", "$id", "$defs", "title", "description"};

class Validator {
public:
    explicit Validator(const Json& root) : root_(root) {}

    void Check(const Json& schema, const Json& value, const std::string& at,
               std::vector<std::string>& errors) const {
        for (const auto& [keyword, argument] : schema.items()) {
            if (annotations.count(keyword))
                continue;
            // The path stays the same because a reference changes the schema, not the place in the
            // value. Keywords beside "$ref" are still checked, since the loop goes on.
            if (keyword == "$ref")
                Check(resolve(argument.get<std::string>()), value, at, errors);
            else if (keyword == "type")
                checkType(argument, value, at, errors);
            else if (keyword == "enum")
                checkEnum(argument, value, at, errors);
            else if (keyword == "const") {
                if (value != argument)
                    errors.push_back(at + ": not " + argument.dump());
            } else if (keyword == "minimum") {
                // A value that is not a number passes here; rejecting it is left to "type". The
                // bound itself is allowed: with a minimum of 0, 0 passes and -1 is reported.
                if (value.is_number() && value.get<double>() < argument.get<double>())
                    errors.push_back(at + ": below " + argument.dump());
            } else if (keyword == "properties") {
                // Absent properties pass, as only "required" reports those.
                if (value.is_object())
                    for (const auto& [name, sub] : argument.items())
                        if (value.contains(name))
                            Check(sub, value[name], at + "/" + name, errors);
            } else if (keyword == "required") {
                if (value.is_object())
                    for (const Json& name : argument)
                        if (!value.contains(name.get<std::string>()))
                            errors.push_back(at + ": " + name.get<std::string>() + " missing");
            } else if (keyword == "additionalProperties") {
                // Takes the whole schema, because the names that count as known stand in the
                // sibling "properties".
                checkAdditional(schema, argument, value, at, errors);
            } else if (keyword == "items") {
                if (value.is_array())
                    for (std::size_t i = 0; i < value.size(); ++i)
                        Check(argument, value[i], at + "/" + std::to_string(i), errors);
            } else if (keyword == "oneOf") {
                checkOneOf(argument, value, at, errors);
            } else {
                // Reported even when the value is fine. Inside a oneOf option it makes that option
                // fail.
                errors.push_back("schema keyword not supported: " + keyword);
            }
        }
    }

private:
    const Json& resolve(const std::string& ref) const {
        if (ref.rfind("#/", 0) != 0)
            throw std::runtime_error("only local references: " + ref);
        // Dropping the "#" leaves a JSON pointer: "#/$defs/row" becomes "/$defs/row". at() throws
        // when the target does not exist.
        return root_.at(Json::json_pointer(ref.substr(1)));
    }

    static bool isType(const std::string& type, const Json& value) {
        if (type == "object")
            return value.is_object();
        if (type == "array")
            return value.is_array();
        if (type == "string")
            return value.is_string();
        if (type == "boolean")
            return value.is_boolean();
        if (type == "null")
            return value.is_null();
        // Goes by how the number is stored, so 3 is an integer but a parsed 3.0, held as floating
        // point, is not.
        if (type == "integer")
            return value.is_number_integer();
        if (type == "number")
            return value.is_number();
        throw std::runtime_error("unknown type " + type);
    }

    static void checkType(const Json& argument, const Json& value, const std::string& at,
                          std::vector<std::string>& errors) {
        bool ok = false;
        // With a list, one fitting type is enough: null against ["string", "null"] fails the first
        // and passes the second.
        if (argument.is_array()) {
            for (const Json& type : argument)
                ok = ok || isType(type.get<std::string>(), value);
        } else {
            ok = isType(argument.get<std::string>(), value);
        }
        if (!ok)
            errors.push_back(at + ": " + value.dump() + " is not of type " + argument.dump());
    }

    static void checkEnum(const Json& argument, const Json& value, const std::string& at,
                          std::vector<std::string>& errors) {
        for (const Json& allowed : argument)
            if (allowed == value)
                return;
        errors.push_back(at + ": " + value.dump() + " not in " + argument.dump());
    }

    void checkAdditional(const Json& schema, const Json& argument, const Json& value,
                         const std::string& at, std::vector<std::string>& errors) const {
        if (!value.is_object())
            return;
        // Without "properties" this is an empty object, so every member of the value counts as
        // additional.
        const Json properties = schema.value("properties", Json::object());
        for (const auto& [name, sub] : value.items()) {
            if (properties.contains(name))
                continue;
            // False reports each extra member and a schema object checks it; true meets neither
            // branch and lets it pass.
            if (argument.is_boolean() && !argument.get<bool>())
                errors.push_back(at + ": unexpected property " + name);
            else if (argument.is_object())
                Check(argument, sub, at + "/" + name, errors);
        }
    }

    void checkOneOf(const Json& argument, const Json& value, const std::string& at,
                    std::vector<std::string>& errors) const {
        std::size_t matches = 0;
        std::vector<std::string> why;
        for (const Json& option : argument) {
            // Each option gets its own list, so the mismatches of a rejected option do not count
            // against the value when another one fits.
            std::vector<std::string> optionErrors;
            Check(option, value, at, optionErrors);
            if (optionErrors.empty())
                ++matches;
            else
                why.insert(why.end(), optionErrors.begin(), optionErrors.end());
        }
        // Two matches are as wrong as none, but only with none are the options' own messages added
        // to show why each failed.
        if (matches != 1) {
            errors.push_back(at + ": matches " + std::to_string(matches) + " of oneOf");
            if (matches == 0)
                errors.insert(errors.end(), why.begin(), why.end());
        }
    }

    // Only a reference, used to resolve "$ref" from the top, so the schema must outlive the
    // validator.
    const Json& root_;
};

} // namespace

std::vector<std::string> SchemaErrors(const nlohmann::json& schema,
                                      const nlohmann::json& document) {
    std::vector<std::string> errors;
    Validator(schema).Check(schema, document, "", errors);
    return errors;
}
