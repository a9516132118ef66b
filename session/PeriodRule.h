#pragma once

#include <QString>

#include <cstdint>
#include <string>

// The polling period as a run is told it from outside the window (the command line): seconds,
// written with '.' or with the locale's decimal separator. The port button itself takes the
// field's text with the locale's separator only.

// The timer's interval in milliseconds; throws std::runtime_error, as PeriodToInterval does for
// the locale's form, when the text is a period in neither form.
std::uint32_t PeriodInterval(const std::string& text, char localeSeparator);

// The same period as the window's period field takes it: in the locale's form. A text that is no
// period in either form is left as it is, for the port button to refuse in its own words.
QString PeriodInLocaleForm(const QString& text, char localeSeparator);
