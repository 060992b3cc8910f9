// The canvas on GDI, and pictures painted once on a memory bitmap.

#include "Win32Native.h"
#include "Win32Text.h"

#include <algorithm>

// Draws on a GDI device context in logical units, which Scale turns into device pixels for the
// window, and records pictures by running the same drawing code on a memory bitmap. The canvas
// borrows its DC and owns only the font it has selected, so it must be destroyed while the DC
// still exists. TPicture::Paint builds a bitmap the size of a control's client area and hands a
// canvas on it to the callback; Draw later copies that bitmap to another canvas without scaling it
// again.
GdiCanvas::GdiCanvas(HDC dc, HWND window, int width, int height)
    : dc_(dc), window_(window), width_(width), height_(height) {
    ::SetBkMode(dc_, TRANSPARENT);
}

GdiCanvas::~GdiCanvas() {
    // The DC's first font goes back before font_ is deleted, because GDI does not free a font that
    // is still selected. Without a SetFont call both are null and nothing happens.
    if (oldFont_)
        ::SelectObject(dc_, oldFont_);
    if (font_)
        ::DeleteObject(font_);
}

// Scales the two edges rather than the width, so rectangles that share a logical edge also share
// the device edge, with no gap or overlap from rounding.
RECT GdiCanvas::toRect(const TRect& r) const {
    return {Scale(window_, r.left()), Scale(window_, r.top()), Scale(window_, r.left() + r.width()),
            Scale(window_, r.top() + r.height())};
}

void GdiCanvas::SetFont(const TFont& font) {
    HFONT next = MakeHFont(window_, font);
    HGDIOBJ previous = ::SelectObject(dc_, next);
    // Only the first call sees the font the DC came with; later calls get back this canvas's own
    // previous font, which is deleted below once the new one has replaced it in the DC.
    if (!oldFont_)
        oldFont_ = previous;
    if (font_)
        ::DeleteObject(font_);
    font_ = next;
}

int GdiCanvas::TextWidth(const std::string& text) const {
    const std::wstring wide = Widen(text);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &extent);
    return Unscale(window_, extent.cx);
}

int GdiCanvas::TextHeight() const {
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc_, &metrics);
    return Unscale(window_, metrics.tmHeight);
}

void GdiCanvas::Clear() {
    // These sizes are already device pixels, so they bypass toRect.
    RECT all{0, 0, width_, height_};
    ::FillRect(dc_, &all, ::GetSysColorBrush(COLOR_BTNFACE));
}

void GdiCanvas::FillRect(const TRect& r, TColor colour) {
    const RECT rect = toRect(r);
    HBRUSH brush = ::CreateSolidBrush(ToColorRef(colour));
    ::FillRect(dc_, &rect, brush);
    ::DeleteObject(brush);
}

void GdiCanvas::HatchRect(const TRect& r, TColor colour) {
    const RECT rect = toRect(r);
    HBRUSH brush = ::CreateHatchBrush(HS_BDIAGONAL, ToColorRef(colour));
    ::FillRect(dc_, &rect, brush);
    ::DeleteObject(brush);
}

void GdiCanvas::FrameRect(const TRect& r, TColor colour) {
    const RECT rect = toRect(r);
    HBRUSH brush = ::CreateSolidBrush(ToColorRef(colour));
    ::FrameRect(dc_, &rect, brush);
    ::DeleteObject(brush);
}

void GdiCanvas::Line(TPoint from, TPoint to, TColor colour) {
    HPEN pen = ::CreatePen(PS_SOLID, std::max(1, Scale(window_, 1)), ToColorRef(colour));
    // The pen can be deleted only after the old one is selected again, hence the order at the end.
    HGDIOBJ old = ::SelectObject(dc_, pen);
    ::MoveToEx(dc_, Scale(window_, from.X), Scale(window_, from.Y), nullptr);
    ::LineTo(dc_, Scale(window_, to.X), Scale(window_, to.Y));
    ::SetPixel(dc_, Scale(window_, to.X), Scale(window_, to.Y), ToColorRef(colour)); // the end too
    ::SelectObject(dc_, old);
    ::DeleteObject(pen);
}

