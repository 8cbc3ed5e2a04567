// The printing windows the main menu opens.
#include "printing/pagesettings.h"
#include "shell/windowregistry.h"

// Registers three window classes, each with a factory that creates a new instance on request and
// hands it the owner named in the request.
KAVREL_REGISTER_WINDOW(TfrmZYSF_PageSetup, [](const TWindowRequest& r) { return new TfrmZYSF_PageSetup(r.owner); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_FPPageSetup, [](const TWindowRequest& r) { return new TfrmMZSF_FPPageSetup(r.owner); });
KAVREL_REGISTER_WINDOW(TfrmZYSF_SetupPrinters, [](const TWindowRequest& r) { return new TfrmZYSF_SetupPrinters(r.owner); });
