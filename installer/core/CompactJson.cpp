/*
 * Writes nlohmann Json values as compact JSON text and reads text back while keeping every
 * non-integer number exactly as written. Parse runs nlohmann's SAX parser into DocumentBuilder,
 * which stores each such number with NumberText as a binary value marked by kNumberTextSubtype,
 * keeps object members in document order and refuses nesting beyond maxDepth. Write walks a value
 * recursively and prints number texts back verbatim, so "1.50" comes out as "1.50" and is not
 * reformatted as a double. IsNumberText and NumberTextOf let callers tell these values apart from
 * other binaries and read their text.
 */
#include "CompactJson.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

namespace CompactJson {

namespace {

constexpr std::uint64_t kNumberTextSubtype = 0x4e54; // "NT"

void writeString(std::string &out, const std::string &utf8)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        switch (unit) {
        case u'\b': out += "\\b"; break;
        case u'\t': out += "\\t"; break;
        case u'\n': out += "\\n"; break;
        case u'\f': out += "\\f"; break;
        case u'\r': out += "\\r"; break;
        case u'"': out += "\\\""; break;
        case u'\\': out += "\\\\"; break;
        case u'/': out += "\\/"; break;
        default:
            if (unit < 32 || unit > 127) {
                out += "\\u";
                out += hex[(unit >> 12) & 0xf];
                out += hex[(unit >> 8) & 0xf];
                out += hex[(unit >> 4) & 0xf];
                out += hex[unit & 0xf];
            } else {
                out += char(unit);
            }
        }
    }
    out += '"';
}

void writeDouble(std::string &out, double value)
{
    // JSON has no literal for NaN or infinity, so these are written as null.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[32];
    // to_chars without a format gives the shortest text that reads back to the same double, such
    // as "0.1" for 0.1, and this fits easily in 32 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void writeValue(std::string &out, const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        out += "null";
        break;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        break;
    case Json::value_t::number_float:
        writeDouble(out, value.get<double>());
        break;
    case Json::value_t::string:
        writeString(out, value.get_ref<const std::string &>());
        break;
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            writeString(out, it.key());
            out += ':';
            writeValue(out, it.value());
        }
        out += '}';
        break;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json &element : value) {
            if (!first)
                out += ',';
            first = false;
            writeValue(out, element);
        }
        out += ']';
        break;
    }
    // Only binaries made by NumberText can be written. They go out as raw, unquoted text, so they
    // read back as numbers.
    case Json::value_t::binary:
        if (!IsNumberText(value))
            throw Json::type_error::create(317, "a binary value cannot be written as JSON text", nullptr);
        out += NumberTextOf(value);
        break;
    case Json::value_t::discarded:
        throw Json::type_error::create(317, "a discarded value cannot be written as JSON text", nullptr);
    }
}

/// Builds the document like nlohmann's own DOM parser, but keeps the text of every
/// number that is not a plain 64-bit integer.
class DocumentBuilder : public nlohmann::json_sax<Json>
{
public:
    explicit DocumentBuilder(std::size_t maxDepth) : m_maxDepth(maxDepth) {}

    Json root;

