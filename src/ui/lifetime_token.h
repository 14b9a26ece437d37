#pragma once
// LifetimeToken: tells a late job result or a slot held by someone else whether its owner is
// still there. The owner holds the token; whoever may run after the owner is gone keeps only
// Weak() and does nothing once it has expired. Reset (in the owner's Destroy) expires every
// weak reference handed out so far. Not a lock: check and use on the owner's thread.

#include <memory>

class LifetimeToken
{
public:
    using WeakRef = std::weak_ptr<int>;

    WeakRef Weak() const { return Token; }
    void Reset() { Token.reset(); }
    static bool Alive(const WeakRef& Ref) { return !Ref.expired(); }

private:
    std::shared_ptr<int> Token = std::make_shared<int>(0);
};
