#pragma once

class QCoreApplication;

// Qt's own texts (the buttons of its dialogs, "OK", "Cancel", the save dialog's labels) in the system's
// language, or in Chinese when the reader runs in the C locale, from Qt's translations that the system
// holds. Installed on the application, which owns the translator.
void InstallQtTranslations(QCoreApplication& application);
