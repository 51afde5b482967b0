// Application-wide settings of the Qt program.
#pragma once

class QApplication;

namespace mirel {

// Sets the application name "Mirel" and puts number formatting back to the C locale: a
// Q(Core)Application adopts the user's locale, and the core's printf-style texts must keep a
// decimal point. Call right after the application is constructed; a program without a desk
// (a QCoreApplication) needs nothing more.
void InitCoreApplication();

// InitCoreApplication, then the window icon of the icon theme and Qt's Russian texts
// (qtbase_ru.qm) when they are installed.
void InitApplication(QApplication& app);

}  // namespace mirel
