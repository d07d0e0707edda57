#pragma once
// The data document type of the document manager: New Data through the Edit Fields dialog,
// opening MFD files by content and delimited text through the Delimited Text File Format
// dialog, saving as .MFD, .CSV or .TXT, and the data windows.

#include "ui/shell/document_type.h"

namespace orva::data::ui {

// Save-as formats, in the order of the filter list (string 20533).
enum DataFileFormat : int { kFormatMfd = 1, kFormatCsv = 2, kFormatTxt = 3, kFormatGeoPackage = 4, kFormatGeoJson = 5 };

class DataDocumentType : public shell::DocumentType {
public:
    // Loads the display and delimited-text defaults from the settings file.
    DataDocumentType();
    int code() const override { return shell::kDocTypeData; }
    QString untitledWord() const override { return QStringLiteral("Data"); }
    QString windowClassName() const override { return QStringLiteral("ORVA_DataDoc"); }
    QStringList extensions() const override { return {QStringLiteral("MFD")}; }
    shell::DetectOrder detectOrder() const override { return {1, 2}; }
    bool open(shell::OpenRequest& request) override;
    bool opensText() const override { return true; }
    bool openAsText(shell::OpenRequest& request) override;
    // A point layer of a vector file (.gpkg, .geojson, …) as a new table.
    bool openPointLayer(shell::OpenRequest& request);
    std::unique_ptr<shell::DocumentContent> newDocument(QWidget* parent) override;
    shell::DocumentWindow* createWindow(shell::DocumentRecord& doc, QWidget* parent) override;
    int saveTitleId() const override { return 20532; }
    // The data file formats and the point layers of GIS tools (GeoPackage, GeoJSON).
    int saveFilterId() const override { return 20535; }
    shell::SaveResult save(shell::DocumentRecord& doc, const shell::SaveRequest& request) override;
    void saveSettings() override;
    int menuId() const override;
    std::span<const res::MenuEntry> menu() const override;
    std::span<const res::AccelEntry> accelerators() const override;
    // Lat/Lon Format, the program's format for new latitude and longitude fields.
    bool doCommand(int id) override;
    bool commandState(int id, shell::CommandState& state) override;
};

}  // namespace orva::data::ui
