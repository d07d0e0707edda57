// orva-batch draw: applies a script of canvas actions to a map, one action a line.

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QFont>

#include "batch_command.h"
#include "interrupt_progress.h"
#include "batch_map.h"
#include "common/safe_save.h"
#include "map/canvas.h"
#include "map/draw_font.h"
#include "map/drawing_target.h"
#include "map/fill_pattern.h"
#include "map/line_style.h"
#include "map/map_clipboard.h"
#include "map/map_file.h"
#include "map/mask_ops.h"
#include "map/paint_strokes.h"
#include "resources/strings.h"

namespace orva::batch {
namespace {

using namespace orva::map;

// Coordinates beyond this are refused before they reach the painter.
constexpr long long kMaxCoordinate = 1000000;
// A clipboard file larger than the largest map's bitmap cannot be one.
constexpr std::streamoff kMaxClipFile = 40 + 1024 + 10000LL * 9999;

// Words of a line; "..." is one word (\" and \\ escape inside it).
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& why) {
    // Blanks, tabs and carriage returns separate words, so a script with CRLF line ends splits the
    // same as one with LF. A blank line gives no words and still succeeds.
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string w;
        // Quotes count only at the start of a word. In ab"c the quote is an ordinary character,
        // and in "a"b the closing quote ends one word and b begins the next.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                // A backslash escapes only a quote or another backslash; before other characters
                // it stays in the word, so "C:\maps" keeps its backslash. For example "say \"hi\""
                // becomes the single word say "hi".
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    w += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    w += c;
                }
            }
            if (!closed) {
                why = "unterminated quoted text";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w += line[i++];
        }
        // Pushed even when empty, so "" is a real word: it counts towards an action's arity and
        // can stand for an empty text.
        words.push_back(std::move(w));
    }
    return true;
}

// Reads a whole file into memory. An empty file gives an empty vector, not an error; nullopt is
// returned only with why set.
std::optional<std::vector<uint8_t>> ReadBlock(const std::string& path, std::string& why) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        why = "cannot open " + path;
        return std::nullopt;
    }
    // The stream was opened at its end, so the position is the file's size. It is checked before
    // the buffer is allocated, and a failed tellg gives -1, which the same test refuses.
    std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxClipFile) {
        why = path + " is too large to be a map bitmap";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        why = "cannot read " + path;
        return std::nullopt;
    }
    return bytes;
}

// A short write returns before Commit, so only a block written in full is committed.
bool WriteBlock(const std::string& path, const std::vector<uint8_t>& bytes) {
    auto save = common::SafeSave::Begin(path);
    if (!save) return false;
    if (save->File().Write(bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size())) return false;
    return save->Commit();
}

// Turns the words of one line into calls on the canvas. It keeps no state between lines but the
// last error: tools, mask settings and selection live in the canvas, so an action works with
// whatever earlier lines have set there.
class Script {
public:
    // Both are held by reference and must outlive the script. The canvas must already be drawing
    // on this same map, because bounds, resolution and copied pixels are taken from the map while
    // painting goes through the canvas.
    Script(MapImage& map, Canvas& canvas) : map_(map), canvas_(canvas) {}

    // Runs one line; false with why set on a bad line.
    bool Run(const std::vector<std::string>& w, std::string& why) {
        // The words must not be empty, since Dispatch reads w[0] at once; RunDraw skips blank
        // lines before it gets here. On success why ends up empty.
        why_.clear();
        bool ok = Dispatch(w);
        why = why_;
        return ok;
    }

private:
    // Stores the message and returns false, so a failing check can be written as one return
    // statement. Run hands the text on to its caller.
    bool Bad(std::string text) {
        why_ = std::move(text);
        return false;
    }

