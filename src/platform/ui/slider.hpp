#pragma once
// A horizontal slider between minValue and maxValue. The value is always read clamped to the
// range (and rounded with wholeNumbers), whatever order a scene file sets the three in. Dragging
// a pointer along it sets the value; fillRect and handleRect, when set, follow the value.
#include "platform/core/event.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/control.hpp"

namespace ds {

class Slider : public Control {
    DS_CLASS(Slider)

    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Event onValueChanged;  // after a change through setValue or a drag, not from scene loading
    Handle<RectTransform> fillRect;    // stretched from the left edge to the value
    Handle<RectTransform> handleRect;  // placed at the value

    float value() const;
    // Clamps (and rounds) v; fires onValueChanged when the value read back changes. NaN is refused.
    void setValue(float v);
    // The same without onValueChanged (scene files, restoring saved state).
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t);

    void awake() override;

protected:
    void pointerDown(Vec2 pos) override { dragTo(pos); }
    void pointerMove(Vec2 pos) override { dragTo(pos); }

private:
    // Scene files: kept as given, so the range may be filled after it.
    void loadValue(float v);
    float low() const { return std::min(minValue, maxValue); }
    float high() const { return std::max(minValue, maxValue); }
    float fit(float v) const;
    void dragTo(Vec2 pos);
    void updateVisuals();
    float raw_ = 0;
};

}  // namespace ds
