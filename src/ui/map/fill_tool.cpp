/*
 * Turns a left button press into one flood fill at the pressed image point and records it as a
 * paint gesture; other events are ignored.
 */
#include "ui/map/fill_tool.h"

#include <QApplication>

#include "map/canvas.h"
#include "ui/map/map_tools.h"
#include "ui/map/paint_record.h"
#include "ui/map/tool_cursors.h"

namespace orva::mapwin {

const QCursor& FillTool::Cursor(const MapView*, QPoint) const {
    return ToolCursor(kCursorFloodFill);
}

void FillTool::Handle(const ToolEvent& e) {
    if (e.kind != ToolEvent::Press || e.button != Qt::LeftButton) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // When the pass cannot begin, nothing is filled or recorded, but the cursor is still restored.
    if (tools_.BeginPass()) {
        tools_.Canvas().FloodFill(e.image.x(), e.image.y());
        tools_.EndPass();
        PaintRecord_Gesture(tools_.Canvas(), "Flood fill",
                            PaintRecord_Setup(tools_) + "fill" + PaintRecord_Points({e.image}) + "\n");
    }
    QApplication::restoreOverrideCursor();
}

}  // namespace orva::mapwin
