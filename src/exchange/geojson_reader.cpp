/*
 * Reads a GeoJSON FeatureCollection into flat arrays and hands its features out one by one, or
 * declines so that the caller can turn to OGR. Read loads the file and passes its text to Parse,
 * which checks the request and the head of the text, then runs GeoJsonParser over it. The parser
 * appends coordinates, points and labels to the arrays and closes each feature with the arrays'
 * sizes at that moment. A Decline throws out of the whole descent, and the half-filled object is
 * dropped. SelectedCount rewinds, and Next cuts each feature out between two neighbouring end
 * marks.
 */
#include "exchange/geojson_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <system_error>

#include "exchange/vector_file.h"

namespace orva::exchange {

namespace {

// Deeper documents go to OGR: a MultiPolygon's position lies at depth 8, a few collections
// deeper still.
constexpr int kMaxDepth = 32;
// Bigger files too: OGR streams them, where this reader holds the whole text and its
// coordinates (and the desktop program waits for it).
constexpr off_t kMaxBytes = off_t(256) << 20;

// Why the reader gives a file to OGR. Thrown inside the parser only, caught by Parse.
struct Declined {
    // Points at a string literal in every use, so it is still valid when the stack has unwound and
    // Parse copies it out.
    const char* why;
};

// The noreturn mark matters to callers: Utf8Sequence, for one, leaves its length unset on the
// branch that ends here.
[[noreturn]] void Decline(const char* why) {
    throw Declined{why};
}

// The kind fixes how many arrays Coordinates expects around the numbers: one for a Point, two for
// a LineString, three for a Polygon, four for a MultiPolygon.
enum class GeometryKind {
    Point,
    MultiPoint,
    LineString,
    MultiLineString,
    Polygon,
    MultiPolygon,
    Collection
};

// Names match exactly, case included. `kind` keeps its old value when the name is unknown.
bool KindNamed(std::string_view name, GeometryKind& kind) {
    static const struct {
        std::string_view name;
        GeometryKind kind;
    } kinds[] = {{"Point", GeometryKind::Point},
                 {"MultiPoint", GeometryKind::MultiPoint},
                 {"LineString", GeometryKind::LineString},
                 {"MultiLineString", GeometryKind::MultiLineString},
                 {"Polygon", GeometryKind::Polygon},
                 {"MultiPolygon", GeometryKind::MultiPolygon},
                 {"GeometryCollection", GeometryKind::Collection}};
    for (const auto& k : kinds)
        if (k.name == name) {
            kind = k.kind;
            return true;
        }
    return false;
}

// OGR finds a field by its name without regard to ASCII case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded; bytes of 0x80 and more compare as they are, so an accented
        // letter matches only itself.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Whether OGR surely takes the value as text: it makes a field of date and time values from
// strings that parse as dates or times, and such strings start with a digit (or a sign).
bool SurelyText(std::string_view s) {
    // The first character that is not blank decides: "Main St" is text, " 12 May" is not. An empty
    // or all-blank string proves nothing and gives false.
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        return !((c >= '0' && c <= '9') || c == '+' || c == '-');
    }
    return false;
}

// OGR's name of the layer of a file whose collection has no name: the file's name without its
// folder and its last extension.
std::string BaseName(const std::string& path) {
    // "/data/roads.v2.geojson" gives "roads.v2"; a path without a slash is taken from its start.
    const size_t slash = path.rfind('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

// The coordinate systems OGR reads as longitude and latitude on WGS 84 and plots unchanged.
bool PlainLatLon(std::string_view crsName) {
    // Whichever of these names a file gives, Position reads longitude first, even though EPSG
    // itself lists latitude first for 4326.
    return crsName == "urn:ogc:def:crs:OGC:1.3:CRS84" || crsName == "urn:ogc:def:crs:EPSG::4326" ||
           crsName == "EPSG:4326";
}

}  // namespace

// A strict JSON parser over the whole text that writes the features straight into their arrays.
class GeoJsonParser {
public:
    // The text, the request and the features are only referred to, so they must outlive the
    // parser.
    GeoJsonParser(std::string_view text, const VectorRequest& request, GeoJsonFeatures& out)
        : p_(text.data()), end_(text.data() + text.size()), label_(request.label), out_(out) {}

    void Document(const std::string& path, const std::string& layer) {
        bool type = false, features = false, name = false, crs = false;
        std::string layerName = BaseName(path);
        bool nameKnown = true;
        Object([&](std::string_view key) {
            if (key == "type") {
                Once(type);
                if (String(value_) != "FeatureCollection") Decline("not a FeatureCollection");
            } else if (key == "features") {
                Once(features);
                Array([&] { Feature(); });
            } else if (key == "name") {
                Once(name);
                if (Peek() == '"') {
                    layerName = String(value_);
                } else {
                    // A name that is no string is not a reason to decline yet; it matters only
                    // when the request asks for a layer.
                    nameKnown = false;
                    SkipValue();
                }
            } else if (key == "crs") {
                Once(crs);
                Crs();
            } else {
                SkipValue();
            }
        });
        SkipBlanks();
        if (p_ != end_) Decline("text after the collection");
        // Members may come in any order, so whatever depends on several of them, or on all
        // features, waits until the closing brace.
        if (!type || !features) Decline("not a FeatureCollection");
        if (!layer.empty() && (!nameKnown || layer != layerName))
            Decline("a layer name OGR may read otherwise");
        // One value that is surely text settles the field, as Properties has already declined
        // values other than strings and null. A file whose labels are all null or like "12" is
        // declined here.
        if (!label_.empty() && !labelIsText_) Decline("a label field OGR may not hold as text");
    }

private:
    const char* p_;
    const char* end_;
    // Raised by Enter and lowered where Object, Array and Position end. It also bounds the
    // recursion, and with it the use of the stack.
    int depth_ = 0;
    const std::string& label_;
    GeoJsonFeatures& out_;
    // Two buffers, so that reading a string value leaves the key of its member intact.
    std::string key_, value_;  // decoded strings with escapes (others are read in place)
    std::string labelKey_;     // the label field's name as the file spells it
    bool labelIsText_ = false;

    // --- JSON ---

    void SkipBlanks() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    // Leaves p_ on the character it returns, never at the end of the text, so callers may read *p_
    // or step over it without a further check.
    char Peek() {
        SkipBlanks();
        if (p_ == end_) Decline("the file ends early");
        return *p_;
    }
    void Expect(char c) {
        if (Peek() != c) Decline("not well-formed JSON");
        ++p_;
    }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++p_;
        return true;
    }
    // JSON leaves open which of two equal members counts, so a repeat of a member that matters
    // here is not resolved but declined.
    static void Once(bool& seen) {
        if (seen) Decline("a member given twice");
        seen = true;
    }
    // Counts the document's object as 1. A MultiPolygon's position comes to 8: document, features,
    // feature, geometry, polygons, polygon, ring, position.
    void Enter() {
        if (++depth_ > kMaxDepth) Decline("nested deeper than the reader goes");
    }

    // Calls member(key) at each member's value.
    template <class Member>
    void Object(Member&& member) {
        Expect('{');
        Enter();
        if (!Take('}')) {
            do {
                if (Peek() != '"') Decline("not well-formed JSON");
                const std::string_view key = String(key_);
                Expect(':');
                // The key may lie in key_, which the keys of a nested object overwrite. A callback
                // must be done with its key before it reads a value that can hold an object.
                member(key);
            } while (Take(','));
            Expect('}');
        }
        --depth_;
    }
    // Calls element() at each element.
    template <class Element>
    void Array(Element&& element) {
        Expect('[');
        Enter();
        if (!Take(']')) {
            // After a trailing comma, as in [1,], element() meets the bracket and declines,
            // because none of the readers passed in accepts it as a value.
            do element();
            while (Take(','));
            Expect(']');
        }
        --depth_;
    }

    // Compares at p_ itself, so callers Peek first to get past blanks. What follows the word is
    // left to the next Take or Expect: "nullx" fails there.
    void Literal(std::string_view word) {
        if (size_t(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            Decline("not well-formed JSON");
        p_ += word.size();
    }

    // Skipped values are still checked in full: a bad escape or an integer beyond 64 bits in a
    // member nobody needs declines the whole file.
    void SkipValue() {
        switch (Peek()) {
            case '{':
                Object([&](std::string_view) { SkipValue(); });
                return;
            case '[':
                Array([&] { SkipValue(); });
                return;
            case '"':
                String(value_);
                return;
            case 't':
                Literal("true");
                return;
            case 'f':
                Literal("false");
                return;
            case 'n':
                Literal("null");
                return;
            default:
                Number();
                return;
        }
    }

    // Reads exactly four digits without looking for the end of the text; the caller must have made
    // sure they are there. "20ac" gives 0x20AC.
    static unsigned Hex(const char* s) {
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s[i];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= unsigned(c - 'A' + 10);
            else
                Decline("a bad escape in a string");
        }
        return v;
    }
    // 0x20AC takes the three-byte branch and becomes E2 82 AC. Surrogates and zero do not get
    // here, as String declines them first.
    static void AppendUtf8(std::string& s, unsigned c) {
        if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            s += char(0xC0 | (c >> 6));
            s += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        } else {
            s += char(0xF0 | (c >> 18));
            s += char(0x80 | ((c >> 12) & 0x3F));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        }
    }
    // Checks the UTF-8 sequence that starts at p_ (a byte of 0x80 or more) and steps over it.
    void Utf8Sequence() {
        const auto byte = [&](ptrdiff_t i) { return (unsigned char)p_[i]; };
        const unsigned char b = byte(0);
        int n;
        unsigned low = 0x80, high = 0xBF;  // the second byte's range
        // C0 and C1 are left out because they could only start an overlong form of an ASCII
        // character. The narrower second bytes after E0 and F0 shut out overlong forms too, and
        // the one after F4 keeps the value within U+10FFFF.
        if (b >= 0xC2 && b <= 0xDF)
            n = 2;
        else if (b >= 0xE0 && b <= 0xEF) {
            n = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            Decline("text that is not UTF-8");
        }
        // Must come before the continuation bytes are read, or a sequence cut off by the end of
        // the text would be read past it.
        if (end_ - p_ < n) Decline("text that is not UTF-8");
        if (byte(1) < low || byte(1) > high) Decline("text that is not UTF-8");
        for (int i = 2; i < n; ++i)
            if (byte(i) < 0x80 || byte(i) > 0xBF) Decline("text that is not UTF-8");
        p_ += n;
    }

    // The string at p_ (at its opening quote): in place when it has no escapes, else decoded
    // into `buffer`. Valid until the buffer is used again.
    std::string_view String(std::string& buffer) {
        Expect('"');
        const char* start = p_;
        // The plain run before the first escape.
        for (;;) {
            if (p_ == end_) Decline("the file ends early");
            const unsigned char c = (unsigned char)*p_;
            // The view ends before the closing quote, while the increment moves p_ past it.
            if (c == '"') return std::string_view(start, size_t(p_++ - start));
            if (c == '\\') break;
            if (c < 0x20) Decline("a control character in a string");
            if (c >= 0x80)
                Utf8Sequence();
            else
                ++p_;
        }
        // p_ still stands on the backslash, so the loop below starts with the escape itself. From
        // here on the text is copied, since the decoded string differs from the file's bytes.
        buffer.assign(start, size_t(p_ - start));
        for (;;) {
            if (p_ == end_) Decline("the file ends early");
            const unsigned char c = (unsigned char)*p_;
            if (c == '"') {
                ++p_;
                return buffer;
            }
            if (c < 0x20) Decline("a control character in a string");
            if (c >= 0x80) {
                const char* s = p_;
                Utf8Sequence();
                buffer.append(s, size_t(p_ - s));
                continue;
            }
            if (c != '\\') {
                buffer += char(c);
                ++p_;
                continue;
            }
            if (end_ - p_ < 2) Decline("the file ends early");
            const char e = p_[1];
            p_ += 2;
            switch (e) {
                case '"':
                    buffer += '"';
                    break;
                case '\\':
                    buffer += '\\';
                    break;
                case '/':
                    buffer += '/';
                    break;
                case 'b':
                    buffer += '\b';
                    break;
                case 'f':
                    buffer += '\f';
                    break;
                case 'n':
                    buffer += '\n';
                    break;
                case 'r':
                    buffer += '\r';
                    break;
                case 't':
                    buffer += '\t';
                    break;
                case 'u': {
                    if (end_ - p_ < 4) Decline("the file ends early");
                    unsigned u = Hex(p_);
                    p_ += 4;
                    // A low half may only follow a high one, which takes it along below; met here,
                    // it has no partner.
                    if (u >= 0xDC00 && u <= 0xDFFF) Decline("a lone surrogate in a string");
                    if (u >= 0xD800 && u <= 0xDBFF) {
                        if (end_ - p_ < 6 || p_[0] != '\\' || p_[1] != 'u')
                            Decline("a lone surrogate in a string");
                        // p_ already stands behind the first four digits, so the second escape's
                        // digits start two characters on, after its backslash and u.
                        const unsigned low = Hex(p_ + 2);
                        if (low < 0xDC00 || low > 0xDFFF) Decline("a lone surrogate in a string");
                        p_ += 6;
                        // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) +
                        // 0x200 = 0x1F600.
                        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                    }
                    // OGR's texts end at a zero character.
                    if (u == 0) Decline("a zero character in a string");
                    AppendUtf8(buffer, u);
                    break;
                }
                default:
                    Decline("a bad escape in a string");
            }
        }
    }

    // A JSON number, exactly: integers as OGR takes them (a 64-bit integer made a double), the
    // others correctly rounded. Numbers beyond a double's range (or a 64-bit integer's) go to OGR.
    double Number() {
        SkipBlanks();
        // The form is checked by hand before from_chars sees it, because from_chars alone would
        // also take texts JSON forbids, such as "inf" or "1.".
        const char* start = p_;
        const auto digit = [&] { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; };
        if (p_ != end_ && *p_ == '-') ++p_;
        if (!digit()) Decline("not well-formed JSON");
        // A leading zero stands alone: of "012" only the 0 is read, and the caller then declines
        // at the 1, where it expects a comma or a bracket.
        if (*p_ == '0')
            ++p_;
        else
            while (digit()) ++p_;
        bool integer = true;
        if (p_ != end_ && *p_ == '.') {
            integer = false;
            ++p_;
            if (!digit()) Decline("not well-formed JSON");
            while (digit()) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digit()) Decline("not well-formed JSON");
            while (digit()) ++p_;
        }
        if (integer) {
            int64_t v = 0;
            const auto r = std::from_chars(start, p_, v);
            if (r.ec != std::errc() || r.ptr != p_) Decline("an integer beyond 64 bits");
            // Integers above 2^53 may round: 9007199254740993 becomes 9007199254740992. "-0" loses
            // its sign on this way, while "-0.0" keeps it below.
            return double(v);
        }
        double v = 0;
        const auto r = std::from_chars(start, p_, v);
        if (r.ec != std::errc() || r.ptr != p_) Decline("a number beyond the range of a double");
        return v;
    }

