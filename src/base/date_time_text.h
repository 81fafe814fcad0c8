#pragma once

#include <string>

namespace vzr {

/// A date-time of the wall clock (UTC days since 1899-12-30, whole seconds)
/// as local time in ISO 8601 with its offset, e.g. "2026-03-14T11:15:00+01:00".
/// `offsetSeconds` is how far local time is ahead of UTC; it is taken to the
/// nearest minute, the precision the form has. A value that is not a number
/// counts as the epoch.
std::string isoLocalDateTimeText(double days, int offsetSeconds);

/// The same moment in UTC, packed for a file name that sorts by time and is
/// valid on every file system: "20260314T101500Z".
std::string utcStampText(double days);

}  // namespace vzr
