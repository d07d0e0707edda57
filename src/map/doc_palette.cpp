/*
 * Keeps a fixed table of document colours with names and usage counts, and tells listeners when it
 * changes in ways they must see. Setters check the index and value ranges before writing; those
 * that alter a colour or set a count also zero the stamp, which makes the display code treat the
 * palette as changed. Names do not affect the stamp by themselves. Counts belong to the pixels of
 * one map, so copying colours leaves them alone, while moving an entry carries its count along.
 * Searches compare name and colour and skip free entries, and adding and merging build on them.
 */
#include "map/doc_palette.h"

#include <algorithm>

#include <QString>
#include <utility>
#include <vector>

namespace orva::map {

namespace {

bool Valid(int i) { return i >= 0 && i < kPaletteSize; }

struct ListenerSlot {
    int id;
    PaletteChanged::Listener fn;
};

// A static inside the function is created on first use, so subscribing works even while other
// static objects are still being initialised.
std::vector<ListenerSlot>& Listeners() {
    static std::vector<ListenerSlot> list;
    return list;
}

// Decodes UTF-8 first so that letters outside ASCII are also compared without regard to case.
int CompareNames(const std::string& a, const std::string& b) {
    return QString::fromUtf8(a.data(), qsizetype(a.size()))
        .compare(QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive);
}

}  // namespace

// Ids start at 1 and count up, so 0 is never handed out and an id is not reused after its listener
// has gone.
int PaletteChanged::Subscribe(Listener listener) {
    static int next = 0;
    int id = ++next;
    Listeners().push_back({id, std::move(listener)});
    return id;
}

// An unknown id is ignored, so unsubscribing twice does no harm.
void PaletteChanged::Unsubscribe(int id) {
    auto& l = Listeners();
    for (auto it = l.begin(); it != l.end(); ++it)
        if (it->id == id) {
            l.erase(it);
            return;
        }
}

void PaletteChanged::Broadcast(const DocPalette& palette, int index, unsigned flags) {
    // A copy: a listener may unsubscribe while being called.
    std::vector<ListenerSlot> copy = Listeners();
    // Calls run at once, in order of subscription. Because of the copy, a listener removed during
    // the round is still called in it, and one added during the round waits for the next
    // broadcast.
    for (const auto& s : copy)
        if (s.fn) s.fn(palette, index, flags);
}

// Takes over names and colours but leaves this palette's counts as they are, since they describe
// its own map's pixels. Copying onto itself just drops the display indexes and marks the palette
// as changed.
bool DocPalette::CopyFrom(const DocPalette& src) {
    if (&src == this) {
        for (auto& e : entries_) e.displayIndex = 0;
        stamp = 0;
        return true;
    }
    for (int i = 0; i < kPaletteSize; ++i) {
        ColourEntry& d = entries_[size_t(i)];
        const ColourEntry& s = src.entries_[size_t(i)];
        d.name = s.name;
        d.red = s.red;
        d.green = s.green;
        d.blue = s.blue;
        d.displayIndex = 0;
    }
    stamp = 0;
    return true;
}

// An index out of range gives 0, which is also the value of black, so callers that must tell them
// apart have to check the index.
uint32_t DocPalette::GetColour(int i) const { return Valid(i) ? Entry(i).Rgb() : 0; }

uint32_t DocPalette::GetDisplayColour(int i) const {
    if (!Valid(i)) return 0;
    const ColourEntry& e = Entry(i);
    // A displayIndex of 0 means that none is assigned, and the plain colour is answered instead.
    return e.displayIndex ? kPaletteIndexColour + e.displayIndex : e.Rgb();
}

// An entry without a name gives nullptr, while an empty name gives a pointer to an empty string.
// The pointer leads into the entry, so changing, clearing or moving entries can invalidate it.
const std::string* DocPalette::GetName(int i) const {
    if (!Valid(i) || !Entry(i).name) return nullptr;
    return &*Entry(i).name;
}

int32_t DocPalette::GetCount(int i) const { return Valid(i) ? Entry(i).count : 0; }

// An index out of range also answers true, so this is no check that an entry can be written.
bool DocPalette::IsFree(int i) const { return !Valid(i) || Entry(i).IsFree(); }

// nullopt removes the name, which is not the same as setting an empty one.
bool DocPalette::SetName(int i, std::optional<std::string_view> name) {
    if (!Valid(i)) return false;
    auto& e = entries_[size_t(i)];
    if (name)
        e.name = std::string(*name);
    else
        e.name.reset();
    return true;
}

bool DocPalette::SetColour(int i, int blue, int redGreen) {
    if (!Valid(i) || blue < 0 || blue > 255 || redGreen < 0 || redGreen > 0xFFFF) return false;
    auto& e = entries_[size_t(i)];
    // redGreen packs red in the low byte and green in the high one: 0x6699 gives red 0x99 (153)
    // and green 0x66 (102).
    e.red = uint8_t(redGreen & 0xFF);
    e.green = uint8_t(redGreen >> 8);
    e.blue = uint8_t(blue);
    e.displayIndex = 0;
    stamp = 0;
    return true;
}

bool DocPalette::SetNameAndColour(int i, std::optional<std::string_view> name, int blue,
                                  int redGreen) {
    // Checks everything before the first write, so a bad colour cannot leave the entry with just
    // its name changed.
    if (!Valid(i) || blue < 0 || blue > 255 || redGreen < 0 || redGreen > 0xFFFF) return false;
    SetName(i, name);
    SetColour(i, blue, redGreen);
    stamp = 0;
    return true;
}

// The source's count is not taken over, since it says nothing about this map's pixels.
bool DocPalette::CopyEntry(int i, const ColourEntry& entry) {
    if (!Valid(i)) return false;
    auto& e = entries_[size_t(i)];
    e.name = entry.name;
    e.red = entry.red;
    e.green = entry.green;
    e.blue = entry.blue;
    e.displayIndex = 0;
    stamp = 0;
    return true;
}

bool DocPalette::SetCount(int i, int32_t n) {
    if (!Valid(i) || n < 0) return false;
    entries_[size_t(i)].count = n;
    stamp = 0;
    return true;
}

bool DocPalette::ClearEntry(int i) {
    if (!Valid(i)) return false;
    // Resets the count along with name and colour, so pixels that still use this index are no
    // longer accounted for.
    entries_[size_t(i)] = ColourEntry{};
    stamp = 0;
    return true;
}

bool DocPalette::MoveEntry(int from, int to, std::array<uint8_t, kPaletteSize>& remap) {
    if (!Valid(from) || !Valid(to)) return false;
    for (int i = 0; i < kPaletteSize; ++i) {
        // Moving 2 to 5 maps 2 to 5, 3 to 2, 4 to 3 and 5 to 4. Moving 5 to 2 maps 5 to 2, 2 to 3,
        // 3 to 4 and 4 to 5. Indexes outside the range keep their number.
        int n = i;
        if (i == from) n = to;
        else if (from < to && i > from && i <= to) n = i - 1;
        else if (to < from && i >= to && i < from) n = i + 1;
        remap[size_t(i)] = uint8_t(n);
    }
    // Tested after the loop so that the caller gets a valid identity map even when nothing moves.
    if (from == to) return true;
    auto first = entries_.begin() + std::min(from, to);
    auto last = entries_.begin() + std::max(from, to) + 1;
    if (from < to)
        std::rotate(first, first + 1, last);
    else
        std::rotate(first, last - 1, last);
    // Whole entries were rotated, counts included, so the caller must renumber its pixels through
    // remap to keep counts and picture in step.
    for (auto it = first; it != last; ++it) it->displayIndex = 0;
    stamp = 0;
    return true;
}

bool DocPalette::ApplyCounts(const Histogram& histogram, bool add, int64_t expectedTotal) {
    int changed = 0;
    int changedIndex = 0;
    int64_t total = 0;
    bool ok = true;
    for (int i = 0; i < kPaletteSize; ++i) {
        auto& e = entries_[size_t(i)];
        // With add, the histogram is a change to the present counts; without it, it replaces them.
        // The sum is made in 64 bits so that the range test sees the true value.
        int64_t n = int64_t(histogram[size_t(i)]) + (add ? e.count : 0);
        if (n < 0 || n > INT32_MAX) {
            ok = false;
            break;
        }
        // Just a switch between used and unused matters to listeners: 0 to 40 counts as a change,
        // 12 to 40 does not.
        if ((n == 0) != (e.count == 0)) {
            ++changed;
            changedIndex = i;
        }
        e.count = int32_t(n);
        total += n;
    }
    // The total is compared after the counts have been written, so false does not mean that the
    // palette is unchanged. Changes made up to that point are still announced below.
    if (ok && total != expectedTotal) ok = false;
    // A single change is announced with its index; several are announced once, as index 0 with the
    // reload flag.
    if (changed == 1)
        PaletteChanged::Broadcast(*this, changedIndex, kPaletteUsageOne);
    else if (changed > 1)
        PaletteChanged::Broadcast(*this, 0, kPaletteUsageOne | kPaletteReload);
    return ok;
}

// Named entries sort before unnamed ones. Equal names, or none on both sides, leave the decision
// to red, then green, then blue; counts play no part.
int DocPalette::Compare(const ColourEntry& a, const ColourEntry& b) {
    if (a.name && b.name) {
        int c = CompareNames(*a.name, *b.name);
        if (c != 0) return c < 0 ? -1 : 1;
    } else if (a.name) {
        return -1;
    } else if (b.name) {
        return 1;
    }
    if (a.red != b.red) return a.red < b.red ? -1 : 1;
    if (a.green != b.green) return a.green < b.green ? -1 : 1;
    if (a.blue != b.blue) return a.blue < b.blue ? -1 : 1;
    return 0;
}

int DocPalette::Find(const ColourEntry& templ) const {
    // -2 means that the template itself is unusable, -1 that nothing matches.
    if (templ.IsFree()) return -2;
    for (int i = 0; i < kPaletteSize; ++i) {
        const auto& e = Entry(i);
        if (!e.IsFree() && Compare(e, templ) == 0) return i;
    }
    return -1;
}

// Answers -2 for a bad start and -1 when no entry from start onwards is free.
int DocPalette::FindFree(int start) const {
    if (!Valid(start)) return -2;
    for (int i = start; i < kPaletteSize; ++i)
        if (Entry(i).IsFree()) return i;
    return -1;
}

int DocPalette::FindByNameColour(std::optional<std::string_view> name, int blue,
                                 int redGreen) const {
    if (blue < 0 || blue > 255 || redGreen < 0 || redGreen > 0xFFFF) return -2;
    ColourEntry t;
    if (name) t.name = std::string(*name);
    t.red = uint8_t(redGreen & 0xFF);
    t.green = uint8_t(redGreen >> 8);
    t.blue = uint8_t(blue);
    return Find(t);
}

// Takes redGreen before blue, the reverse of the other methods, so the arguments are easy to swap.
int DocPalette::FindOrAdd(std::optional<std::string_view> name, int redGreen, int blue) {
    if (blue < 0 || blue > 255 || redGreen < 0 || redGreen > 0xFFFF) return -2;
    int found = FindByNameColour(name, blue, redGreen);
    // Both negative answers, no match and unusable template, go on to look for a free slot.
    if (found >= 0) return found;
    int slot = FindFree(0);
    if (slot < 0) return -2;
    if (!SetNameAndColour(slot, name, blue, redGreen)) return -2;
    return slot;
}

std::unique_ptr<DocPalette> DocPalette::MergeColours(const DocPalette& target,
                                                     const DocPalette& incoming) {
    std::vector<int> missing;
    for (int i = 0; i < kPaletteSize; ++i) {
        const auto& e = incoming.Entry(i);
        if (e.IsFree()) continue;
        if (target.Find(e) < 0) missing.push_back(i);
    }
    int freeCount = 0;
    for (int i = 0; i < kPaletteSize; ++i)
        if (target.Entry(i).IsFree()) ++freeCount;
    // Equal incoming colours are counted separately here, so the test may ask for more slots than
    // get filled. It comes before the result is built, and target is never altered.
    if (int(missing.size()) > freeCount) return nullptr;
    auto result = std::make_unique<DocPalette>();
    result->CopyFrom(target);
    // CopyFrom leaves counts out. Without them an unnamed colour in use would look free and could
    // be overwritten below.
    for (int i = 0; i < kPaletteSize; ++i) result->entries_[size_t(i)].count = target.Entry(i).count;
    int next = 0;
    for (int src : missing) {
        // Equal incoming colours go in once: the second finds the first placement.
        if (result->Find(incoming.Entry(src)) >= 0) continue;
        // The search can resume at the last slot filled, because slots before it are taken and
        // none is freed in this loop.
        next = result->FindFree(next);
        if (next < 0) return nullptr;
        result->CopyEntry(next, incoming.Entry(src));
        result->entries_[size_t(next)].count = 0;
        // An unnamed colour placed with count 0 would still be free; give it an empty name so
        // that it stays defined.
        if (!result->entries_[size_t(next)].name) result->entries_[size_t(next)].name = std::string();
    }
    return result;
}

int64_t TotalCount(const DocPalette& palette) {
    // Summed in 64 bits, since two counts near the 32-bit limit would already overflow an int32_t.
    int64_t total = 0;
    for (int i = 0; i < kPaletteSize; ++i) total += palette.Entry(i).count;
    return total;
}

}  // namespace orva::map
