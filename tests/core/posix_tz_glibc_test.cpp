// SPDX-License-Identifier: MIT
//
// The zone rules against the C library's localtime_r, second for second, at
// every change from 1971 to 2100: real zones (the rule at the end of their
// zoneinfo files, where the host has them) and strings made from a fixed
// seed. glibc picks the changes of a time's UTC year and no other, so it
// misses a change that the rules make in one year but that falls in another
// (a time of day past 24 h or below 0, a day 365 of a common year, a large
// offset), and all-year summer time. Those cases are named; everywhere else
// the two agree.
#include "core/posix_tz.h"
#include "core/tzif_footer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

int64_t utc(int64_t year, int month, int day, int hour, int minute, int second) {
    return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// The three faults once found by this comparison, and all-year summer
// time, with the offsets worked out by hand from the rules.
TEST(PosixTzAsGlibc, ChangesNearTheTurnOfTheYear) {
    struct Case {
        const char* zone;
        int64_t at;
        int32_t east;
        const char* why;
    };
    const Case cases[] = {
        // Summer time from day 0 at 02:00 (+03) to day 365 at 02:00 (+04): in
        // a common year day 365 is 1 January, so 2022's summer ends at
        // 2023-01-01 02:00 +04 and 2023's starts an hour later, at 02:00 +03.
        {"XXX-3YYY,0,365", utc(2022, 12, 31, 20, 30, 0), 4 * 3600, "31 Dec 23:30 +03: still 2022's summer"},
        {"XXX-3YYY,0,365", utc(2022, 12, 31, 21, 30, 0), 4 * 3600, "01:30 +04 on 1 January, not 00:30 again"},
        {"XXX-3YYY,0,365", utc(2022, 12, 31, 22, 30, 0), 3 * 3600, "between 2022's end and 2023's start"},
        {"XXX-3YYY,0,365", utc(2022, 12, 31, 23, 0, 0), 4 * 3600, "2023's summer from 02:00 +03"},
        // The first Sunday of 2023 is 1 January; at -6:30 the change falls
        // on 31 December 2022 at 17:30 local standard time, 20:43 UTC.
        {"WSGT+3:13WNSSS+1,M1.1.0/-6:30,M5.5.6", utc(2022, 12, 31, 20, 42, 59), -(3 * 3600 + 13 * 60),
         "just before 2023's start"},
        {"WSGT+3:13WNSSS+1,M1.1.0/-6:30,M5.5.6", utc(2022, 12, 31, 20, 43, 0), -3600,
         "2023's start, carried into 2022"},
        // A summer time that ends where it starts never holds.
        {"EST5EDT,M3.2.0/2,M3.2.0/3", utc(2024, 7, 1, 12, 0, 0), -5 * 3600, "July"},
        {"EST5EDT,M3.2.0/2,M3.2.0/3", utc(2024, 3, 10, 7, 0, 0), -5 * 3600, "at the change"},
        // One that ends where the next year's starts holds all year.
        {"EST5EDT,0/0,J365/25", utc(2024, 1, 1, 3, 0, 0), -4 * 3600, "New Year's night"},
        {"EST5EDT,0/0,J365/25", utc(2024, 7, 1, 12, 0, 0), -4 * 3600, "July"},
        {"EST5EDT,0/0,J365/25", utc(2024, 12, 31, 23, 0, 0), -4 * 3600, "New Year's Eve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + ": " + c.why);
        PosixTimeZone zone{};
        ASSERT_TRUE(parse_posix_tz(c.zone, &zone));
        EXPECT_EQ(posix_tz_offset(zone, c.at), c.east);
    }
}

// --- An independent reckoning of the changes, from the C library's calendar
// (timegm), to tell where glibc errs by the rules.

int64_t rule_instant(const TzChangeRule& rule, int64_t year, int32_t east_before) {
    struct tm tm = {};
    tm.tm_year = static_cast<int>(year - 1900);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    switch (rule.kind) {
    case TzChangeRule::kJulianNoLeap:
        tm.tm_mday = rule.day + (leap && rule.day >= 60 ? 1 : 0);
        break;
    case TzChangeRule::kDayOfYear:
        tm.tm_mday = rule.day + 1;
        break;
    case TzChangeRule::kMonthWeekDay: {
        tm.tm_mon = rule.month - 1;
        tm.tm_mday = 1;
        struct tm first = tm;
        const time_t t = timegm(&first);
        struct tm back;
        gmtime_r(&t, &back);
        int day = 1 + (rule.weekday - back.tm_wday + 7) % 7 + 7 * (rule.week - 1);
        for (;;) {
            struct tm probe = tm;
            probe.tm_mday = day;
            timegm(&probe);
            if (probe.tm_mon == rule.month - 1) break;
            day -= 7;
        }
        tm.tm_mday = day;
        break;
    }
    }
    return static_cast<int64_t>(timegm(&tm)) + rule.time - east_before;
}

struct Change {
    int64_t at;
    int64_t year;
    bool to_summer;
};

// The change in force at `t` by the rules: the last of the years around it.
Change change_in_force(const PosixTimeZone& zone, int64_t t, int64_t utc_year) {
    Change best{INT64_MIN, 0, false};
    for (int64_t y = utc_year - 2; y <= utc_year + 2; y++) {
        const Change both[2] = {{rule_instant(zone.start, y, zone.standard_east), y, true},
                                {rule_instant(zone.end, y, zone.summer_east), y, false}};
        for (const Change& c : both) {
            if (c.at > t) continue;
            const bool later = c.at > best.at || (c.at == best.at && (c.year > best.year ||
                                                                      (c.year == best.year && !c.to_summer)));
            if (later) best = c;
        }
    }
    return best;
}

// Why glibc differs at `t`, or null when the rules do not explain it.
const char* glibc_fault(const PosixTimeZone& zone, int64_t t, int32_t ours) {
    struct tm tm;
    const time_t tt = static_cast<time_t>(t);
    gmtime_r(&tt, &tm);
    const int64_t year = tm.tm_year + 1900;
    const Change c = change_in_force(zone, t, year);
    // Our answer must be the rules' answer.
    if (ours != (c.to_summer ? zone.summer_east : zone.standard_east)) return nullptr;
    if (c.year == year) return nullptr;
    const int64_t next_start = rule_instant(zone.start, c.year + 1, zone.standard_east);
    if (rule_instant(zone.end, c.year, zone.summer_east) == next_start)
        return "all-year summer time (an end at the next year's start): glibc shows standard time before its "
               "start in the UTC year";
    return "a change that the rules make in one year falls in another UTC year: glibc looks only at the "
           "changes of the time's own UTC year";
}

class GlibcZone {
public:
    explicit GlibcZone(const std::string& tz) {
        const char* old = getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", tz.c_str(), 1);
        tzset();
    }
    ~GlibcZone() {
        if (had_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    static int32_t east(int64_t t) {
        const time_t tt = static_cast<time_t>(t);
        struct tm tm;
        localtime_r(&tt, &tm);
        return static_cast<int32_t>(tm.tm_gmtoff);
    }

private:
    bool had_ = false;
    std::string old_;
};

struct Tally {
    int64_t probes = 0;
    std::map<std::string, std::vector<std::string>> faults;  // why -> zones
};

// Compares at every change of either side from 1971 to 2100: each of our
// spans' ends, glibc's changes found by halving a weekly grid, and each
// turn of the UTC year, one second before and at each.
void compare_zone(const std::string& text, Tally* tally) {
    SCOPED_TRACE(text);
    PosixTimeZone zone{};
    ASSERT_TRUE(parse_posix_tz(text.c_str(), &zone));
    GlibcZone glibc(text);
    const int64_t begin = utc(1971, 1, 1, 0, 0, 0);
    const int64_t end = utc(2101, 1, 1, 0, 0, 0);
    std::vector<int64_t> instants;
    for (int64_t t = begin; t < end;) {
        int64_t from = 0;
        int64_t until = 0;
        posix_tz_offset_span(zone, t, &from, &until);
        if (until >= end) break;
        instants.push_back(until);
        t = until;
    }
    for (int64_t y = 1971; y <= 2100; y++) instants.push_back(utc(y, 1, 1, 0, 0, 0));
    constexpr int64_t kWeek = 7 * 86400;
    for (int64_t t = begin; t + kWeek < end; t += kWeek) {
        if (GlibcZone::east(t) == GlibcZone::east(t + kWeek)) continue;
        int64_t low = t;
        int64_t high = t + kWeek;
        while (high - low > 1) {
            const int64_t mid = low + (high - low) / 2;
            (GlibcZone::east(mid) == GlibcZone::east(low) ? low : high) = mid;
        }
        instants.push_back(high);
    }
    int reported = 0;
    for (const int64_t at : instants) {
        for (const int64_t t : {at - 1, at}) {
            tally->probes++;
            const int32_t ours = posix_tz_offset(zone, t);
            const int32_t theirs = GlibcZone::east(t);
            if (ours == theirs) continue;
            const char* why = glibc_fault(zone, t, ours);
            if (why != nullptr) {
                std::vector<std::string>& zones = tally->faults[why];
                if (zones.empty() || zones.back() != text) zones.push_back(text);
                continue;
            }
            if (reported++ < 3)
                ADD_FAILURE() << "at " << t << ": ours " << ours << ", glibc " << theirs << ", unexplained";
        }
    }
}

void print_tally(const Tally& tally) {
    printf("%lld instants compared\n", static_cast<long long>(tally.probes));
    for (const auto& f : tally.faults) {
        printf("glibc differs by the rules in %zu zones: %s\n  for example", f.second.size(), f.first.c_str());
        for (size_t i = 0; i < f.second.size() && i < 3; i++) printf(" %s", f.second[i].c_str());
        printf("\n");
    }
}

TEST(PosixTzAsGlibc, AgreesForRealZones) {
    const char* names[] = {
        "Europe/Berlin",    "Europe/London",     "Europe/Dublin",       "Europe/Moscow",   "America/New_York",
        "America/Chicago",  "America/Denver",    "America/Los_Angeles", "America/Anchorage", "America/St_Johns",
        "America/Santiago", "America/Nuuk",      "America/Havana",      "Asia/Tokyo",      "Asia/Kolkata",
        "Asia/Jerusalem",   "Asia/Gaza",         "Africa/Cairo",        "Australia/Sydney", "Australia/Lord_Howe",
        "Pacific/Auckland", "Pacific/Chatham",   "Antarctica/Troll",
    };
    Tally tally;
    int zones = 0;
    for (const char* name : names) {
        std::ifstream in(std::string("/usr/share/zoneinfo/") + name, std::ios::binary);
        if (!in) continue;
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        char footer[128];
        ASSERT_EQ(tzif_footer(bytes.data(), bytes.size(), footer, sizeof footer), 0) << name;
        compare_zone(footer, &tally);
        zones++;
    }
    if (zones == 0) GTEST_SKIP() << "no /usr/share/zoneinfo on this host";
    print_tally(tally);
    // Real zones keep their changes well inside the year.
    EXPECT_TRUE(tally.faults.empty());
}

// Names of three to five letters or in angle brackets, offsets with and
// without minutes and seconds, and all three kinds of rule with times from
// -167 h to 167 h: strings that both readers take.
std::string generated_zone(std::mt19937* random) {
    auto pick = [random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(*random); };
    auto name = [&]() {
        if (pick(0, 3) == 0) return std::string("<") + (pick(0, 1) ? "+" : "-") + std::to_string(pick(10, 99)) + ">";
        std::string n;
        for (int i = pick(3, 5); i > 0; i--) n += static_cast<char>('A' + pick(0, 25));
        return n;
    };
    auto clock = [&](int max_hours, bool sign) {
        std::string t = sign && pick(0, 1) ? "-" : (sign && pick(0, 2) == 0 ? "+" : "");
        t += std::to_string(pick(0, max_hours));
        if (pick(0, 2) == 0) {
            t += ":" + std::to_string(pick(0, 59));
            if (pick(0, 1) == 0) t += ":" + std::to_string(pick(0, 59));
        }
        return t;
    };
    auto rule = [&]() {
        std::string r;
        switch (pick(0, 2)) {
        case 0:
            r = "M" + std::to_string(pick(1, 12)) + "." + std::to_string(pick(1, 5)) + "." + std::to_string(pick(0, 6));
            break;
        case 1:
            r = "J" + std::to_string(pick(1, 365));
            break;
        default:
            r = std::to_string(pick(0, 365));
            break;
        }
        switch (pick(0, 3)) {
        case 0:
            break;  // 02:00
        case 1:
            r += "/" + clock(167, true);
            break;
        default:
            r += "/" + clock(24, false);
            break;
        }
        return r;
    };
    std::string zone = name() + clock(23, true);
    if (pick(0, 9) == 0) return zone;
    zone += name();
    if (pick(0, 1) == 0) zone += clock(23, true);
    return zone + "," + rule() + "," + rule();
}

TEST(PosixTzAsGlibc, AgreesForGeneratedStringsWhereGlibcFollowsTheRules) {
    std::mt19937 random(20261215);
    Tally tally;
    for (int i = 0; i < 500; i++) compare_zone(generated_zone(&random), &tally);
    // The turns of the year above, and a southern summer that spans it.
    for (const char* text : {"XXX-3YYY,0,365", "WSGT+3:13WNSSS+1,M1.1.0/-6:30,M5.5.6", "EST5EDT,M3.2.0/2,M3.2.0/3",
                             "EST5EDT,0/0,J365/25", "AEST-10AEDT,M10.1.0,M4.1.0/3"})
        compare_zone(text, &tally);
    EXPECT_EQ(tally.faults.size(), 2u);  // both kinds are met
    print_tally(tally);
    EXPECT_GT(tally.probes, 500 * 130 * 2);
}

}  // namespace
