/*
 * Keeps a raw value and fits it to the range on reading, so a scene may load value before minValue
 * and maxValue. Drags go from pointer position through the normalized value to setValue, which
 * stores, updates the visuals and then notifies. Scene loading goes through loadValue, which
 * neither clamps the stored number nor fires the event.
 */
#include "platform/ui/slider.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/log.hpp"

namespace ds {

void Slider::describe(ClassInfo<Slider>& c) {
    c.inherits<Control>()
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .property("value", &Slider::value, &Slider::loadValue)
        .field("onValueChanged", &Slider::onValueChanged)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .method("SetValue", &Slider::setValue);
}
DS_REGISTER(Slider)

void Slider::awake() {
    if (minValue > maxValue)
        log::error("{}: Slider.minValue {} is above maxValue {}; using [{}, {}]", object().path(), minValue, maxValue,
                   maxValue, minValue);
    // The range may have been loaded after the value, whose visuals were then placed by the old
    // range.
    updateVisuals();
}

float Slider::fit(float v) const {
    v = std::clamp(v, low(), high());
    // Rounding can step out of the range: with 0 to 2.5, 2.5 rounds to 3 and the second clamp
    // brings it back to 2.
    if (wholeNumbers) v = std::clamp(std::round(v), std::ceil(low()), std::floor(high()));
    return v;
}

float Slider::value() const { return fit(raw_); }

void Slider::setValueWithoutNotify(float v) {
    if (std::isnan(v)) {
        log::error("{}: Slider value NaN refused", object().path());
        return;
    }
    raw_ = fit(v);
    updateVisuals();
}

void Slider::loadValue(float v) {
    if (std::isnan(v)) return;
    raw_ = v;
    updateVisuals();
}

void Slider::setValue(float v) {
    // Compares fitted values, so with wholeNumbers a drag from 2.1 to 2.3 reads 2 both times and
    // fires nothing.
    const float before = value();
    setValueWithoutNotify(v);
    if (value() != before) onValueChanged.invoke();
}

float Slider::normalizedValue() const {
    const float span = high() - low();
    return span > 0 ? (value() - low()) / span : 0.f;
}

void Slider::setNormalizedValue(float t) {
    if (std::isnan(t)) return;
    setValue(low() + std::clamp(t, 0.f, 1.f) * (high() - low()));
}

void Slider::dragTo(Vec2 pos) {
    auto rt = object().getComponent<RectTransform>();
    if (!rt) return;
    auto r = rt->screenRect();
    if (!r || r->size.x <= 0) return;
    setNormalizedValue((pos.x - r->min.x) / r->size.x);
}

void Slider::updateVisuals() {
    const float t = normalizedValue();
    if (RectTransform* f = fillRect.get()) {
        f->anchorMin.x = 0;
        f->anchorMax.x = t;
    }
    if (RectTransform* h = handleRect.get()) {
        h->anchorMin.x = t;
        h->anchorMax.x = t;
    }
}

}  // namespace ds
