#pragma once
// Member-by-member reading of the portal's JSON answers into the dadezo records.
//
// A required member must be present in an object with its JSON type; an optional member may be
// absent or null (it then holds no value). Kind rules: a text is a JSON string, an integer is any
// JSON number (a fraction is cut toward zero; a boolean or a numeric string is refused), a
// floating-point value is any JSON number, a boolean is a JSON boolean (0 and 1 are refused), a
// list is a JSON array read element by element, a record is read by its own from_json.
// Every refusal raises nlohmann::json's exception; the pipeline catches it.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace dadezo::jsonread {

using json = nlohmann::json;

template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};

inline std::int64_t readInteger(const json &j)
{
    if (j.is_number_integer())
        return j.get<std::int64_t>();
    if (j.is_number_unsigned())
        return static_cast<std::int64_t>(j.get<std::uint64_t>());
    if (j.is_number_float()) {
        const double d = std::trunc(j.get<double>());
        // 2^63 as a double; beyond it the conversion would be undefined.
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            throw json::out_of_range::create(406, "number out of the 64-bit range: " + j.dump(), &j);
        return static_cast<std::int64_t>(d);
    }
    throw json::type_error::create(302, std::string("type must be number, but is ") + j.type_name(), &j);
}

template <class T> void readValue(const json &j, T &out)
{
    if constexpr (std::is_same_v<T, std::int64_t>) {
        out = readInteger(j);
    } else if constexpr (std::is_same_v<T, double>) {
        if (!j.is_number())
            throw json::type_error::create(302, std::string("type must be number, but is ") + j.type_name(),
                                           &j);
        out = j.get<double>();
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>) {
        out = j.get<T>(); // refuses every other JSON type
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array())
            throw json::type_error::create(302, std::string("type must be array, but is ") + j.type_name(),
                                           &j);
        T list;
        list.reserve(j.size());
        for (const auto &element : j) {
            list.emplace_back();
            readValue(element, list.back());
        }
        out = std::move(list);
    } else {
        from_json(j, out); // a nested record
    }
}

// A required member: the value must be an object holding the key.
template <class T> void required(const json &j, const char *key, T &out)
{
    readValue(j.at(key), out);
}

// An optional member: absent, null, or a value that is not an object leave no value.
template <class T> void optional(const json &j, const char *key, std::optional<T> &out)
{
    if (!j.is_object()) {
        out.reset();
        return;
    }
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        out.reset();
        return;
    }
    T value{};
    readValue(*it, value);
    out = std::move(value);
}

} // namespace dadezo::jsonread