    // --- GeoJSON ---

    void Crs() {
        bool type = false, properties = false, name = false;
        std::string crsName;
        Object([&](std::string_view key) {
            if (key == "type") {
                Once(type);
                if (String(value_) != "name") Decline("a coordinate system OGR must interpret");
            } else if (key == "properties") {
                Once(properties);
                Object([&](std::string_view k) {
                    if (k != "name") Decline("a coordinate system OGR must interpret");
                    Once(name);
                    crsName = String(value_);
                });
            } else {
                Decline("a coordinate system OGR must interpret");
            }
        });
        // `name` is set only inside properties, so this also covers a crs without properties or
        // with empty ones. A crs of null has already declined at Object's opening brace.
        if (!type || !name || !PlainLatLon(crsName))
            Decline("a coordinate system OGR must interpret");
    }

    void Feature() {
        bool type = false, geometry = false, properties = false;
        Object([&](std::string_view key) {
            if (key == "type") {
                Once(type);
                if (String(value_) != "Feature") Decline("a feature that is not a Feature");
            } else if (key == "geometry") {
                Once(geometry);
                if (Peek() == 'n')
                    Literal("null");
                else
                    Geometry();
            } else if (key == "properties") {
                Once(properties);
                Properties();
            } else if (key == "crs") {
                Decline("a coordinate system OGR must interpret");
            } else {
                SkipValue();
            }
        });
        // Geometry and properties may be absent or null; their flags serve only to catch repeats.
        if (!type) Decline("a feature that is not a Feature");
        // These are running totals, not the feature's own counts. Two lines labelled "A1" and then
        // a point labelled "B" give {2, 0, 2} and {2, 1, 3}. A feature without geometry or label
        // repeats the totals before it, and still counts as a feature.
        out_.features_.push_back({out_.partEnds_.size(), out_.points_.size(), out_.labels_.size()});
    }

