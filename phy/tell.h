// SPDX-License-Identifier: MIT
// Standard error, where every report and diagnostic of zorvex goes (and
// the JSON report alone goes to standard output): formatted, or a text as
// it stands.
#pragma once

void tell(const char* format, ...) __attribute__((format(printf, 1, 2)));
void tell_text(const char* text);
