#pragma once

#include <string>

#include "core/db/date_time.h"

namespace tandrel {

class AppLocalizations;

// How long ago t was, in whole units: just now under a minute (and for a
// time after now), then minutes, hours, days under 30 days, else t's local
// date as day/month/year without leading zeros ("5/3/2026").
std::string formatRelativeAge(const AppLocalizations& texts, DateTime t,
                              DateTime now = DateTime::now());

}  // namespace tandrel
