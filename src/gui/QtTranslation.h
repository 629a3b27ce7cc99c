#pragma once

class QCoreApplication;

namespace lunor::gui {

// Makes Qt's own texts speak Chinese whatever the desktop's language: the file dialog, the
// calendar's months and weekdays, the standard buttons and the text fields' menus. Loads Qt's
// simplified Chinese translation (from Qt's translations folder) into `application` and makes
// Chinese (China) the default locale. The program's own texts are not touched. False when the
// translation could not be loaded (Qt's texts then stay English; the locale is set all the
// same).
bool installQtChineseTranslation(QCoreApplication &application);

} // namespace lunor::gui
