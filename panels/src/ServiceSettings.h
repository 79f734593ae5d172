// The viewer's service settings (base-map endpoints, keys, the demo scene host): the user's own
// value of a key, else the default that ships with the program.
#pragma once

#include <QString>

// The settings file of the user: organization "Dravelin", application "Velmor".
extern const char* const kSettingsOrganization;
extern const char* const kSettingsApplication;

QString ServiceSetting(const QString& key);
