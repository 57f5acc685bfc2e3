#pragma once

#include <QString>
#include <array>

// The record kinds. Every name of a kind's table, forms and columns carries its two-letter code. Harvest
// lots (CS, 采收) came with schema version 5; workers (GR, 工人), labour entries (YG, 用工) and wage
// payments (GZ, 工资) with version 6; the tasks of the season plan (JH, 计划) with version 7.
enum class Kind { YD, FL, NY, SF, SY, QT, SR, CS, GR, YG, GZ, JH };

inline constexpr int KindCount = 12;
inline constexpr std::array<Kind, KindCount> AllKinds{Kind::YD, Kind::FL, Kind::NY, Kind::SF, Kind::SY, Kind::QT,
                                                      Kind::SR, Kind::CS, Kind::GR, Kind::YG, Kind::GZ, Kind::JH};

inline constexpr int indexOf(Kind kind) { return static_cast<int>(kind); }

// "YD", "FL", …
QString kindCode(Kind kind);
// "ydb", "flb", …
QString kindTable(Kind kind);
