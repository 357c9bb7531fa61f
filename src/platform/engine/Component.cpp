/*
 * Ties a component to its context: timed steps and routines go to the scheduler with the
 * component's own address as the owner key, and changes of the enabled flag go to the lifecycle.
 * The same key lets the destructor cancel whatever is still scheduled.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Context.h"
#include "platform/engine/Lifecycle.h"
#include "platform/engine/Node.h"

namespace zintu::engine {

// Only the flag is copied; the other members take their defaults. Sharing life_ would keep the
// original's tokens from expiring while the copy lives.
Component::Component(const Component& other) : enabled_(other.enabled_) {}

Component::~Component() {
    // Avoids context() here: without a node it falls back to ctx(), which throws when no context
    // is current, and a throwing destructor ends the program.
    if (AppContext* c = node_ ? &node_->context() : nullptr) {
        c->scheduler().cancelOwner(this);
    }
}

AppContext& Component::context() const {
    return node_ ? node_->context() : ctx();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Without a node only the flag is stored.
    if (node_) {
        node_->context().bumpTreeVersion();
        node_->context().lifecycle().refreshComponent(*this);
    }
}

bool Component::isActiveAndEnabled() const {
    // Reads the delivered state, not enabled_, so setting the flag alone does not make this true.
    return enabledState_ && !destroyed_;
}

void Component::invoke(const std::string& name, double delay, std::function<void()> fn) {
    context().scheduler().invoke(this, name, delay, std::move(fn));
}

void Component::invokeRepeating(const std::string& name, double firstDelay, double interval,
                                std::function<void()> fn) {
    context().scheduler().invokeRepeating(this, name, firstDelay, interval, std::move(fn));
}

void Component::cancelInvoke(const std::string& name) {
    context().scheduler().cancelInvoke(this, name);
}

void Component::cancelInvoke() {
    context().scheduler().cancelInvoke(this);
}

bool Component::isInvoking(const std::string& name) const {
    return context().scheduler().isInvoking(this, name);
}

bool Component::isInvoking() const {
    return context().scheduler().isInvoking(this);
}

RoutineHandle Component::startCoroutine(Routine routine) {
    if (!isActiveAndEnabled()) {
        logWarning("startCoroutine: component on " + (node_ ? node_->name() : std::string("?")) +
                   " is not active");
        return {};
    }
    return context().scheduler().startRoutine(this, std::move(routine));
}

void Component::stopCoroutine(RoutineHandle handle) {
    context().scheduler().stopRoutine(handle);
}

void Component::stopAllCoroutines() {
    context().scheduler().stopAllRoutines(this);
}

}  // namespace zintu::engine
