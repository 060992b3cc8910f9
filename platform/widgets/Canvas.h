#pragma once

// What a form paints with: a canvas over its client area or over a picture.
// Qt's side paints with a QPainter, the Win32 side with GDI. Text is bytes,
// one Windows-1252 character each, drawn on one line.

#include "platform/widgets/Types.h"

#include <functional>
#include <memory>
#include <string>

class TPicture;
class TControl;

class TCanvas {
public:
    virtual ~TCanvas() = default;

    // The font for the texts that follow, and their measures in it.
    virtual void SetFont(const TFont& font) = 0;
    virtual int TextWidth(const std::string& text) const = 0;
    virtual int TextHeight() const = 0;

    // The whole canvas in the window's own background colour.
    virtual void Clear() = 0;
    virtual void FillRect(const TRect& r, TColor colour) = 0;
    // Diagonal lines from the lower left to the upper right over r.
    virtual void HatchRect(const TRect& r, TColor colour) = 0;
    // A one-pixel frame on the edge pixels of r.
    virtual void FrameRect(const TRect& r, TColor colour) = 0;
    // A one-pixel line from one pixel to another, both drawn.
    virtual void Line(TPoint from, TPoint to, TColor colour) = 0;
    // Text in box, vertically centred when centred is set (else at the top),
    // clipped to the box.
    virtual void Text(const TRect& box, const std::string& text, TColor colour,
                      TAlignment alignment = TAlignment::Left, bool centred = false) = 0;
    // The text cut at the end with an ellipsis so that it fits width pixels.
    virtual std::string Elided(const std::string& text, int width) const = 0;
    virtual void Draw(TPoint at, const TPicture& picture) = 0;
};

// An image kept between paints, e.g. a drawing that is costly to repeat. It
// is transparent where nothing was painted.
class TPicture {
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    bool IsNull() const;
    void Reset();
    // Makes a new picture the size of like's client area (at its screen's
    // pixel density) and paints it, with like's font set.
    void Paint(const TControl& like, const std::function<void(TCanvas&)>& paint);

    struct Data;
    Data* Native() const { return data_.get(); }

private:
    std::unique_ptr<Data> data_;
};
