/*
 * Converts between Windows-1252 bytes and Qt's UTF-16 text; ToQ gives one character per byte, so
 * offsets into both match.
 */
#include "QtText.h"

#include "platform/core/Windows1252.h"

QString ToQ(const std::string& bytes) {
    QString text;
    // The buffer must have its full size first, because the conversion writes straight into it.
    text.resize(static_cast<qsizetype>(bytes.size()));
    Windows1252ToUtf16(bytes, text.data());
    return text;
}

std::string FromQ(const QString& text) {
    const QStringView view = text;
    return Utf16ToWindows1252(
        std::u16string_view(view.utf16(), static_cast<std::size_t>(view.size())));
}
