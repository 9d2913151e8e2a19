// Font families that the forms and style sheets name but a Linux desktop lacks.
#pragma once

#include <QString>
#include <QStringList>

// The families the forms and style sheets ask for that are usually missing on Linux
// (Windows fonts, some of them carrying Chinese texts).
QStringList missingWindowsFontFamilies();

// The installed family used in their place: "WenQuanYi Micro Hei" when present, else
// any installed family that covers Simplified Chinese; empty when none does.
QString installedCjkFontFamily();

// Maps every family of missingWindowsFontFamilies() to installedCjkFontFamily(), so the
// Chinese texts set in those fonts render instead of showing boxes. A family that is
// really installed keeps being used, as Qt tries substitutes only after the family
// itself. Call once after the application object exists, before any window is built.
void installFontSubstitutes();
