#pragma once
// The settings dialog's refusal rules: which edited settings OK must not write to the settings file, and the message
// that says why. Qt Core only; the dialog shows the message and stays open.

#include "config/Settings.h"

#include <QString>

// Empty when editSettings may be written. Otherwise the first rule that fails: with mail on (SendMail exactly 1) the
// recipient, sender and server are required; no text may hold a double quote; every text must survive code page 932;
// FixFname must name a file as it stands (safeFileName keeps it). The second and third name each failing field, one
// a line, before the reason.
QString settingsRefusal(const Settings& editSettings);

// Whether the server text carries sign-in data ("smtp://user:pass@host", "user@host"). The password belongs in the
// system's credential store, so such a text is refused by the dialog and its user part is never used.
bool mailServerHasCredentials(const QString& mailServer);
// The status line of a settings file whose server text carries sign-in data.
QString mailServerCredentialsNote();
