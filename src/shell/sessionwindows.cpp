// The shell's session windows as the main menu opens them.
#include "shell/lockwindow.h"
#include "shell/passwordwindows.h"
#include "shell/skins.h"
#include "shell/systemmessages.h"
#include "shell/windowregistry.h"

// Of the four windows registered here only this one also receives the request's tag. The others
// are built from the owner alone.
KAVREL_REGISTER_WINDOW(TfrmLogout, [](const TWindowRequest& r) { return new TfrmLogout(r.tag, r.owner); });
// The owner becomes the Qt parent of the dialog, which deletes it along with itself.
KAVREL_REGISTER_WINDOW(TfrmChangePasswd, [](const TWindowRequest& r) { return new TfrmChangePasswd(r.owner); });
KAVREL_REGISTER_WINDOW(TfrmSetSkin, [](const TWindowRequest& r) { return new TfrmSetSkin(r.owner); });
KAVREL_REGISTER_WINDOW(TFrmXT_Message, [](const TWindowRequest& r) { return new TFrmXT_Message(r.owner); });
