#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

// A grid's hook on one single-cast handler of a dataset or data source (BeforeClose,
// OnDataChange, ...): the handler found is saved and called from the hook, and
// unhooking puts it back only while the hook is still the one installed and its
// object still exists. A hook left behind in someone else's chain (another grid hooked
// on top of it) outlives its grid and then only calls the handler it saved, so grids
// sharing a data source may be freed in any order.
template <class Tag, class... Args>
class TOyGridHook
{
public:
    using Handler = std::function<void(Args...)>;
    /// The grid's step: gets the saved handler (maybe empty) and the event's arguments.
    using Body = std::function<void(const Handler &Saved, Args...)>;

    TOyGridHook() = default;
    TOyGridHook(const TOyGridHook &) = delete;
    TOyGridHook &operator=(const TOyGridHook &) = delete;
    ~TOyGridHook() { Remove(); }

    /// Saves target's handler (read with get) and installs the hook (with set), after
    /// removing a previous installation.
    template <class Target>
    void Install(Target *target, Handler (Target::*get)() const, void (Target::*set)(Handler), Body body)
    {
        Remove();
        m_link = std::make_shared<Link>();
        m_link->saved = (target->*get)();
        m_link->body = std::move(body);
        m_target = target;
        m_get = [target, get] { return (target->*get)(); };
        m_set = [target, set](Handler h) { (target->*set)(std::move(h)); };
        m_set(Handler(Call{m_link}));
    }

    /// Whether the hook is still the handler installed on a living target.
    bool Installed() const
    {
        if (!m_link || !m_target)
            return false;
        const Handler current = m_get();
        const Call *call = current.template target<Call>();
        return call && call->link == m_link;
    }

    /// Whether h is a hook of this kind, installed by any grid.
    static bool IsHook(const Handler &h) { return h.template target<Call>() != nullptr; }

    /// The handler saved at installation; empty when none (or not installed).
    Handler Saved() const { return m_link ? m_link->saved : Handler(); }

    /// Puts the saved handler back where the hook is still installed; either way the
    /// hook stops running the grid's step and only forwards to the saved handler.
    void Remove()
    {
        if (!m_link)
            return;
        if (Installed())
            m_set(m_link->saved);
        m_link->body = nullptr;
        m_link.reset();
        m_target.clear();
        m_get = nullptr;
        m_set = nullptr;
    }

private:
    struct Link
    {
        Handler saved;
        Body body;
    };
    struct Call
    {
        std::shared_ptr<Link> link;
        void operator()(Args... args) const
        {
            const std::shared_ptr<Link> keep = link; // the body may unhook
            if (keep->body)
                keep->body(keep->saved, args...);
            else if (keep->saved)
                keep->saved(args...);
        }
    };

    std::shared_ptr<Link> m_link;
    QPointer<QObject> m_target;
    std::function<Handler()> m_get;
    std::function<void(Handler)> m_set;
};
