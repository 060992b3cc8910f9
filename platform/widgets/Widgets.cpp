// The toolkit-free part of the controls: ownership, anchoring and the
// minimum size of forms, colours. The rest is in qt/ or win32/.

#include "Widgets.h"

#include "Forms.h"

#include <algorithm>
#include <cmath>

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_)
        owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
    // Owned components go first. Leaving the owner's list then keeps the owner from deleting this
    // one a second time.
    DestroyComponents();
    if (owner_) {
        auto& siblings = owner_->owned_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::DestroyComponents() {
    while (!owned_.empty())
        delete owned_.back(); // which takes itself off the list
}

TControl::TControl(TControl* parent) : TComponent(parent), parent_(parent) {}

TForm* TControl::Form() const {
    const TControl* c = this;
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

TColor TColor::FromHsv(int hue, int saturation, int value) {
    // Adding 360 after the first remainder brings negative hues into range: -30 becomes 330, so h
    // is 5.5 and the sector 5.
    const double h = ((hue % 360) + 360) % 360 / 60.0;
    const double s = std::clamp(saturation, 0, 255) / 255.0;
    const double v = std::clamp(value, 0, 255) / 255.0;
    const int sector = static_cast<int>(h);
    const double f = h - sector;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // Which of v, p, q and t are red, green and blue in each sixth of the circle.
    const double sixths[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    // Hue 90 at full saturation and value gives sector 1, f 0.5 and q 0.5, so q, v, p come out as
    // 128, 255, 0.
    const auto& [r, g, b] = sixths[sector];
    const auto byte = [](double x) { return static_cast<int>(std::lround(x * 255)); };
    return Rgb(byte(r), byte(g), byte(b));
}

void TForm::Place(TControl* control, int left, int top, int width, int height, int anchors,
                  const TControl* after) {
    // A label is at least as wide as its caption in the font at hand.
    if (auto* label = dynamic_cast<TLabel*>(control); label && !label->hasFixedWidth())
        width = std::max(width, label->CaptionWidth());
    control->setGeometry(left, top, width, height);
    // The form's size at the first placement becomes the design that the anchors refer to, so the
    // form needs its size before that.
    if (designedClient_.isEmpty())
        designedClient_ = size();
    anchored_.push_back({control, TRect(left, top, width, height), anchors, after});
}

TRect TForm::placed(const Anchored& a, TSize client) const {
    const int dw = client.Width - designedClient_.Width;
    const int dh = client.Height - designedClient_.Height;
    TRect r = a.designed;
    // Both opposite anchors stretch the control, the right one alone moves it: with the client 50
    // wider than designed, a width of 100 becomes 150, or a left of 20 becomes 70.
    if ((a.anchors & akRight) && (a.anchors & akLeft))
        r.setWidth(r.width() + dw);
    else if (a.anchors & akRight)
        r.moveLeft(r.left() + dw);
    if ((a.anchors & akBottom) && (a.anchors & akTop))
        r.setHeight(r.height() + dh);
    else if (a.anchors & akBottom)
        r.moveTop(r.top() + dh);
    if (a.after) {
        constexpr int gap = 4;
        // With the leader's last pixel at 120 the control starts at 125 at the earliest; one from
        // 110 to 199 shrinks from 90 to 75 wide. The inner minimum stops at its own right edge,
        // which leaves a width of 1.
        r.setLeft(std::max(r.left(), std::min(r.right(), a.after->geometry().right() + 1 + gap)));
    }
    return r;
}

void TForm::FitMinimumSize() {
    // A control that stretches keeps at least this much of its designed size.
    constexpr int leastStretched = 40;
    auto fits = [&](TSize client) {
        std::vector<TRect> rects;
        for (const Anchored& a : anchored_) {
            TRect r = placed(a, client);
            if (dynamic_cast<TLabel*>(a.control))
                r.setSize(a.designed.size());
            // A control designed below 40 is held to its full designed size, so a row 20 high
            // passes at 20 but not at 19.
            if (r.width() < std::min(leastStretched, a.designed.width()) ||
                r.height() < std::min(leastStretched, a.designed.height()) ||
                !TRect({0, 0}, client).contains(r))
                return false;
            rects.push_back(r);
        }
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if (rects[i].intersects(rects[j]))
                    return false;
        return true;
    };
    // Shrinks a pixel at a time and stops at the first size that fails, the width first at the
    // designed height, then the height at the width found.
    TSize least = designedClient_;
    while (least.Width > 1 && fits({least.Width - 1, designedClient_.Height}))
        --least.Width;
    while (least.Height > 1 && fits({least.Width, least.Height - 1}))
        --least.Height;
    setMinimumSize(least.Width, least.Height);
}

void TForm::NativeShown() {
    RunHandler(OnShow);
}

void TForm::NativeResized() {
    Arrange();
    Guard([this] { Resized(); });
}

void TForm::Arrange() {
    if (designedClient_.isEmpty())
        return;
    // Follows the order of the Place calls: a follower reads its leader's geometry, which is new
    // only if the leader was placed earlier.
    for (const Anchored& a : anchored_) {
        TRect r = placed(a, size());
        // A label keeps the width its caption gave it.
        if (dynamic_cast<TLabel*>(a.control))
            r.setSize(a.control->size());
        a.control->setGeometry(r);
    }
}

bool TForm::KeyDown(TKey, TShiftState) {
    return false;
}

void TForm::Paint(TCanvas&) {}
void TForm::MouseDown(TMouseButton, TPoint) {}
void TForm::MouseUp(TMouseButton, TPoint) {}
void TForm::MouseMove(TPoint) {}

std::string TForm::TooltipAt(TPoint) const {
    return {};
}
