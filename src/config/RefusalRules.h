#pragma once
// The settings dialog's refusal rules: which edited settings OK must not write to the settings file, and the message
// that says why. Qt Core only; the dialog shows the message and stays open.

#include "config/Settings.h"

#include <QString>

struct SettingRow;

// Empty when editSettings may be written. Otherwise the first of the settings table's rules that fails, in this
// order: mail on without what it needs (all of that named), sign-in data in the server text, a double quote in a text,
// a character code page 932 lacks, a file name the run would store under another name. The message names the captions
// of the failing settings, one a line, then why.
QString settingsRefusal(const Settings& editSettings);
// The first of those rules, the one that ties settings together: mail on without what it needs.
QString mailRefusal(const Settings& settings);
// The others, which judge each text on its own, for row's alone.
QString valueRefusal(const SettingRow& row, const Settings& settings);

// Whether the server text carries sign-in data ("smtp://user:pass@host", "user@host"). The password belongs in the
// system's credential store, so such a text is refused by the dialog and its user part is never used.
bool mailServerHasCredentials(const QString& mailServer);
// The status line of a settings file whose server text carries sign-in data.
QString mailServerCredentialsNote();
