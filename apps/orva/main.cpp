// orva: the desktop program.
#include <memory>

#include "ui/data/data_document_type.h"
#include "ui/plot/plot_commands.h"
#include "ui/map/map_document_type.h"
#include "ui/shell/application.h"
#include "ui/shell/document_manager.h"

int main(int argc, char** argv) {
    return orva::shell::RunApplication(argc, argv, [](orva::shell::DocumentManager& docs) {
        // Each kind of document registers its type here, data first.
        docs.registerType(std::make_unique<orva::data::ui::DataDocumentType>());
        orva::mapwin::RegisterMapDocuments(docs);
        orva::geo::ui::RegisterPlotCommands(docs);
    });
}