    void Properties() {
        if (Peek() == 'n') {
            Literal("null");
            return;
        }
        if (Peek() != '{') Decline("properties that are not an object");
        if (label_.empty()) {
            // Without a label field nothing here is kept, but the object must still be
            // well-formed.
            SkipValue();
            return;
        }
        bool seen = false;
        Object([&](std::string_view key) {
            if (!SameNameIgnoringCase(key, label_)) {
                SkipValue();
                return;
            }
            // The first spelling met holds for the whole file, not just this feature: "Name" in
            // one feature and "NAME" in a later one decline.
            if (labelKey_.empty())
                labelKey_.assign(key);
            else if (labelKey_ != key)
                Decline("two fields OGR would both find by the label's name");
            Once(seen);
            if (Peek() == 'n') {
                // Null appends nothing, so the feature gets an empty label, just as when the field
                // is missing.
                Literal("null");
            } else if (Peek() == '"') {
                const std::string_view text = String(value_);
                labelIsText_ = labelIsText_ || SurelyText(text);
                out_.labels_.append(text);
            } else {
                Decline("a label field OGR may not hold as text");
            }
        });
    }

    void Geometry() {
        bool type = false, coordinates = false, geometries = false;
        // Only a placeholder until the type is read; each use below is guarded by `type`.
        GeometryKind kind = GeometryKind::Point;
        const char* coordinatesAt = nullptr;  // coordinates met before the type
        Object([&](std::string_view key) {
            if (key == "type") {
                Once(type);
                if (!KindNamed(String(value_), kind))
                    Decline("a geometry of a kind the reader does not know");
                // The member geometries were already read into the arrays when this type turns up,
                // so a mismatch can only decline the file.
                if (geometries && kind != GeometryKind::Collection)
                    Decline("a geometry that is not GeoJSON");
            } else if (key == "coordinates") {
                Once(coordinates);
                if (type && kind == GeometryKind::Collection)
                    Decline("a geometry that is not GeoJSON");
                if (type) {
                    Coordinates(kind);
                } else {
                    // Blanks are skipped first so that the mark lies on the value itself. The
                    // value is then passed over, as its shape cannot be judged without the kind.
                    coordinatesAt = (SkipBlanks(), p_);
                    SkipValue();
                }
            } else if (key == "geometries") {
                Once(geometries);
                if (type && kind != GeometryKind::Collection)
                    Decline("a geometry that is not GeoJSON");
                // Nested geometries append to the same arrays without an end mark of their own, so
                // a collection, however deep, becomes the lines and points of one feature.
                Array([&] { Geometry(); });
            } else if (key == "crs") {
                Decline("a coordinate system OGR must interpret");
            } else {
                SkipValue();
            }
        });
        if (!type) Decline("a geometry without a type");
        // A collection must have geometries and no coordinates, every other kind the reverse.
        if (kind == GeometryKind::Collection ? !geometries || coordinates
                                             : !coordinates || geometries)
            Decline("a geometry that is not GeoJSON");
        // A second pass for {"coordinates":[1,2],"type":"Point"}: p_ goes back to [1,2], now read
        // as a Point, then returns to just behind the geometry's closing brace so that the feature
        // goes on from there.
        if (coordinatesAt) {
            const char* after = p_;
            p_ = coordinatesAt;
            // Object has already lowered the depth. Raising it again makes the nesting limit fall
            // at the same place whichever member comes first.
            ++depth_;  // as deep as where they stand
            Coordinates(kind);
            --depth_;
            p_ = after;
        }
    }

