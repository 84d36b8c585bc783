// What a screen reader reads in the page area: the current page's text, in reading order,
// through Qt's accessibility text interface.
#pragma once

// Makes the page area of every preview window offer its page's text; once per program.
void TvlmInstallPageAccessibility();
