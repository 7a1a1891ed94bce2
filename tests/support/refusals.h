#pragma once

#include <optional>

#include <QMetaType>

#include "core/refusal.h"

namespace fvm::test {

// The refusal that an action throws, or nothing when it goes through.
template <typename Action>
std::optional<Refusal> refusal_of(Action&& action)
{
    try {
        action();
    } catch (const RefusalError& e) {
        return e.refusal();
    }
    return std::nullopt;
}

// The reason of that refusal; Reason::Other stands for "not refused" too, so
// a comparison with the expected reason fails either way.
template <typename Action>
Reason reason_of(Action&& action)
{
    const std::optional<Refusal> refusal = refusal_of(action);
    return refusal ? refusal->reason : Reason::Other;
}

}  // namespace fvm::test

// For table columns that say whether, and why, an action is refused.
Q_DECLARE_METATYPE(std::optional<fvm::Reason>)
