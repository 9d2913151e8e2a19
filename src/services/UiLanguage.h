// Whether texts built in code are shown in English: exactly when the configured language is
// "English" (an empty or unknown language shows Chinese, as the forms do).
#pragma once

#include <QString>

bool interfaceIsEnglish();

// The folder of the translation files (ch.qm, en.qm) that belongs to the program itself,
// <program dir>/../transport: a language switch loads from it, and start-up does when the
// working directory holds no translation of its own.
QString programTranslationFolder();

// A text the program builds in code, written in Chinese: the Chinese text itself, or, when the
// interface is English, its translation in `context` through the installed translators (the
// start-up translator, a TWR view's own, the one a language switch installs). The Chinese is
// what the translation files hold as the source; tools/update-translations.sh collects the calls
// with literal arguments. A text passed on in a variable is marked where it is written, with
// QT_TRANSLATE_NOOP in the same context.
QString uiText(const char* context, const char* chinese);