    // Accepts a whole number from lo to hi, both included. out is left alone on failure, and the
    // range test is done in long long, so callers may narrow the result to int afterwards.
    bool Int(const std::string& word, long long lo, long long hi, long long& out, const char* what) {
        auto v = ParseInteger(word);
        if (!v || *v < lo || *v > hi) return Bad(std::string(what) + " must be a whole number from " +
                                                 std::to_string(lo) + " to " + std::to_string(hi) +
                                                 ", not \"" + word + "\"");
        out = *v;
        return true;
    }
    // Converts the words from w[from] to the end of the line and appends them to out. Actions with
    // other words after their coordinates must therefore pass a shortened copy of the line.
    bool Coords(const std::vector<std::string>& w, size_t from, std::vector<int>& out) {
        for (size_t i = from; i < w.size(); ++i) {
            long long v;
            if (!Int(w[i], -kMaxCoordinate, kMaxCoordinate, v, "a coordinate")) return false;
            out.push_back(int(v));
        }
        return true;
    }
    // n counts the action word as well: "pen STYLE INDEX" is 3.
    bool Arity(const std::vector<std::string>& w, size_t n, const char* form) {
        if (w.size() != n) return Bad(std::string("expected: ") + form);
        return true;
    }
    bool OnOff(const std::string& word, bool& out) {
        if (word == "on") out = true;
        else if (word == "off") out = false;
        else return Bad("expected on or off, not \"" + word + "\"");
        return true;
    }

    // One committed action of the canvas around draw.
    template <class F>
    bool Action(F&& draw) {
        // The commit closes what came before, so that this drawing forms an action of its own. It
        // has to come before BeginDrawing, and draw runs only between a successful BeginDrawing
        // and its EndDrawing.
        canvas_.Commit();
        if (!canvas_.BeginDrawing()) return Bad("neither the image nor the mask is painted on");
        draw();
        canvas_.EndDrawing();
        return true;
    }

