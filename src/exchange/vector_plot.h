#pragma once
// A vector file's selection plotted through the plot job: lines and polygon outlines as a line
// file's polylines (a move at the start of every part), points as a text file's labelled
// markers; one undoable change, clipped to the selection, with progress and cancel.

#include <string>

#include "geo/line_file.h"
#include "geo/plot_job.h"

namespace orva::exchange {

class VectorSource;

constexpr const char* kVectorFileCaption = "Plotting vector file";

struct VectorPlotStyle {
    int lineStyle = 9250;  // a line style command id; "No lines" leaves lines out
    int lineColour = 0;
    geo::LabelStyle marker;  // fill pattern and colour of the markers, text colour and font
};

struct VectorPlotReport {
    int64_t features = 0;
    int64_t untransformed = 0;  // features whose coordinates PROJ could not transform
};

// Plots the features of a selection (VectorSelection, VectorFile::Select).
geo::PlotOutcome PlotVectorFile(VectorSource& file, const VectorPlotStyle& style, const geo::PlotSetup& setup,
                                VectorPlotReport* report = nullptr);

}  // namespace orva::exchange
