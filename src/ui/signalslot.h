#pragma once
// Signal: how widgets report events (clicks, toggles, text changes) to whoever connected.
// No disconnection: a signal lives as long as its widget and its slots go with it.

#include <functional>
#include <vector>

template <typename... Args>
class Signal
{
public:
    using Slot = std::function<void(Args...)>;

    void connect(Slot s) { slots.push_back(std::move(s)); }

    // Calls the slots present when the emission starts, in connection order, each with its
    // own copy of the arguments; a slot connected meanwhile runs from the next emit on. An
    // empty slot throws std::bad_function_call.
    template <typename... CallArgs>
    void emit(CallArgs&&... args) const
    {
        const size_t Count = slots.size();
        for (size_t i = 0; i < Count; ++i) {
            // Copied: a slot may connect and so reallocate the vector.
            const Slot Current = slots[i];
            Current(args...);
        }
    }

    std::vector<Slot> slots;
};