    // Compares the first word with one action after another. Each branch checks the number and
    // form of its words before it touches the canvas, so a malformed line changes nothing there.
    bool Dispatch(const std::vector<std::string>& w) {
        const std::string& op = w[0];
        std::vector<int> c;
        if (op == "pen") {
            if (!Arity(w, 3, "pen STYLE INDEX")) return false;
            long long style, index;
            if (!Int(w[1], LineStyle::kFirst, LineStyle::kLast, style, "STYLE") ||
                !Int(w[2], 0, 255, index, "INDEX"))
                return false;
            PenDesc d;
            // The style fills in the description first and the colour index is set after it, so
            // the index from the line is the one that counts.
            LineStyle::ToPen(int(style), d);
            d.colour = int(index);
            canvas_.SelectTools(Canvas::CreatePen(d));
            return true;
        }
        if (op == "brush") {
            if (!Arity(w, 3, "brush PATTERN INDEX")) return false;
            long long pattern, index;
            if (!Int(w[1], FillPattern::kFirst, FillPattern::kLast, pattern, "PATTERN") ||
                !Int(w[2], 0, 255, index, "INDEX"))
                return false;
            BrushDesc d;
            FillPattern::ToBrush(int(pattern), d);
            d.colour = int(index);
            canvas_.SelectTools(Canvas::CreateBrush(d));
            return true;
        }
        if (op == "font") {
            if (w.size() < 3 || w.size() > 9)
                return Bad("expected: font FAMILY PIXELS [bold] [italic|oblique] [weight N] [style NAME]");
            // The size in pixels, or in points as the text tool's fonts mostly have it (at 96
            // dots an inch, whatever resolution the map's picture has here).
            std::optional<DrawFontSize> size;
            // The size must be longer than the suffix: "12pt" is read as points, while a bare "pt"
            // falls through to the whole-number check and is refused there.
            if (w[2].size() > 2 && w[2].compare(w[2].size() - 2, 2, "pt") == 0) {
                size = DrawFont_Size(w[2]);
                if (!size) return Bad("SIZE in points must be above 0 and up to 1000, not \"" + w[2] + "\"");
            } else {
                long long pixels;
                if (!Int(w[2], 1, 1000, pixels, "PIXELS")) return false;
                size = DrawFontSize{double(pixels), false};
            }
            DrawFontStyle style;
            // Options may come in any order and a later one replaces an earlier one: "bold weight
            // 300" ends with weight 300, "weight 300 bold" with bold.
            for (size_t i = 3; i < w.size(); ++i) {
                long long weight;
                if (w[i] == "bold") {
                    style.weight = QFont::Bold;
                } else if (w[i] == "italic") {
                    style.slant = QFont::StyleItalic;
                } else if (w[i] == "oblique") {
                    // The value is taken with ++i, so the loop does not read it again as an
                    // option. When "weight" or "style" is the last word there is no value to take,
                    // and it ends in the error branch.
                    style.slant = QFont::StyleOblique;
                } else if (w[i] == "weight" && i + 1 < w.size()) {
                    if (!Int(w[++i], 1, 1000, weight, "the weight")) return false;
                    style.weight = int(weight);
                } else if (w[i] == "style" && i + 1 < w.size()) {
                    style.styleName = w[++i];
                } else {
                    return Bad("expected bold, italic, oblique, weight N or style NAME, not \"" + w[i] + "\"");
                }
            }
            // Qt's font handling needs a GUI application object, which a command-line run does not
            // have from the start. It is asked for only by the actions that use fonts, here and in
            // text.
            if (!EnsureGuiApplication()) return Bad("fonts are not available");
            canvas_.SetFont(DrawFont_Make(w[1], *size, style, map_.Image().logicalDpiY()));
            return true;
        }
        if (op == "textcolour") {
            if (!Arity(w, 2, "textcolour INDEX")) return false;
            long long index;
            if (!Int(w[1], 0, 255, index, "INDEX")) return false;
            canvas_.SetTextColour(int(index));
            return true;
        }
        if (op == "paint") {
            if (!Arity(w, 3, "paint image on|off") || w[1] != "image")
                return Bad("expected: paint image on|off");
            // Writes straight into the canvas's painting state. The setting lasts until a later
            // line changes it, and switching off both the image and the mask is accepted here; it
            // is the next drawing that is refused.
            return OnOff(w[2], canvas_.State().paintToImage);
        }
        if (op == "mask") {
            if (!Arity(w, 2, "mask off|set|clear")) return false;
            if (w[1] == "off") canvas_.State().maskMode = 0;
            else if (w[1] == "set") canvas_.State().maskMode = 1;
            else if (w[1] == "clear") canvas_.State().maskMode = -1;
            else return Bad("expected off, set or clear, not \"" + w[1] + "\"");
            return true;
        }
        if (op == "usemask") {
            if (!Arity(w, 2, "usemask on|off")) return false;
            return OnOff(w[1], canvas_.State().useMask);
        }
        if (op == "line") {
            if (!Arity(w, 5, "line X0 Y0 X1 Y1") || !Coords(w, 1, c)) return false;
            return Action([&] {
                canvas_.MoveTo(c[0], c[1]);
                canvas_.LineTo(c[2], c[3]);
            });
        }
        if (op == "polyline" || op == "polygon") {
            // Five words are the action and two points. An odd number of coordinates is refused:
            // "polyline 0 0 10 0 10" has six words, and 5 % 2 is not 0.
            if (w.size() < 5 || (w.size() - 1) % 2 != 0)
                return Bad("expected: " + op + " X Y X Y ... (two points or more)");
            if (!Coords(w, 1, c)) return false;
            std::vector<QPoint> pts;
            for (size_t i = 0; i + 1 < c.size(); i += 2) pts.emplace_back(c[i], c[i + 1]);
            return Action([&] {
                if (op == "polyline") canvas_.Polyline(pts.data(), int(pts.size()));
                else canvas_.Polygon(pts.data(), int(pts.size()));
            });
        }
        if (op == "path") {
            // The polyline tool's figure: its last point is painted too.
            std::vector<QPoint> pts;
            if (!Points(w, 1, "path X Y X Y ... (two points or more)", pts)) return false;
            return Action([&] { canvas_.Polyline(pts.data(), int(pts.size()), true); });
        }
        if (op == "stroke" || op == "brushstroke") {
            // A pen or brush stroke: one action, a pass from each point to the next as the
            // tool draws while the mouse moves.
            const bool brush = op == "brushstroke";
            long long size = 0;
            const char* form = brush ? "brushstroke SIZE X Y X Y ... (two points or more)"
                                     : "stroke X Y X Y ... (two points or more)";
            // The size word must exist before it is read on the next line; Points checks the
            // length only afterwards.
            if (brush && w.size() < 2) return Bad(std::string("expected: ") + form);
            if (brush && !Int(w[1], 1, 64, size, "SIZE")) return false;
            std::vector<QPoint> pts;
            // The points start one word later for a brush, behind SIZE, so the shortest
            // brushstroke has six words and the shortest stroke five.
            if (!Points(w, brush ? 2 : 1, form, pts)) return false;
            const CanvasPen& pen = canvas_.Pen();
            // Worked out once for the whole stroke, as the pen cannot change between its segments.
            const bool thin = pen.style == Qt::SolidLine && pen.width == 1;
            // One commit stands in front of the loop instead of using Action, which would commit
            // at every segment and split the stroke into several actions. Three points give two
            // passes, first to second and second to third.
            canvas_.Commit();
            for (size_t i = 1; i < pts.size(); ++i) {
                if (!canvas_.BeginDrawing()) return Bad("neither the image nor the mask is painted on");
                if (brush)
                    PaintStroke_BrushSegment(canvas_, pts[i - 1], pts[i], int(size));
                else
                    PaintStroke_Segment(canvas_, pts[i - 1], pts[i], thin);
                canvas_.EndDrawing();
            }
            return true;
        }
        if (op == "rect" || op == "roundrect" || op == "ellipse") {
            if (!Arity(w, 5, "rect|roundrect|ellipse L T R B") || !Coords(w, 1, c)) return false;
            // R and B lie just outside the figure, but QRect's two-point constructor takes the
            // last pixel inside, hence the -1. "ellipse 10 10 20 20" gives corners (10,10) and
            // (19,19), a box 10 pixels wide and high. Rectangle gets the four numbers as they are.
            const QRect box = QRect(QPoint(c[0], c[1]), QPoint(c[2] - 1, c[3] - 1));
            return Action([&] {
                if (op == "rect") canvas_.Rectangle(c[0], c[1], c[2], c[3]);
                else if (op == "roundrect") canvas_.RoundRect(box);
                else canvas_.Ellipse(box);
            });
        }
        if (op == "fill") {
            if (!Arity(w, 3, "fill X Y") || !Coords(w, 1, c)) return false;
            return Action([&] { canvas_.FloodFill(c[0], c[1]); });
        }
        if (op == "text") {
            // Only the first three words go to Coords, because it would otherwise try to read TEXT
            // as a number.
            if (!Arity(w, 4, "text X Y \"TEXT\"") || !Coords(std::vector<std::string>(w.begin(), w.begin() + 3), 1, c))
                return false;
            if (!EnsureGuiApplication()) return Bad("fonts are not available");
            return Action([&] {
                // X Y is the top left of a box a million pixels wide and high, so left and top
                // alignment put the text at that point. Even from the largest coordinate the far
                // edge is about 2000000, well within int.
                canvas_.DrawText(w[3], QRect(c[0], c[1], kMaxCoordinate, kMaxCoordinate),
                                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine);
            });
        }
        if (op == "maskop") {
            if (!Arity(w, 6, "maskop add|remove|invert|clear L T R B")) return false;
            // 0 stands for a word that is not one of the four operations.
            int id = w[1] == "add" ? kCmdMaskAdd : w[1] == "remove" ? kCmdMaskRemove
                   : w[1] == "invert" ? kCmdMaskInvert : w[1] == "clear" ? kCmdMaskClear : 0;
            if (!id) return Bad("expected add, remove, invert or clear, not \"" + w[1] + "\"");
            // Dropping the first word leaves the operation at index 0, so Coords starts at 1 and
            // reads just L T R B.
            std::vector<std::string> rest(w.begin() + 1, w.end());
            if (!Coords(rest, 1, c)) return false;
            // The rectangle, its right and bottom again exclusive, is cut to the map. One wholly
            // outside becomes empty, and the check below turns that into an error.
            const QRect sel = QRect(QPoint(c[0], c[1]), QPoint(c[2] - 1, c[3] - 1)) & map_.Bounds();
            if (!MaskEdit_Enabled(id, sel)) return Bad("the rectangle does not meet the map");
            MaskEdit_Apply(canvas_, id, sel);
            return true;
        }
        if (op == "undo") {
            if (!Arity(w, 1, "undo")) return false;
            canvas_.UndoRedo();
            return true;
        }
        if (op == "copy") {
            if (!Arity(w, 7, "copy L T R B DIBFILE PALFILE")) return false;
            // The action and L T R B only; the two file names behind them are not numbers.
            std::vector<std::string> head(w.begin(), w.begin() + 5);
            if (!Coords(head, 1, c)) return false;
            // The copy is taken from the map and not through the canvas, so the canvas commits
            // first.
            canvas_.Commit();
            auto blocks = MapClip_Copy(map_, QRect(QPoint(c[0], c[1]), QPoint(c[2] - 1, c[3] - 1)));
            if (!blocks) return Bad("the rectangle does not meet the map");
            // These files are written at once, not at the end of the script. They stay when a
            // later line fails, although the map itself is then not saved.
            if (!WriteBlock(w[5], blocks->dib)) return Bad("cannot write " + w[5]);
            if (!WriteBlock(w[6], blocks->palette)) return Bad("cannot write " + w[6]);
            return true;
        }
        if (op == "paste") {
            if (w.size() != 4 && w.size() != 5) return Bad("expected: paste DIBFILE [PALFILE] X Y");
            // The last three words are X, Y and the file name before them, whichever file that is.
            // Starting Coords at 1 skips the name, so one line serves both the form with PALFILE
            // and the one without.
            std::vector<std::string> xy(w.end() - 3, w.end());
            if (!Coords(xy, 1, c)) return false;
            std::string why;
            auto dib = ReadBlock(w[1], why);
            if (!dib) return Bad(why);
            // A .BMP file is the packed bitmap behind a 14-byte file header.
            if (dib->size() >= 14 + 40 && (*dib)[0] == 'B' && (*dib)[1] == 'M') {
                // The length test above guarantees 54 bytes, so the offsets read here, up to 14 +
                // 35 = 49, exist. The fields are little-endian and are put together byte by byte,
                // whatever the byte order of the machine.
                const uint32_t offBits = uint32_t((*dib)[10]) | uint32_t((*dib)[11]) << 8 |
                                         uint32_t((*dib)[12]) << 16 | uint32_t((*dib)[13]) << 24;
                const uint32_t clrUsed = uint32_t((*dib)[14 + 32]) | uint32_t((*dib)[14 + 33]) << 8 |
                                         uint32_t((*dib)[14 + 34]) << 16 | uint32_t((*dib)[14 + 35]) << 24;
                // A colour count of 0 means the full 256 of an 8-bit bitmap, so the pixels must
                // then start at 14 + 40 + 1024 = 1078. The sum is done in 64 bits because four
                // times a large count would wrap in 32.
                const uint64_t packed = 14 + 40 + 4 * uint64_t(clrUsed ? clrUsed : 256);
                if (offBits != packed) return Bad(w[1] + ": the bitmap's pixels do not follow its colour table");
                // Without the file header the bytes have the layout of a DIB block, as Paste
                // expects.
                dib->erase(dib->begin(), dib->begin() + 14);
            }
            std::optional<std::vector<uint8_t>> pal;
            // The palette file is read only in the five-word form. Otherwise pal stays empty, and
            // Paste passes a null pointer and length 0.
            if (w.size() == 5 && !(pal = ReadBlock(w[2], why))) return Bad(why);
            return Paste(*dib, pal, QPoint(c[0], c[1]));
        }
        if (op == "pastedata") {
            // A paste with its blocks in the line (Base64), so that the operations alone make
            // the map again.
            if (!Arity(w, 5, "pastedata DIB PALETTE|- X Y")) return false;
            std::vector<std::string> xy(w.end() - 3, w.end());
            if (!Coords(xy, 1, c)) return false;
            auto dib = Base64Block(w[1], "DIB");
            if (!dib) return false;
            std::optional<std::vector<uint8_t>> pal;
            // "-" says that there is no palette. It cannot be mistaken for data, as it is not in
            // the standard Base64 alphabet.
            if (w[2] != "-" && !(pal = Base64Block(w[2], "PALETTE"))) return false;
            return Paste(*dib, pal, QPoint(c[0], c[1]));
        }
        if (op == "lift") {
            // The selection tool's move: the rectangle lifted and dropped at X Y, the pixels it
            // left staying as they were.
            if (!Arity(w, 7, "lift L T R B X Y") || !Coords(w, 1, c)) return false;
            // Lift, place, drop must run in this order: the drop works on the selection that the
            // lift made, at the place set in between. Action is not used, since its commit would
            // come between lifting and dropping.
            if (!MapClip_Lift(canvas_, QRect(QPoint(c[0], c[1]), QPoint(c[2] - 1, c[3] - 1))))
                return Bad("the rectangle does not meet the map");
            MapClip_SetRect(canvas_, QRect(c[4], c[5], 1, 1));
            if (!canvas_.BeginDrawing()) return Bad("neither the image nor the mask is painted on");
            MapClip_Drop(canvas_);
            canvas_.EndDrawing();
            return true;
        }
        return Bad("unknown action \"" + op + "\"");
    }

