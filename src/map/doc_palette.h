#pragma once
// The 256 document colours of a map: names, colours, exact pixel-usage counts, and the
// program-wide PaletteChanged notification that tells every view a palette has changed.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orva::map {

constexpr int kPaletteSize = 256;

// 256 counting cells, one per pixel value.
using Histogram = std::array<int32_t, kPaletteSize>;

// One document colour. The name is UTF-8; no name and an empty name are different (an empty
// name still makes the entry defined).
struct ColourEntry {
    std::optional<std::string> name;
    int32_t count = 0;  // pixels of the image holding this index; never negative
    uint8_t red = 0, green = 0, blue = 0;
    uint8_t displayIndex = 0;  // 0 = none; true-colour displays never assign one

    bool IsFree() const { return !name && count == 0; }
    // red | green << 8 | blue << 16
    uint32_t Rgb() const { return red | (uint32_t(green) << 8) | (uint32_t(blue) << 16); }
};

// Marker of a palette-index colour value (0x01000000 + index).
constexpr uint32_t kPaletteIndexColour = 0x01000000;

// Flag bits of PaletteChanged.
constexpr unsigned kPaletteUsageOne = 0x02;      // usage of one entry changed (index given)
constexpr unsigned kPaletteReload = 0x08;        // the whole colour list must be reloaded
constexpr unsigned kPaletteColours = 0x10;       // displayed colours changed: repaint views
constexpr unsigned kPaletteSelection = 0x20;     // the colour list's selection changed

class DocPalette;

// The notification list. The map core broadcasts; the shell (windows, colour lists) listens.
// Listeners are called in subscription order on the calling thread.
class PaletteChanged {
public:
    using Listener = std::function<void(const DocPalette& palette, int index, unsigned flags)>;
    // Answers an id for Unsubscribe (never 0).
    static int Subscribe(Listener listener);
    static void Unsubscribe(int id);
    static void Broadcast(const DocPalette& palette, int index, unsigned flags);
};

class DocPalette {
public:
    // All 256 entries free, black, display index 0; stamp 0.
    DocPalette() = default;
    DocPalette(const DocPalette&) = default;
    DocPalette& operator=(const DocPalette&) = default;

    static std::unique_ptr<DocPalette> Create() { return std::make_unique<DocPalette>(); }

    // Names (duplicated) and colours of every entry; counts are not copied, display indices
    // become 0; stamp 0.
    bool CopyFrom(const DocPalette& src);

    // red | green << 8 | blue << 16; 0 for a bad index.
    uint32_t GetColour(int i) const;
    // The colour to draw this entry with: a palette-index value when it has a display index,
    // else the RGB value.
    uint32_t GetDisplayColour(int i) const;
    // The stored name, or nullptr (no name, or a bad index).
    const std::string* GetName(int i) const;
    int32_t GetCount(int i) const;  // 0 for a bad index
    bool IsFree(int i) const;       // true also for a bad index
    // The entry itself; i must be 0..255.
    const ColourEntry& Entry(int i) const { return entries_[static_cast<size_t>(i)]; }

    // nullopt removes the name; an empty text is kept as an empty name.
    bool SetName(int i, std::optional<std::string_view> name);
    // red is the low byte and green the high byte of redGreen; blue must be below 256.
    bool SetColour(int i, int blue, int redGreen);
    bool SetNameAndColour(int i, std::optional<std::string_view> name, int blue, int redGreen);
    // Convenience: SetNameAndColour with plain components.
    bool SetRgb(int i, std::optional<std::string_view> name, int red, int green, int blue) {
        return SetNameAndColour(i, name, blue, (red & 0xFF) | ((green & 0xFF) << 8));
    }
    // Name and colour of the entry (display index 0).
    bool CopyEntry(int i, const ColourEntry& entry);
    bool SetCount(int i, int32_t n);
    bool ClearEntry(int i);
    // Moves entry from to index to, shifting the entries between by one place toward from;
    // counts move with their entries. remap receives, for every old index, its new one.
    // Fails (nothing changes) on a bad index.
    bool MoveEntry(int from, int to, std::array<uint8_t, kPaletteSize>& remap);

    // New count i = histogram[i] (+ old count when add). A negative result stops the walk and
    // fails at that index; a sum other than expectedTotal fails after storing. Usage changes
    // (zero <-> non-zero) are broadcast: one entry -> (index, 0x02), more -> (0, 0x0A).
    bool ApplyCounts(const Histogram& histogram, bool add, int64_t expectedTotal);

    // Lowest defined entry equal to the template (-1 none; -2 when the template is free).
    int Find(const ColourEntry& templ) const;
    // Lowest free index >= start (-1 none; -2 when start is outside 0..255).
    int FindFree(int start) const;
    int FindByNameColour(std::optional<std::string_view> name, int blue, int redGreen) const;
    // An equal defined entry, else the first free entry gets this name and colour; -2 when full.
    int FindOrAdd(std::optional<std::string_view> name, int redGreen, int blue);
    // A copy of target with every colour of incoming that target lacks placed in target's free
    // entries, in incoming's order, count 0; null when they do not fit.
    static std::unique_ptr<DocPalette> MergeColours(const DocPalette& target,
                                                    const DocPalette& incoming);

    // The order of the colour list: name first (case-insensitive; named before unnamed; two
    // unnamed equal), then red, green, blue. <0, 0, >0.
    static int Compare(const ColourEntry& a, const ColourEntry& b);

    // Generation stamp and redisplay flag of the display side; 0 = must be re-examined.
    uint16_t stamp = 0;
    uint16_t redisplayPending = 0;

private:
    std::array<ColourEntry, kPaletteSize> entries_{};
};

// Full pixel counts of the palette's entries 0..255 added into one call: a helper for tests
// and checks. Sum of all counts.
int64_t TotalCount(const DocPalette& palette);

}  // namespace orva::map
