// Application-wide settings of the Qt program.
#pragma once

class QApplication;

namespace mirel {

// Sets the application title "Mirel" and the window icon of the icon theme, loads Qt's Russian
// texts (qtbase_ru.qm) when they are installed, and puts number formatting back to the C locale:
// QApplication adopts the user's locale, and the core's printf-style texts must keep a decimal
// point. Call right after the QApplication is constructed.
void InitApplication(QApplication& app);

}  // namespace mirel