    // Two or more points from w[from] on.
    bool Points(const std::vector<std::string>& w, size_t from, const char* form, std::vector<QPoint>& pts) {
        // The test needs room for two points after from: with from 1 that is five words, with from
        // 2 six. It comes before the conversion, so a wrong count is reported as the expected form
        // and not as a bad number.
        if (w.size() < from + 4 || (w.size() - from) % 2 != 0) return Bad(std::string("expected: ") + form);
        std::vector<int> c;
        if (!Coords(w, from, c)) return false;
        for (size_t i = 0; i + 1 < c.size(); i += 2) pts.emplace_back(c[i], c[i + 1]);
        return true;
    }

    std::optional<std::vector<uint8_t>> Base64Block(const std::string& word, const char* what) {
        // Checked before decoding, so an oversized word is not decoded at all. Base64 turns 3
        // bytes into 4 characters; the 8 extra cover the remainder lost in the division and the
        // padding.
        if (word.size() > size_t(kMaxClipFile) / 3 * 4 + 8) {
            Bad(std::string(what) + " is too large to be a map bitmap");
            return std::nullopt;
        }
        // Decoding stops at the first invalid character with an error, where Qt's default would
        // skip it and return altered data.
        auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(word),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            Bad(std::string(what) + " is not Base64");
            return std::nullopt;
        }
        const QByteArray& bytes = *decoded;
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    // Pastes the blocks with the bitmap's top left at at and drops them there.
    bool Paste(std::vector<uint8_t>& dib, const std::optional<std::vector<uint8_t>>& pal, QPoint at) {
        // The blocks are only lent for this call. It makes the pasted bitmap the canvas's
        // selection, which is then moved and dropped below.
        PasteError err = MapClip_Paste(canvas_, dib.data(), dib.size(),
                                       pal ? pal->data() : nullptr, pal ? pal->size() : 0);
        if (err != PasteError::None) {
            int id = PasteError_MessageId(err);
            // An error without a message of its own has id 0 and gets the fixed text.
            return Bad(id ? res::String(id) : "the map has not enough free colours for the pasted ones");
        }
        MapClip_SetRect(canvas_, QRect(at.x(), at.y(), 1, 1));
        // The test comes after SetRect, because it needs the place the bitmap will have. A paste
        // wholly outside the map counts as success, and the script goes on.
        if (!MapClip_GetRect(canvas_).intersects(map_.Bounds())) return true;  // not dropped
        // The paste has committed already; another commit would end the selection.
        if (!canvas_.BeginDrawing()) return Bad("neither the image nor the mask is painted on");
        MapClip_Drop(canvas_);
        canvas_.EndDrawing();
        return true;
    }

