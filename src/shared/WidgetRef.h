#pragma once
// A reference to a widget that outlives it safely: it reads as null once the widget or its node
// is destroyed, so a scene list that still names a removed widget skips or fails cleanly
// instead of touching freed memory.
#include <vector>

#include "platform/engine/Node.h"

namespace zintu {

template <class T>
class WidgetRef {
  public:
    WidgetRef() = default;
    WidgetRef(T* widget)  // NOLINT: implicit, so lists can be filled with widget pointers
        : node_(widget ? widget->nodePtr() : nullptr), widget_(widget) {}

    T* get() const {
        engine::Node* n = node_.get();
        if (!n || !widget_) return nullptr;
        for (T* w : n->template getAll<T>()) {
            if (w == widget_) return w;
        }
        return nullptr;
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

  private:
    engine::NodeRef node_;
    T* widget_ = nullptr;
};

template <class T>
std::vector<WidgetRef<T>> widgetRefs(const std::vector<T*>& widgets) {
    return std::vector<WidgetRef<T>>(widgets.begin(), widgets.end());
}

}  // namespace zintu
