#pragma once
// Map projections: the 192-byte projection record a map carries (and stores whole in its
// file), its set-up from the user's parameters, the forward and inverse transforms of the four
// geometries, latitude/longitude boxes and great-circle distances.
//
// The record is kept as its stored bytes (little-endian, byte for byte), so writing it is a
// copy and a record read from a file round-trips exactly. Every operation that computes with
// user numbers runs under the math guard; a floating-point fault gives the failure return.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace orva::common {
class BufferedFile;
}

namespace orva::geo {

constexpr double WORLD_UNITS_PER_PIXEL = 10.0;
constexpr double EARTH_RADIUS_KM = 6367.65;

// Geometry codes.
enum ProjectionGeometry : int16_t {
    PROJ_EQUIRECTANGULAR = 1,
    PROJ_LAMBERT = 2,
    PROJ_MERCATOR = 3,
    PROJ_POLAR = 4,
};

// Parameter sets: which fields of ProjectionParams a geometry uses.
constexpr int16_t kParamSetPolar = 19;    // central meridian, top, bottom
constexpr int16_t kParamSetOneTrue = 23;  // plus one true latitude (Equirectangular, Mercator)
constexpr int16_t kParamSetTwoTrue = 31;  // plus a second true latitude (Lambert)

constexpr std::size_t kProjectionRecordSize = 192;
constexpr std::size_t kProjectionBodySize = 188;  // the record without its two header words
constexpr std::size_t kProjectionParamsSize = 52;

// Latitude then longitude, degrees, north and east positive.
struct LatLon {
    double lat = 0.0;
    double lon = 0.0;
};

// South, west, north, east. West greater than east crosses the 180th meridian.
struct LatLonBox {
    double south = 0.0;
    double west = 0.0;
    double north = 0.0;
    double east = 0.0;
};

// The projection plane: x to the right, y upwards, world units.
struct WorldPoint {
    double x = 0.0;
    double y = 0.0;
};

// A pixel position (top-down). Forward results always lie in the 16-bit range.
struct PixelPoint {
    int x = 0;
    int y = 0;
};

// Pixel rectangle, right and bottom exclusive.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The user's parameters; its stored form is the 52-byte record (ToBytes / FromBytes).
struct ProjectionParams {
    uint16_t size = kProjectionParamsSize;
    uint16_t zero = 0;
    int16_t geometry = 0;
    int16_t width = 0;
    int16_t height = 0;
    int16_t parameterSet = 0;
    double centralMeridian = 0.0;
    double top = 0.0;
    double trueLat = 0.0;
    double trueLat2 = 0.0;
    double bottom = 0.0;

    std::array<uint8_t, kProjectionParamsSize> ToBytes() const;
    // Decodes 52 bytes (no checks beyond the length; ProjectionCreate checks the values).
    static std::optional<ProjectionParams> FromBytes(std::span<const uint8_t> bytes);
};

// The projection record: exactly the 192 stored bytes, read through typed accessors.
class MapProjection {
public:
    // Byte offsets of the fields.
    enum Offset : std::size_t {
        kBlockSize = 0,
        kBlockZero = 2,
        kGeometry = 4,
        kHemisphere = 6,
        kY0 = 8,
        kXc = 16,
        kPlaneWidth = 24,
        kPlaneHeight = 32,
        kImageWidth = 40,
        kImageHeight = 42,
        kDateLineFlag = 44,
        kPoleFlag = 46,
        kPlaneLeft = 48,
        kPlaneBottom = 56,
        kPlaneRight = 64,
        kPlaneTop = 72,
        kImageBox = 80,  // south, west, north, east
        kGeometryArea = 112,
    };

    MapProjection() = default;  // all zero: invalid until set up or read

    const std::array<uint8_t, kProjectionRecordSize>& Bytes() const { return bytes_; }

    uint16_t U16(std::size_t offset) const;
    int16_t I16(std::size_t offset) const;
    double F64(std::size_t offset) const;
    void SetU16(std::size_t offset, uint16_t v);
    void SetI16(std::size_t offset, int16_t v);
    void SetF64(std::size_t offset, double v);

    int16_t Geometry() const { return I16(kGeometry); }
    bool North() const { return I16(kHemisphere) != 0; }
    int Width() const { return I16(kImageWidth); }
    int Height() const { return I16(kImageHeight); }
    bool CrossesDateLine() const { return I16(kDateLineFlag) != 0; }
    bool ReachesPole() const { return I16(kPoleFlag) != 0; }
    // The image box stored at set-up.
    LatLonBox StoredBox() const;

