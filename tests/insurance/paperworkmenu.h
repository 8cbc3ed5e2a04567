#pragma once
// The scheme paperwork's windows as a new user opens them: each entry shown in the main menu with
// its caption, opening its window with the title, a new one each time.
#include "menuentries.h"
#include "menusession.h"
#include "shell/mainwindow.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

namespace paperwork_menu {

struct TEntry {
    const char *action, *windowClass, *caption, *title;
};

inline void ExpectEachOpensFromItsEntry(std::initializer_list<TEntry> entries) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    for (const TEntry& e : entries) {
        SCOPED_TRACE(e.action);
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption));
        QList<QWidget*> opened = OpenFromMenu(*main, e.action, e.windowClass);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first()->windowTitle(), QString::fromUtf8(e.title));
        EXPECT_EQ(OpenFromMenu(*main, e.action, e.windowClass).size(), 2);
        for (QWidget* w : OpenFromMenu(*main, e.action, e.windowClass)) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace paperwork_menu
