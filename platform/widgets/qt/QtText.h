#pragma once

// Our texts are bytes; on screen each byte is one Windows-1252 character.

#include <QString>
#include <string>

QString ToQ(const std::string& bytes);
std::string FromQ(const QString& text);
