#pragma once

// The small value types of the widget layer, the same for every toolkit:
// geometry in whole pixels of a control's client area, colours, fonts, keys,
// mouse buttons and cursors. Their operations are named as Qt names them, so
// window code reads the same on both sides.

#include <algorithm>
#include <cstdint>
#include <string>

struct TPoint {
    int X = 0;
    int Y = 0;
    constexpr int x() const { return X; }
    constexpr int y() const { return Y; }
    friend constexpr TPoint operator+(TPoint a, TPoint b) { return {a.X + b.X, a.Y + b.Y}; }
    friend constexpr TPoint operator-(TPoint a, TPoint b) { return {a.X - b.X, a.Y - b.Y}; }
    friend constexpr bool operator==(TPoint, TPoint) = default;
};

struct TSize {
    int Width = 0;
    int Height = 0;
    constexpr int width() const { return Width; }
    constexpr int height() const { return Height; }
    constexpr bool isEmpty() const { return Width <= 0 || Height <= 0; }
    friend constexpr bool operator==(TSize, TSize) = default;
};

// A rectangle as left, top, width and height; right() and bottom() are the
// last pixel inside, as Qt counts them.
class TRect {
public:
    constexpr TRect() = default;
    constexpr TRect(int left, int top, int width, int height)
        : left_(left), top_(top), width_(width), height_(height) {}
    constexpr TRect(TPoint topLeft, TSize size)
        : left_(topLeft.X), top_(topLeft.Y), width_(size.Width), height_(size.Height) {}
    // The rectangle from one pixel to another, both inside.
    static constexpr TRect FromCorners(TPoint topLeft, TPoint bottomRight) {
        return {topLeft.X, topLeft.Y, bottomRight.X - topLeft.X + 1, bottomRight.Y - topLeft.Y + 1};
    }

    constexpr int left() const { return left_; }
    constexpr int top() const { return top_; }
    constexpr int width() const { return width_; }
    constexpr int height() const { return height_; }
    constexpr int right() const { return left_ + width_ - 1; }
    constexpr int bottom() const { return top_ + height_ - 1; }
    constexpr int x() const { return left_; }
    constexpr int y() const { return top_; }
    constexpr TSize size() const { return {width_, height_}; }
    constexpr TPoint topLeft() const { return {left_, top_}; }
    constexpr TPoint topRight() const { return {right(), top_}; }
    constexpr TPoint bottomLeft() const { return {left_, bottom()}; }
    constexpr TPoint bottomRight() const { return {right(), bottom()}; }
    constexpr TPoint center() const { return {(left_ + right()) / 2, (top_ + bottom()) / 2}; }
    constexpr bool isEmpty() const { return width_ <= 0 || height_ <= 0; }

    constexpr void setWidth(int width) { width_ = width; }
    constexpr void setHeight(int height) { height_ = height; }
    constexpr void setSize(TSize size) { width_ = size.Width, height_ = size.Height; }
    constexpr void moveLeft(int left) { left_ = left; }
    // Moves the left edge, keeping the right one.
    constexpr void setLeft(int left) {
        width_ += left_ - left;
        left_ = left;
    }
    constexpr void moveTop(int top) { top_ = top; }
    constexpr TRect translated(int dx, int dy) const {
        return {left_ + dx, top_ + dy, width_, height_};
    }
    constexpr TRect translated(TPoint by) const { return translated(by.X, by.Y); }
    // Moves the left, top, right and bottom edges by the given amounts.
    constexpr TRect adjusted(int dl, int dt, int dr, int db) const {
        return {left_ + dl, top_ + dt, width_ - dl + dr, height_ - dt + db};
    }
    constexpr bool contains(TPoint p) const {
        return !isEmpty() && p.X >= left_ && p.X <= right() && p.Y >= top_ && p.Y <= bottom();
    }
    constexpr bool contains(const TRect& r) const {
        return !isEmpty() && !r.isEmpty() && r.left_ >= left_ && r.right() <= right() &&
               r.top_ >= top_ && r.bottom() <= bottom();
    }
    constexpr bool intersects(const TRect& r) const {
        return !isEmpty() && !r.isEmpty() && r.left_ <= right() && left_ <= r.right() &&
               r.top_ <= bottom() && top_ <= r.bottom();
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    constexpr TRect united(const TRect& r) const {
        if (isEmpty())
            return r;
        if (r.isEmpty())
            return *this;
        const int l = std::min(left_, r.left_), t = std::min(top_, r.top_);
        return {l, t, std::max(right(), r.right()) - l + 1, std::max(bottom(), r.bottom()) - t + 1};
    }
    constexpr TRect& operator|=(const TRect& r) { return *this = united(r); }
    friend constexpr bool operator==(const TRect&, const TRect&) = default;

private:
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

// An opaque colour, or the control's own default colour.
struct TColor {
    std::uint8_t R = 0, G = 0, B = 0;
    bool IsDefault = false;

    static constexpr TColor Rgb(int r, int g, int b) {
        return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                static_cast<std::uint8_t>(b), false};
    }
    // What the control shows without a colour of ours.
    static constexpr TColor Default() { return {0, 0, 0, true}; }
    // Hue 0..359, saturation and value 0..255, as Qt's fromHsv.
    static TColor FromHsv(int hue, int saturation, int value);
    friend constexpr bool operator==(TColor, TColor) = default;
};

inline constexpr TColor clBlack = TColor::Rgb(0, 0, 0);
inline constexpr TColor clBlue = TColor::Rgb(0, 0, 255);
inline constexpr TColor clGray = TColor::Rgb(128, 128, 128);
// The colour of a warning: a full device, a failed automatic reload.
inline constexpr TColor clWarning = TColor::Rgb(0xc0, 0x39, 0x2b);

// A font by family and pixel height. A classic Windows face that is missing
// falls back to its metric-compatible free face (InstallFontSubstitutes).
struct TFont {
    std::string Family;
    int PixelHeight = 11;
    bool Bold = false;
    friend bool operator==(const TFont&, const TFont&) = default;
};

// How text sits in its box.
enum class TAlignment { Left, Right, Center };

// Keys by their Windows virtual-key codes; letters and digits are their
// upper-case characters ('A', '0').
enum TKey : int {
    vkBack = 0x08,
    vkTab = 0x09,
    vkReturn = 0x0D,
    vkEscape = 0x1B,
    vkSpace = 0x20,
    vkPrior = 0x21,
    vkNext = 0x22,
    vkEnd = 0x23,
    vkHome = 0x24,
    vkLeft = 0x25,
    vkUp = 0x26,
    vkRight = 0x27,
    vkDown = 0x28,
    vkInsert = 0x2D,
    vkDelete = 0x2E,
    vkF1 = 0x70,
    vkF5 = 0x74,
};

// The modifier keys held with a key or a click, as flags.
enum TShiftState : int { ssNone = 0, ssShift = 1, ssCtrl = 2, ssAlt = 4 };
constexpr TShiftState operator|(TShiftState a, TShiftState b) {
    return static_cast<TShiftState>(static_cast<int>(a) | static_cast<int>(b));
}

enum class TMouseButton { Left, Right, Middle };

enum class TCursor { crDefault, crHourGlass, crHandPoint };