    bool operator==(const MapProjection& other) const { return bytes_ == other.bytes_; }

private:
    std::array<uint8_t, kProjectionRecordSize> bytes_{};
};

// --- Set-up and the record ---------------------------------------------------------------

// A new projection, or nullopt when the parameters are refused.
// The parameters of a geometry, with the parameter set that geometry uses.
inline ProjectionParams MakeProjectionParams(int16_t geometry, int16_t width, int16_t height,
                                             double centralMeridian, double top, double bottom,
                                             double trueLat = 0.0, double trueLat2 = 0.0) {
    ProjectionParams p;
    p.geometry = geometry;
    p.parameterSet = geometry == PROJ_POLAR     ? kParamSetPolar
                     : geometry == PROJ_LAMBERT ? kParamSetTwoTrue
                                                : kParamSetOneTrue;
    p.width = width;
    p.height = height;
    p.centralMeridian = centralMeridian;
    p.top = top;
    p.bottom = bottom;
    p.trueLat = trueLat;
    p.trueLat2 = trueLat2;
    return p;
}
std::optional<MapProjection> ProjectionCreate(const ProjectionParams& params);
// Fills geometry, parameter set, width, height and the parameters the geometry uses; other
// fields keep their values. Fails on an invalid record or a params record of the wrong size.
bool ProjectionGetParams(const MapProjection& projection, ProjectionParams& params);
void ProjectionImageSize(const MapProjection& projection, int& width, int& height);
// True if the header words are wrong or the geometry code is not 1 to 4.
bool ProjectionIsInvalid(const MapProjection& projection);
// Clears the header words (the record becomes invalid) and releases it.
void ProjectionFree(std::optional<MapProjection>& projection);
void ProjectionFree(MapProjection& projection);
// 192, or 0 for an invalid record.
std::size_t ProjectionStoredSize(const MapProjection& projection);

// The 192 stored bytes of a valid record, or nullopt.
std::optional<std::array<uint8_t, kProjectionRecordSize>> ProjectionWrite(
    const MapProjection& projection);
// Writes the 192 bytes into `out` (at least 192 bytes); false if invalid or out is too small.
bool ProjectionWrite(const MapProjection& projection, std::span<uint8_t> out);
// Writes the 192 bytes to the file; true only if all 192 were written.
bool ProjectionWrite(common::BufferedFile& file, const MapProjection& projection);

// Reads a stored record (the first 192 bytes of `bytes`). A record from a file is hostile: a
// wrong header or geometry code, or parameters and derived constants that the set-up would
// not have produced (non-finite, out of range, inconsistent), give nullopt.
std::optional<MapProjection> ProjectionRead(std::span<const uint8_t> bytes);
// Reads 192 bytes from the file's position; nullopt if fewer were read or the record is bad.
std::optional<MapProjection> ProjectionRead(common::BufferedFile& file);
// A record from its last 188 bytes (formats that embed it without the header words); the
// header is supplied, then the same checks as ProjectionRead.
std::optional<MapProjection> ProjectionFromBody(std::span<const uint8_t> body);

// --- Transforms ----------------------------------------------------------------------------

// Forward transform to the plane (no pixel step); false on a fault.
bool ProjectionLatLonToWorld(const MapProjection& projection, LatLon point, WorldPoint& out);
// Inverse transform from the plane, ending with NormalizeLatLon; false on a fault.
bool ProjectionWorldToLatLon(const MapProjection& projection, WorldPoint point, LatLon& out);
WorldPoint ProjectionPixelToWorld(const MapProjection& projection, int x, int y);

// Forward transform, then plane to pixel. Points far outside the image are clamped to the
// 16-bit range (so they stay off the image). False on a fault.
bool ProjectionLatLonToPixel(const MapProjection& projection, LatLon point, PixelPoint& out);
// Pixel to plane, inverse transform, NormalizeLatLon. False only on a fault.
bool ProjectionPixelToLatLon(const MapProjection& projection, int x, int y, LatLon& out);

// Many points under one guard. ok (when given, as long as points) tells which points were
// transformed; answers how many were.
std::size_t ProjectionLatLonToPixels(const MapProjection& projection,
                                     std::span<const LatLon> points, std::span<PixelPoint> out,
                                     std::span<uint8_t> ok = {});
std::size_t ProjectionPixelsToLatLon(const MapProjection& projection,
                                     std::span<const PixelPoint> pixels, std::span<LatLon> out,
                                     std::span<uint8_t> ok = {});

// The box covering a pixel rectangle; false on a fault or an invalid record.
bool ProjectionRectToBox(const MapProjection& projection, PixelRect rect, LatLonBox& box);
// ProjectionRectToBox of the whole image.
bool ProjectionImageBox(const MapProjection& projection, LatLonBox& box);
// Great-circle km between two pixels; exactly 0 for the same pixel.
bool ProjectionPixelDistanceKm(const MapProjection& projection, PixelPoint a, PixelPoint b,
                               double& km);

// --- Helpers -----------------------------------------------------------------------------

bool GreatCircleKm(LatLon a, LatLon b, double& km);
// Clamps the latitude to ±90 and wraps the longitude into -180..180; true if anything changed.
bool NormalizeLatLon(LatLon& point);
double NormalizeLongitude(double lon);
// The longitude l relative to the central meridian m, in -180..180 for m, l in -180..180.
double LongitudeOffset(double m, double l);

bool BoxMake(double south, double west, double north, double east, LatLonBox& box);
void BoxClear(LatLonBox& box);
bool BoxIsInvalid(const LatLonBox& box);
bool BoxIsEmpty(const LatLonBox& box);
bool BoxContains(LatLon point, const LatLonBox& box);
bool BoxIntersect(const LatLonBox& a, const LatLonBox& b, LatLonBox& result);

// M(φ) = sign(φ)·ln(tan(|φ|/2 + 45°)).
double MercatorFunction(double latDegrees);

}  // namespace orva::geo