    // Parts and points in the order OGR hands them out: every ring and line a part (empty ones
    // left out), points where they come.
    void Coordinates(GeometryKind kind) {
        switch (kind) {
            case GeometryKind::Point: {
                SkipBlanks();
                // Looks ahead for "[]", which is consumed and gives no point. Otherwise p_ goes
                // back, because Position expects to read the bracket itself.
                const char* at = p_;
                Expect('[');
                if (Take(']')) return;  // an empty point
                p_ = at;
                out_.points_.push_back(Position());
                return;
            }
            case GeometryKind::MultiPoint:
                Array([&] { out_.points_.push_back(Position()); });
                return;
            case GeometryKind::LineString:
                Part();
                return;
            case GeometryKind::MultiLineString:
            case GeometryKind::Polygon:
                Array([&] { Part(); });
                return;
            case GeometryKind::MultiPolygon:
                // The grouping into polygons is not kept: one polygon with one ring and another
                // with two give three parts in a row.
                Array([&] { Array([&] { Part(); }); });
                return;
            // Geometry never asks for this kind, since it declines a collection that has
            // coordinates.
            case GeometryKind::Collection:
                return;
        }
    }
    void Part() {
        const size_t begin = out_.coords_.size();
        Array([&] { out_.coords_.push_back(Position()); });
        // With 5 coordinates stored, a line of 3 adds the end mark 8. An empty one adds none, so
        // the marks strictly rise and no part is empty.
        if (out_.coords_.size() > begin) out_.partEnds_.push_back(out_.coords_.size());
    }
    // [x, y] or [x, y, z]: longitude and latitude (a height is read and left).
    geo::LatLon Position() {
        Expect('[');
        Enter();
        geo::LatLon p;
        p.lon = Number();
        Expect(',');
        p.lat = Number();
        // A third number must still be valid, and a fourth declines at the bracket expected next.
        if (Take(',')) Number();
        Expect(']');
        --depth_;
        return p;
    }
};

