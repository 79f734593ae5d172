// Service settings: the user's QSettings first, then the defaults file inside the program.
#include "ServiceSettings.h"

#include <QSettings>

const char* const kSettingsOrganization = "Dravelin";
const char* const kSettingsApplication = "Velmor";

// Outside any namespace: the resource initializer is declared where it is called.
static void LoadDefaults()
{
    // The defaults live in this static library's resource collection, which must be pulled in
    // and registered by hand.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(panels);
        return true;
    }();
    (void)loaded;
}

QString ServiceSetting(const QString& key)
{
    const QSettings user(kSettingsOrganization, kSettingsApplication);
    if (user.contains(key))
        return user.value(key).toString();
    LoadDefaults();
    const QSettings defaults(":/settings/defaults.ini", QSettings::IniFormat);
    return defaults.value(key).toString();
}
