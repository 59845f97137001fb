// The application's texts by key (the default localisation table).
//
// The table is the resource /org/plexa/Plexa/Localizable.strings, a GLib key
// file whose group [strings] maps each key to its text. A missing key answers
// the key itself, so an untranslated text still shows something readable.
// Safe on any thread.
#pragma once

#include <string>

std::string PlexaLocalizedString(const std::string &key);

// Tests only: replace the table by the key file text (nullptr: the resource again).
void PlexaLocalizationSetTableForTesting(const char *key_file_text);
