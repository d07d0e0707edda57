// The projection record: its stored bytes, the parameters record, and reading a hostile
// record back with every derived field checked.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/buffered_file.h"
#include "projection/projection.h"
#include "projection/projection_internal.h"

namespace orva::geo {
using namespace detail;

namespace {

// The tolerance is relative for large values and absolute for small ones, because scale never
// drops below 1. A stored 2000 may differ by about 2e-6, a stored 0.001 by 1e-9.
bool Close(double stored, double expected) {
    // This test has to come first. An infinite stored value would make both the difference and the
    // tolerance infinite, and the comparison below would then pass.
    if (!std::isfinite(stored)) return false;
    double scale = std::max({1.0, std::fabs(stored), std::fabs(expected)});
    return std::fabs(stored - expected) <= 1e-9 * scale;
}

// A stored record is accepted only when its parameters pass the set-up and every field the
// transforms divide by or add matches what the set-up derives from them (within rounding of
// another math library). The stored bytes themselves are kept, so a record round-trips.
bool StoredRecordSound(const MapProjection& p) {
    if (!HeaderValid(p)) return false;
    ProjectionParams params;
    // The parameters come out of the very record under test, and SetUp then derives a second
    // record, ref, from them to compare with. GetParamsImpl looks at the size and zero fields of
    // params on entry, so they keep their defaults here.
    if (!GetParamsImpl(p, params)) return false;
    MapProjection ref;
    {
        MathGuard guard;
        if (!SetUp(params, ref, guard) || guard.Faulted()) return false;
    }
    // SetUp writes the hemisphere only for Lambert and polar maps. For the other two the stored
    // value must equal what a fresh MapProjection holds.
    if (p.I16(M::kHemisphere) != ref.I16(M::kHemisphere)) return false;
    static constexpr std::size_t kDoubles[] = {M::kY0,          M::kXc,        M::kPlaneWidth,
                                               M::kPlaneHeight, M::kPlaneLeft, M::kPlaneBottom,
                                               M::kPlaneRight,  M::kPlaneTop};
    for (std::size_t off : kDoubles)
        if (!Close(p.F64(off), ref.F64(off))) return false;
    // Every double up to the end of the record is compared, including slots this geometry leaves
    // unwritten. It also catches fields in the wrong order: a Lambert record storing 30 as the
    // higher true latitude and 60 as the lower is refused, since SetUp sorts them and ref holds 60
    // and 30.
    for (std::size_t off = M::kGeometryArea; off < kProjectionRecordSize; off += 8)
        if (!Close(p.F64(off), ref.F64(off))) return false;
    // The stored image box and its flags are kept as written; they only need to be sane.
    LatLonBox box = p.StoredBox();
    if (!std::isfinite(box.south) || !std::isfinite(box.west) || !std::isfinite(box.north) ||
        !std::isfinite(box.east) || BoxIsInvalidImpl(box))
        return false;
    int16_t pole = p.I16(M::kPoleFlag), dateLine = p.I16(M::kDateLineFlag);
    return (pole == 0 || pole == 1) && (dateLine == 0 || dateLine == 1);
}

}  // namespace

// --- ProjectionParams ----------------------------------------------------------------------

std::array<uint8_t, kProjectionParamsSize> ProjectionParams::ToBytes() const {
    // Six 16-bit fields fill bytes 0 to 11 and five doubles follow from byte 12, so the last one
    // ends at byte 52. There is no padding, and FromBytes has to use the same offsets.
    std::array<uint8_t, kProjectionParamsSize> b{};
    Store(b.data() + 0, size);
    Store(b.data() + 2, zero);
    Store(b.data() + 4, geometry);
    Store(b.data() + 6, width);
    Store(b.data() + 8, height);
    Store(b.data() + 10, parameterSet);
    Store(b.data() + 12, std::bit_cast<uint64_t>(centralMeridian));
    Store(b.data() + 20, std::bit_cast<uint64_t>(top));
    Store(b.data() + 28, std::bit_cast<uint64_t>(trueLat));
    Store(b.data() + 36, std::bit_cast<uint64_t>(trueLat2));
    Store(b.data() + 44, std::bit_cast<uint64_t>(bottom));
    return b;
}

std::optional<ProjectionParams> ProjectionParams::FromBytes(std::span<const uint8_t> bytes) {
    // Extra bytes are ignored. A result only means that there were enough bytes: size, zero and
    // the values are taken as they stand, and SetUp judges them later.
    if (bytes.size() < kProjectionParamsSize) return std::nullopt;
    const uint8_t* b = bytes.data();
    ProjectionParams p;
    p.size = Load<uint16_t>(b + 0);
    p.zero = Load<uint16_t>(b + 2);
    p.geometry = Load<int16_t>(b + 4);
    p.width = Load<int16_t>(b + 6);
    p.height = Load<int16_t>(b + 8);
    p.parameterSet = Load<int16_t>(b + 10);
    p.centralMeridian = LoadF64(b + 12);
    p.top = LoadF64(b + 20);
    p.trueLat = LoadF64(b + 28);
    p.trueLat2 = LoadF64(b + 36);
    p.bottom = LoadF64(b + 44);
    return p;
}

// --- MapProjection -------------------------------------------------------------------------

uint16_t MapProjection::U16(std::size_t offset) const {
    // An offset whose field would run past the record reads as 0, so a caller can't tell that from
    // a stored zero. A field ending exactly at the last byte is still read.
    return offset + 2 <= bytes_.size() ? Load<uint16_t>(bytes_.data() + offset) : 0;
}
int16_t MapProjection::I16(std::size_t offset) const {
    return offset + 2 <= bytes_.size() ? Load<int16_t>(bytes_.data() + offset) : 0;
}
double MapProjection::F64(std::size_t offset) const {
    return offset + 8 <= bytes_.size() ? LoadF64(bytes_.data() + offset) : 0.0;
}
void MapProjection::SetU16(std::size_t offset, uint16_t v) {
    // A write that would not fit whole is dropped without any report, and no part of it reaches
    // the record.
    if (offset + 2 <= bytes_.size()) Store(bytes_.data() + offset, v);
}
void MapProjection::SetI16(std::size_t offset, int16_t v) {
    if (offset + 2 <= bytes_.size()) Store(bytes_.data() + offset, v);
}
void MapProjection::SetF64(std::size_t offset, double v) {
    if (offset + 8 <= bytes_.size()) Store(bytes_.data() + offset, std::bit_cast<uint64_t>(v));
}
LatLonBox MapProjection::StoredBox() const {
    // SetUp writes south, west, north and east at these same offsets, so the two must change
    // together.
    return {F64(kImageBox), F64(kImageBox + 8), F64(kImageBox + 16), F64(kImageBox + 24)};
}

// --- The record ----------------------------------------------------------------------------

void ProjectionImageSize(const MapProjection& projection, int& width, int& height) {
    width = projection.Width();
    height = projection.Height();
}

bool ProjectionIsInvalid(const MapProjection& projection) {
    return !HeaderValid(projection);
}

void ProjectionFree(MapProjection& projection) {
    // Only the two header fields are cleared. The other bytes keep their old values.
    projection.SetU16(MapProjection::kBlockSize, 0);
    projection.SetU16(MapProjection::kBlockZero, 0);
}

void ProjectionFree(std::optional<MapProjection>& projection) {
    // The header is cleared while the object still exists, then the optional is emptied. An empty
    // optional passes through unchanged.
    if (projection) ProjectionFree(*projection);
    projection.reset();
}

std::size_t ProjectionStoredSize(const MapProjection& projection) {
    return HeaderValid(projection) ? kProjectionRecordSize : 0;
}

std::optional<std::array<uint8_t, kProjectionRecordSize>> ProjectionWrite(
    const MapProjection& projection) {
    if (!HeaderValid(projection)) return std::nullopt;
    return projection.Bytes();
}

bool ProjectionWrite(const MapProjection& projection, std::span<uint8_t> out) {
    // Nothing is written on refusal, and in a larger buffer the bytes after the record stay
    // untouched.
    if (!HeaderValid(projection) || out.size() < kProjectionRecordSize) return false;
    std::memcpy(out.data(), projection.Bytes().data(), kProjectionRecordSize);
    return true;
}

bool ProjectionWrite(common::BufferedFile& file, const MapProjection& projection) {
    if (!HeaderValid(projection)) return false;
    // A write that stops short of the whole record counts as a failure.
    return file.Write(projection.Bytes().data(), kProjectionRecordSize) ==
           static_cast<int64_t>(kProjectionRecordSize);
}

std::optional<MapProjection> ProjectionRead(std::span<const uint8_t> bytes) {
    if (bytes.size() < kProjectionRecordSize) return std::nullopt;
    MapProjection p;
    // Each step moves two bytes, so the record size must stay even.
    for (std::size_t i = 0; i < kProjectionRecordSize; i += 2)
        p.SetU16(i, Load<uint16_t>(bytes.data() + i));
    // The overloads for a file and for a body end in this function too, so their bytes pass the
    // same check.
    if (!StoredRecordSound(p)) return std::nullopt;
    return p;
}

std::optional<MapProjection> ProjectionRead(common::BufferedFile& file) {
    std::array<uint8_t, kProjectionRecordSize> buf{};
    // A short read is refused here, before the zeros left in buf could be judged as part of a
    // record.
    if (file.Read(buf.data(), kProjectionRecordSize) != static_cast<int64_t>(kProjectionRecordSize))
        return std::nullopt;
    return ProjectionRead(std::span<const uint8_t>(buf));
}

std::optional<MapProjection> ProjectionFromBody(std::span<const uint8_t> body) {
    if (body.size() < kProjectionBodySize) return std::nullopt;
    std::array<uint8_t, kProjectionRecordSize> buf{};
    // A body is a record without its first four bytes. The size and the zero field are put back
    // here and the body follows from byte 4, after which it is read like a full record.
    Store<uint16_t>(buf.data(), kProjectionRecordSize);
    Store<uint16_t>(buf.data() + 2, 0);
    std::memcpy(buf.data() + 4, body.data(), kProjectionBodySize);
    return ProjectionRead(std::span<const uint8_t>(buf));
}

}  // namespace orva::geo
