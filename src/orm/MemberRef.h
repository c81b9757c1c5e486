#pragma once

#include <memory>

// Reaches one member of an object that is handed over as an untyped pointer.
// The pointer must be the address of an object of the class the member pointer
// was made for (DataCore passes its complete object), so no byte arithmetic is
// involved and the member is reached through the language's own member access.
template <typename T>
class MemberRef
{
public:
    template <typename C>
    explicit MemberRef(T C::*member)
        : access(std::make_unique<Access<C>>(member))
    {
    }

    T& of(void* data) const { return access->get(data); }
    const T& of(const void* data) const { return access->get(data); }

private:
    struct AccessBase
    {
        virtual ~AccessBase() = default;
        virtual T& get(void* data) const = 0;
        virtual const T& get(const void* data) const = 0;
    };

    template <typename C>
    struct Access final : AccessBase
    {
        explicit Access(T C::*m)
            : member(m)
        {
        }
        T& get(void* data) const override { return static_cast<C*>(data)->*member; }
        const T& get(const void* data) const override { return static_cast<const C*>(data)->*member; }
        T C::*member;
    };

    std::unique_ptr<AccessBase> access;
};

// Names an inherited member as a member of the derived class C, so that a
// field of C's table reaches it through a C object: memberOf<UserVO>(&UserVO::id).
template <typename C, typename T, typename B>
constexpr T C::*memberOf(T B::*member)
{
    return member;
}