    bool null() override { return put(Json(nullptr)); }
    bool boolean(bool value) override { return put(Json(value)); }
    bool number_integer(number_integer_t value) override { return put(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return put(Json(value)); }
    // nlohmann reports two kinds of number here, each with its source text: decimal or exponent
    // numbers, and integers too large for 64 bits. Keeping that text preserves digits a double
    // would round, as in 18446744073709551616 or 0.10000000000000000001.
    bool number_float(number_float_t, const string_t &text) override { return put(NumberText(text)); }
    bool string(string_t &value) override { return put(Json(std::move(value))); }
    bool binary(binary_t &value) override { return put(Json::binary(std::move(value))); }

    bool start_object(std::size_t) override
    {
        // Example: with maxDepth 2, "[[1]]" parses, but "[[[1]]]" fails at the third bracket
        // because two containers are already open. Returning false stops the parse, and Parse
        // answers nullopt.
        if (m_open.size() >= m_maxDepth)
            return false;
        Json *object = place(Json::object());
        m_open.push_back({object, nullptr});
        return true;
    }
    bool key(string_t &name) override
    {
        Open &open = m_open.back();
        Members &members = open.node->get_ref<Json::object_t &>();
        // The object keeps document order in a plain list; its names are found through
        // a hash set of their positions once it is past a handful, so that reading an
        // object costs time in proportion to its members. A repeated name keeps its
        // first place and takes the last value.
        const std::size_t at = members.size();
        // The new name is appended before the search so that the hash and compare functors, which
        // work by position, can see it; a duplicate removes it again.
        members.emplace_back(std::move(name), Json());
        // Example: {"a":1,"b":2,"a":3} finds "a" at position 0 and yields {"a":3,"b":2}.
        if (at < kIndexFrom) {
            for (std::size_t i = 0; i < at; ++i) {
                if (members[i].first == members[at].first) {
                    members.pop_back();
                    m_member = &members[i].second;
                    return true;
                }
            }
            m_member = &members[at].second;
            return true;
        }
        // The index is built on the ninth name (position 8) and seeded with the earlier positions.
        // The functors hold a pointer to the member list, so stored positions stay usable as the
        // list grows.
        if (!open.names) {
            open.names = std::make_unique<NameIndex>(at + 1, NameHash{&members}, NameEqual{&members});
            for (std::size_t i = 0; i < at; ++i)
                open.names->insert(i);
        }
        const auto [seen, added] = open.names->insert(at);
        if (!added) {
            members.pop_back();
            m_member = &members[*seen].second;
            return true;
        }
        m_member = &members[at].second;
        return true;
    }
    bool end_object() override
    {
        // Closing drops the container's name index along with its Open entry.
        m_open.pop_back();
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (m_open.size() >= m_maxDepth)
            return false;
        Json *array = place(Json::array());
        m_open.push_back({array, nullptr});
        return true;
    }
    bool end_array() override
    {
        m_open.pop_back();
        return true;
    }
    // Any syntax error stops the parse without throwing, so Parse answers nullopt.
    bool parse_error(std::size_t, const std::string &, const Json::exception &) override { return false; }

private:
    // An ordered object's members: a vector of name and value pairs.
    using Members = std::vector<Json::object_t::value_type, Json::object_t::allocator_type>;
    static constexpr std::size_t kIndexFrom = 8;

    // Positions in an object's member list, hashed and compared by their names.
    struct NameHash
    {
        const Members *members;
        std::size_t operator()(std::size_t i) const { return std::hash<std::string>()((*members)[i].first); }
    };
    struct NameEqual
    {
        const Members *members;
        bool operator()(std::size_t a, std::size_t b) const { return (*members)[a].first == (*members)[b].first; }
    };
    using NameIndex = std::unordered_set<std::size_t, NameHash, NameEqual>;

    struct Open
    {
        Json *node;
        std::unique_ptr<NameIndex> names; // objects past kIndexFrom members only
    };

    bool put(Json &&value)
    {
        place(std::move(value));
        return true;
    }

    // Puts value where the parser is: the root, the end of the open array, or the member
    // whose key came last. A container's address stays valid while it is open, because
    // nothing is added to its parent until it closes.
    Json *place(Json &&value)
    {
        if (m_open.empty()) {
            root = std::move(value);
            return &root;
        }
        // In an object the value goes into the slot that key() chose, since the parser sends a key
        // before every member value.
        Json &parent = *m_open.back().node;
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *m_member = std::move(value);
        return m_member;
    }

    std::size_t m_maxDepth;
    std::vector<Open> m_open;
    Json *m_member = nullptr;
};

} // namespace

std::string Write(const Json &value)
{
    std::string out;
    writeValue(out, value);
    return out;
}

std::optional<Json> Parse(std::string_view text, std::size_t maxDepth)
{
    DocumentBuilder builder(maxDepth);
    // Strict mode rejects anything after the first value, as in "1 2", and comments are not
    // accepted.
    if (!Json::sax_parse(text, &builder, Json::input_format_t::json, true, false))
        return std::nullopt;
    return std::move(builder.root);
}

Json NumberText(std::string_view text)
{
    // The text's characters become the binary bytes one for one, so NumberTextOf gives the same
    // characters back.
    return Json::binary(Json::binary_t::container_type(text.begin(), text.end()), kNumberTextSubtype);
}

bool IsNumberText(const Json &value)
{
    if (!value.is_binary())
        return false;
    const auto &binary = value.get_binary();
    return binary.has_subtype() && binary.subtype() == kNumberTextSubtype;
}

std::string_view NumberTextOf(const Json &value)
{
    if (!IsNumberText(value))
        return {};
    const auto &bytes = value.get_binary();
    // The view points into the value's own bytes and is valid only while that value lives
    // unchanged.
    return std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

} // namespace CompactJson