std::unique_ptr<GeoJsonFeatures> GeoJsonFeatures::Parse(std::string_view text,
                                                        const std::string& path,
                                                        const VectorRequest& request,
                                                        std::string* declined) {
    const auto no = [&](const char* why) {
        if (declined) *declined = why;
        return nullptr;
    };
    if (!request.where.empty()) return no("an attribute filter");
    if (request.charSet != 0) return no("a character set named");
    // The comparison ignores case, so "ID" declines too. An empty label, meaning none is wanted,
    // differs in length and passes.
    if (SameNameIgnoringCase(request.label, "id"))
        return no("a label field OGR may take from the features' ids");
    // Members by which other drivers of OGR claim a collection of features as theirs.
    const std::string_view head = text.substr(0, 65536);
    for (std::string_view claim : {"esriGeometry", "\"geometryType\"", "\"spatialReference\"",
                                   "\"coordRefSys\"", "\"conformsTo\""})
        if (head.find(claim) != std::string_view::npos)
            return no("a file another driver of OGR may claim");
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<GeoJsonFeatures> features(new GeoJsonFeatures);
    features->path_ = path;
    // About one position in 24 bytes of a coordinate-heavy file.
    features->coords_.reserve(text.size() / 24);
    try {
        GeoJsonParser(text, request, *features).Document(path, request.layer);
    } catch (const Declined& d) {
        return no(d.why);
    } catch (const std::bad_alloc&) {
        return no("too big to hold");
    }
    // Labels and coordinates were copied, so nothing in the result refers to `text`; Read relies
    // on this when it frees its buffer on return.
    return features;
}

