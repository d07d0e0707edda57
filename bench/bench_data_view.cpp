// The data grid over a 10,000,000-record MFD file: time to open the file and paint the first
// screen, to jump to the last record (Ctrl+End) and paint it, to page through the middle, and
// the memory the process holds after each step. Nothing may read all records to show a screen,
// so every figure must stay flat in the record count.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPixmap>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/data_table.h"
#include "ui/data/data_table_model.h"
#include "ui/data/data_view.h"

using namespace orva::data;

namespace {

// Finds the VmRSS line of the process status; stol skips the blanks before the number and stops at
// the unit after it. Gives -1 when there is no such file or line.
long ResidentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

std::string MakeFile(int32_t records) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench_data_view_" + std::to_string(records) + ".mfd")).string();
    // The record count is part of the name, so each size has its own file and a later run reuses
    // it as it is. After a change to the fields or values below, the old file must be deleted to
    // take effect.
    if (std::filesystem::exists(path)) return path;
    std::fprintf(stderr, "writing %s ...\n", path.c_str());
    FieldList list;
    for (auto [name, type] : {std::pair{"LATITUDE", kFloat}, {"LONGITUDE", kFloat}, {"DEPTH", kFloat},
                              {"STATION", kLong}}) {
        FieldDef d{name, "", type};
        setDefaultDisplayFormat(d);
        list.add(d);
    }
    auto t = DataTable::createTable(list);
    for (int32_t r = 0; r < records; ++r) {
        // Latitude repeats every 18,000 records, from -90.00 to 89.99, and longitude every 36,000,
        // from -180.00 to 179.99, so values stay in range for any count.
        t->setNumber(r, 0, (r % 18000) * 0.01 - 90.0);
        t->setNumber(r, 1, (r % 36000) * 0.01 - 180.0);
        t->setNumber(r, 2, r * 0.25);
        t->setNumber(r, 3, r);
    }
    std::string error;
    if (!DataTable::saveToFile(t, {path, kMfdFile, {}}, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
        std::exit(1);
    }
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int32_t records = argc > 1 ? std::stoi(argv[1]) : 10'000'000;
    const std::string path = MakeFile(records);
    // Taken after the file exists, so that writing it counts neither in the times nor as growth in
    // memory.
    const long before = ResidentKb();

    QElapsedTimer clock;
    clock.start();
    std::string error;
    auto table = DataTable::openFile({path, kMfdFile, {}}, &error);
    if (!table) {
        std::fprintf(stderr, "cannot open: %s\n", error.c_str());
        return 1;
    }
    ui::DataTableModel model;
    // The table stays owned here. It is declared before the model and the view, so it is destroyed
    // after them.
    model.setTable(table.get());
    ui::DataView view;
    view.resize(1200, 800);
    view.setModel(&model);
    // grab() paints at once into a pixmap, so the clock covers the painting without an event loop
    // running.
    QPixmap first = view.viewport()->grab();
    const double openMs = clock.nsecsElapsed() / 1e6;
    const long afterOpen = ResidentKb();

    clock.restart();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    // sendEvent returns after the view has handled the key, so the next grab shows the result of
    // the jump.
    QApplication::sendEvent(&view, &end);
    QPixmap last = view.viewport()->grab();
    const double endMs = clock.nsecsElapsed() / 1e6;

    clock.restart();
    const int pages = 200;
    for (int i = 0; i < pages; ++i) {
        // Spreads the screens evenly: with 10,000,000 records, step 100 starts at record
        // 5,000,000. The product needs 64 bits for larger files, as 20,000,000 times 199 is
        // 3,980,000,000.
        view.setTopLeft(static_cast<int32_t>((static_cast<int64_t>(records) * i) / pages), 0);
        (void)view.viewport()->grab();
    }
    const double pageMs = clock.nsecsElapsed() / 1e6 / pages;
    const long afterAll = ResidentKb();

    // The current record counts from 0, so after a jump to the end the two figures agree.
    std::printf("records                    %d (last shown: %d)\n", table->recordCount(),
                view.currentRecord() + 1);
    std::printf("open + first screen        %8.1f ms\n", openMs);
    std::printf("jump to last record        %8.1f ms\n", endMs);
    std::printf("screen anywhere (average)  %8.1f ms\n", pageMs);
    std::printf("memory held: before %ld KB, after open %+ld KB, after %d screens %+ld KB\n", before,
                afterOpen - before, pages, afterAll - before);
    return 0;
}