void GdiCanvas::Text(const TRect& box, const std::string& text, TColor colour, TAlignment alignment,
                     bool centred) {
    RECT rect = toRect(box);
    const std::wstring wide = Widen(text);
    UINT flags = DT_SINGLELINE | DT_NOPREFIX | (centred ? DT_VCENTER : DT_TOP);
    flags |= alignment == TAlignment::Right    ? DT_RIGHT
             : alignment == TAlignment::Center ? DT_CENTER
                                               : DT_LEFT;
    ::SetTextColor(dc_, ToColorRef(colour));
    ::DrawTextW(dc_, wide.c_str(), static_cast<int>(wide.size()), &rect, flags);
}

std::string GdiCanvas::Elided(const std::string& text, int width) const {
    if (TextWidth(text) <= width)
        return text;
    // The longest start that fits with the ellipsis (one Windows-1252 byte).
    std::size_t low = 0, high = text.size();
    while (low < high) {
        // Rounding up keeps the search moving: with low 3 and high 4, rounding down would give 3
        // again and never end. For five bytes of which three fit, mid goes 3 (fits), then 4 (too
        // wide), and low stays 3.
        const std::size_t mid = (low + high + 1) / 2;
        if (TextWidth(text.substr(0, mid) + "\x85") <= width)
            low = mid;
        else
            high = mid - 1;
    }
    // Not even one character fits beside the ellipsis, so the result is the ellipsis alone, or
    // empty text if that is too wide as well.
    if (low == 0)
        return TextWidth("\x85") <= width ? "\x85" : "";
    return text.substr(0, low) + "\x85";
}

void GdiCanvas::Draw(TPoint at, const TPicture& picture) {
    if (picture.IsNull())
        return;
    // Only the position is scaled; the bitmap's width and height are device pixels from the time
    // it was painted.
    const TPicture::Data& data = *picture.Native();
    HDC source = ::CreateCompatibleDC(dc_);
    HGDIOBJ old = ::SelectObject(source, data.bitmap);
    ::BitBlt(dc_, Scale(window_, at.X), Scale(window_, at.Y), data.width, data.height, source, 0, 0,
             SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
}

TPicture::Data::~Data() {
    if (bitmap)
        ::DeleteObject(bitmap);
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

bool TPicture::IsNull() const {
    return !data_ || !data_->bitmap;
}

void TPicture::Reset() {
    data_.reset();
}

void TPicture::Paint(const TControl& like, const std::function<void(TCanvas&)>& paint) {
    HWND hwnd = HandleOf(like);
    RECT client;
    ::GetClientRect(hwnd, &client);
    auto data = std::make_unique<Data>();
    // A control with an empty client area still gets a bitmap of 1 by 1.
    data->width = std::max<LONG>(client.right, 1);
    data->height = std::max<LONG>(client.bottom, 1);
    // The screen's DC, not the window's: inside the window's WM_PAINT its own
    // DC may be the one being painted, and releasing it would end that paint.
    HDC screen = ::GetDC(nullptr);
    // Made from the screen's DC because a new memory DC holds a monochrome bitmap, and one
    // compatible with that would lose the colours.
    data->bitmap = ::CreateCompatibleBitmap(screen, data->width, data->height);
    HDC dc = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(dc, data->bitmap);
    {
        // The inner block ends the canvas, which puts back the DC's font, before the DC is
        // deleted.
        GdiCanvas canvas(dc, hwnd, data->width, data->height);
        canvas.Clear();
        canvas.SetFont(like.font());
        paint(canvas);
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    // The old picture is replaced only now, so it stays usable while the callback paints.
    data_ = std::move(data);
}