std::unique_ptr<GeoJsonFeatures> GeoJsonFeatures::Read(const std::string& path,
                                                       const VectorRequest& request,
                                                       std::string* declined) {
    const auto no = [&](const char* why) {
        if (declined) *declined = why;
        return nullptr;
    };
    const size_t dot = path.rfind('.');
    // The last dot may belong to a folder: "data.d/roads" gives ".d/roads", which matches neither
    // name and declines.
    const std::string extension = dot == std::string::npos ? "" : path.substr(dot);
    if (!SameNameIgnoringCase(extension, ".geojson") && !SameNameIgnoringCase(extension, ".json"))
        return no("not named as GeoJSON");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return no("the file does not open");
    struct stat st;
    // Asked of the open descriptor, so the size is that of the very file being read, even if the
    // path is replaced meanwhile. An empty file declines; one of exactly kMaxBytes is still read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        st.st_size > kMaxBytes) {
        ::close(fd);
        return no("not a regular file of a size the reader holds");
    }
    // With nothrow a failed allocation gives null instead of an exception: the loop is skipped,
    // the descriptor is still closed, and the file declines.
    std::unique_ptr<char[]> text(new (std::nothrow) char[size_t(st.st_size)]);
    size_t size = 0;
    while (text && size < size_t(st.st_size)) {
        // A read may bring fewer bytes than asked for, so the loop goes on from where it stopped.
        const ssize_t n = ::read(fd, text.get() + size, size_t(st.st_size) - size);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 means the file has shrunk since fstat; the size check below then declines
        // it.
        if (n <= 0) break;
        size += size_t(n);
    }
    ::close(fd);
    if (!text || size != size_t(st.st_size)) return no("the file does not read");
    return Parse(std::string_view(text.get(), size), path, request, declined);
}

