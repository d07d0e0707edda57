#pragma once
// Maps and checks shared by the canvas, mask and clipboard tests.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include "map/canvas.h"
#include "map/map_image.h"

namespace orva::test {

// A map of width x height whose entries 0..colours-1 are defined (entry i grey-ish), counted.
inline std::unique_ptr<map::MapImage> NewMap(int width, int height, int colours = 8) {
    auto m = map::MapImage::Create(width, height);
    for (int i = 0; i < colours; ++i)
        m->Palette().SetRgb(i, "c" + std::to_string(i), i * 3, 255 - i, i);
    m->RecountColours();
    return m;
}

// The palette's counts equal a full recount of the pixels.
inline ::testing::AssertionResult CountsExact(const map::MapImage& m) {
    map::Histogram h{};
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x) ++h[m.Pixel(x, y)];
    for (int i = 0; i < map::kPaletteSize; ++i)
        if (m.Palette().GetCount(i) != h[size_t(i)])
            return ::testing::AssertionFailure()
                   << "entry " << i << " counts " << m.Palette().GetCount(i) << ", pixels " << h[size_t(i)];
    return ::testing::AssertionSuccess();
}

inline int CountPixels(const map::MapImage& m, int value, QRect r = QRect()) {
    if (r.isNull()) r = m.Bounds();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += m.Pixel(x, y) == value;
    return n;
}

inline int CountMasked(const map::MapImage& m) {
    int n = 0;
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x) n += m.Masked(x, y);
    return n;
}

// Text needs a GUI application; the offscreen platform serves.
inline bool EnsureGui() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
    if (QCoreApplication::instance()) return false;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orva_map_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return app != nullptr;
}

// One committed action as the tools run it: commit, begin, draw, end.
template <class F>
void Action(map::Canvas& c, F&& draw) {
    c.Commit();
    ASSERT_TRUE(c.BeginDrawing());
    draw();
    c.EndDrawing();
}

}  // namespace orva::test
