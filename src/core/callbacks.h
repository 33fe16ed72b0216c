#pragma once

#include <array>
#include <cstring>
#include <typeinfo>
#include <vector>

namespace pw {

// A callback: a receiver and one of its operations. Two callbacks are equal when they name the
// same receiver and the same operation, even when made separately, so a component can make one
// when it enables and another when it disables.
template <class... Args>
class OnDelegatedAction {
  public:
    template <class R>
    OnDelegatedAction(R* receiver, void (R::*method)(Args...))
        : receiver_(receiver), type_(&typeid(method)), invoke_(&Call<R, decltype(method)>) {
        Store(method);
    }
    // Operations that take their argument by reference.
    template <class R, class... P>
    requires(sizeof...(P) > 0 && sizeof...(P) == sizeof...(Args))
        OnDelegatedAction(R* receiver, void (R::*method)(const P&...))
        : receiver_(receiver), type_(&typeid(method)), invoke_(&Call<R, decltype(method)>) {
        Store(method);
    }

    void operator()(Args... args) const { invoke_(receiver_, method_.data(), args...); }
    bool operator==(const OnDelegatedAction& o) const {
        return receiver_ == o.receiver_ && *type_ == *o.type_ && method_ == o.method_;
    }

  private:
    using Storage = std::array<unsigned char, 2 * sizeof(void*)>;

    template <class M>
    void Store(M method) {
        static_assert(sizeof(M) <= sizeof(Storage));
        std::memcpy(method_.data(), &method, sizeof(M));
    }
    template <class R, class M>
    static void Call(void* receiver, const unsigned char* bytes, Args... args) {
        M method;
        std::memcpy(&method, bytes, sizeof(M));
        (static_cast<R*>(receiver)->*method)(args...);
    }

    void* receiver_;
    const std::type_info* type_;
    Storage method_{};
    void (*invoke_)(void*, const unsigned char*, Args...);
};

// Base of every callback holder.
class RemovableDelegate {
  public:
    RemovableDelegate() = default;
    RemovableDelegate(const RemovableDelegate&) = delete;
    RemovableDelegate& operator=(const RemovableDelegate&) = delete;
    virtual ~RemovableDelegate();
    virtual void UnregisterAll() = 0;
};

// The holders that currently have at least one callback.
class CallbacksHolder {
  public:
    static std::vector<RemovableDelegate*>& allDelegates();
    static void RegisterDelegate(RemovableDelegate* holder);
    static void UnregisterDelegate(RemovableDelegate* holder);
    static void UnregisterAllDelegates();
};

// An ordered list of callbacks, all called synchronously in registration order.
template <class... Args>
class DelegateHolder : public RemovableDelegate {
  public:
    using Callback = OnDelegatedAction<Args...>;

    std::vector<Callback> delegateCallback;

    void Register(const Callback& callback) {
        if (delegateCallback.empty()) {
            CallbacksHolder::RegisterDelegate(this);
        }
        delegateCallback.push_back(callback);
    }
    template <class R, class M>
    void Register(R* receiver, M method) {
        Register(Callback(receiver, method));
    }

    // Removes the last equal callback; an unknown one changes nothing.
    void Unregister(const Callback& callback) {
        if (delegateCallback.empty()) {
            return;
        }
        for (auto it = delegateCallback.rbegin(); it != delegateCallback.rend(); ++it) {
            if (*it == callback) {
                delegateCallback.erase(std::next(it).base());
                break;
            }
        }
        if (delegateCallback.empty()) {
            CallbacksHolder::UnregisterDelegate(this);
        }
    }
    template <class R, class M>
    void Unregister(R* receiver, M method) {
        Unregister(Callback(receiver, method));
    }

    // Calls the list as it stands now: callbacks that change it affect later notifications
    // only. A callback's error stops the notification and reaches the caller.
    void NotifyAction(Args... args) const {
        if (delegateCallback.empty()) {
            return;
        }
        const auto snapshot = delegateCallback;
        for (const auto& cb : snapshot) {
            cb(args...);
        }
    }

    // Empty, the holder leaves the list of holders with callbacks, whoever emptied it.
    void UnregisterAll() override {
        if (!delegateCallback.empty()) {
            delegateCallback.clear();
            CallbacksHolder::UnregisterDelegate(this);
        }
    }

    ~DelegateHolder() override {
        if (!delegateCallback.empty()) {
            CallbacksHolder::UnregisterDelegate(this);
        }
    }
};

class EmptyVoidDelegate : public DelegateHolder<> {};

template <class T>
class GenericVoidDelegate : public DelegateHolder<T> {};

}  // namespace pw