int64_t GeoJsonFeatures::SelectedCount() {
    // Every feature counts, those without geometry too, because Parse declines a request with a
    // filter.
    next_ = 0;
    return int64_t(features_.size());
}

bool GeoJsonFeatures::Next(VectorFeature& feature) {
    if (next_ >= features_.size()) return false;
    // A feature starts where the one before it ended, the first at zero. With ends {2, 0, 2} and
    // {2, 1, 3}, the second has no lines, point 0 and the one label byte at offset 2.
    const Ends from = next_ ? features_[next_ - 1] : Ends{};
    const Ends to = features_[next_++];
    // The caller's vectors keep their capacity from feature to feature.
    feature.lines.resize(to.parts - from.parts);
    // Parts are also chained across features: with part ends 5 and 8, a feature that owns only the
    // second part takes coordinates 5 to 7.
    size_t begin = from.parts ? partEnds_[from.parts - 1] : 0;
    for (size_t i = from.parts; i < to.parts; ++i) {
        feature.lines[i - from.parts].assign(coords_.begin() + ptrdiff_t(begin),
                                             coords_.begin() + ptrdiff_t(partEnds_[i]));
        begin = partEnds_[i];
    }
    feature.points.assign(points_.begin() + ptrdiff_t(from.points),
                          points_.begin() + ptrdiff_t(to.points));
    feature.label.assign(labels_, from.label, to.label - from.label);
    // The caller's object is reused, so attributes left from an earlier feature must go; this
    // reader fills in none.
    feature.attributes.clear();
    return true;
}

}  // namespace orva::exchange
