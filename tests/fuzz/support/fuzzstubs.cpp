// Link seams of the fuzz build: the few functions of the database, the windows and the printers
// that the readers' files name but no parse step reaches. Each does nothing, or throws what the
// missing database would, so a reader that did reach one fails its run visibly.
#include "foundation/parameterloader.h"

#include <stdexcept>

// The parameters keep the values they are declared with: the parse steps read none of the
// database's parameter defaults.
void ApplyParameterDefaults(TLoadedParameters&, bool) {}

#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"

QString GetServerDateText(const QString&) { throw std::runtime_error("no database in a fuzz run"); }
// The update check's boxes: a fuzz run has no one to show them to.
void ShowCaptionedBox(const QString&, const QString&, int) {}
void RequestTermination(int) {}
// Login.INI [PDFPrinters]: a fuzz run prints nothing.
void AddPdfPrinter(const QString&, const QString&, bool) {}
