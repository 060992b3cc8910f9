#pragma once

// Every way a report keeps a name from acting as something other than text:
// in a spreadsheet, in Markdown, in HTML and on a terminal. Names come in as
// the listing's Windows-1252 bytes; the escaped texts are UTF-8, but for
// MakeTerminalSafe, which keeps the bytes it is given.

#include <string>

// A CSV field (RFC 4180): quoted where it holds a comma, a quote or a line
// break, quotes doubled; a text a spreadsheet would read as a formula gets a
// quote in front, numbers such as a change of -12 stay numbers.
std::string CsvField(const std::string& bytes);

// A Markdown table cell or line in which nothing is markup, and an "@"
// mentions no one.
std::string MarkdownText(const std::string& bytes);

// Text and attribute values of HTML alike.
std::string HtmlText(const std::string& bytes);

// The text format's bytes made safe for terminals and build logs: control
// bytes become "?", and a line that would start, after blanks, with a CI
// runner's workflow command ("::" or "##") gets a "'" in front of it.
// Returns whether it saw a byte beyond ASCII.
bool MakeTerminalSafe(std::string& bytes);

// A message as the terminal gets it: UTF-8, Windows-1252 bytes converted and
// UTF-8 kept (MixedToUtf8), every control character shown as "?".
std::string TerminalMessage(const std::string& text);