    MapImage& map_;
    Canvas& canvas_;
    // Set by Bad, cleared and read by Run; it means something only while one line is being run.
    std::string why_;
};

// Checks the arguments, locks OUT, loads the map, runs the script and writes the result. OUT is
// written only after the last line has succeeded, so a bad line or an interruption leaves it as it
// was.
int RunDraw(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, {"ops"}, {}, error);
    if (!args) return Usage("draw", error);
    if (args->Positional().size() != 2) return Usage("draw", "expected MAP and OUT");
    auto opsPath = args->Value("ops");
    if (!opsPath) return Usage("draw", "--ops FILE is required");
    const std::string& in = args->Positional()[0];
    const std::string& out = args->Positional()[1];
    // The extension is checked before anything is opened, so an unusable OUT is refused before the
    // work and not after it.
    const int kind = MapFile_KindForExtension(out);
    if (kind != kMapFileO3m && kind != kMapFileBmp && kind != kMapFilePng)
        return Usage("draw", "OUT must end in .o3m, .bmp or .png");
    std::ifstream ops(*opsPath);
    if (!ops) return Fail("cannot open " + *opsPath);
    // OUT may be MAP itself: no other program's change may slip in between reading and saving.
    auto lock = LockForChange(out, error);
    if (!lock) return Fail(error);
    // Declared in this order on purpose or not, the map outlives the target that draws on it, and
    // the target outlives the canvas, since locals are destroyed in reverse.
    std::unique_ptr<MapImage> map;
    // ReadMapToChange returns an exit code, which is passed on unchanged.
    if (const int rc = ReadMapToChange(in, map); rc != kExitOk) return rc;

    MapDrawingTarget target(*map);
    Canvas canvas;
    if (!canvas.SetTarget(&target)) return Fail("cannot draw on " + in);
    // The tools start as the paint tool's slots do: 1-pixel solid lines, solid fill, colour 0.
    canvas.State() = PaintingState{};
    canvas.SelectTools(Canvas::CreatePen(Qt::SolidLine, 1, 0));
    canvas.SelectTools(Canvas::CreateBrush(Qt::SolidPattern, 0));
    canvas.SetClip(std::nullopt);
    Script script(*map, canvas);
    std::string line;
    int number = 0;
    while (std::getline(ops, line)) {
        // Ctrl+C stops between actions; nothing is saved.
        if (InterruptProgress::Interrupted()) {
            canvas.ReleaseTarget();
            return Cancelled();
        }
        // Blank lines and comments are counted too, so the number in an error message is the
        // line's number in the file.
        ++number;
        std::vector<std::string> w;
        std::string why;
        // The order matters: the split must succeed before w is looked at, and w must hold a word
        // before its first character is tested. A line is a comment when its first word begins
        // with #; a # further on is an ordinary word.
        if (!SplitWords(line, w, why) || (!w.empty() && w[0][0] != '#' && !script.Run(w, why))) {
            canvas.ReleaseTarget();
            return Fail("line " + std::to_string(number) + ": " + why);
        }
    }
    // The last action is still open when the script ends, so it is committed and the target
    // released before the map is written.
    canvas.Commit();
    canvas.ReleaseTarget();
    if (!MapFile_Write(*map, out, kind)) return Fail("cannot write " + out);
    return kExitOk;
}

// Nothing here calls RunDraw directly. Its address goes to the registrar, together with the name
// and help text, when this namespace-scope object is constructed.
BatchRegistrar r{{"draw", "MAP OUT --ops FILE",
                  "apply canvas actions (pen, brush, line, fill, text, maskop, undo, copy, paste, ...) "
                  "from FILE, one a line",
                  0, RunDraw}};

}  // namespace
}  // namespace orva::batch
