// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Outcomes with a reason (ok and error), checked the way tests check them.

#include <QString>

namespace testing {

// Whether `outcome` is a success; its reason goes to `error` for the test's
// messages and checks.
template <typename Outcome> bool succeeded(const Outcome &outcome, QString &error)
{
    error = outcome.error;
    return outcome.ok;
}

} // namespace testing
