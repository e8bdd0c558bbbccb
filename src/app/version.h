#pragma once

// The version the title window shows as "V1.4".
constexpr char ProgramVersion[] = "1.4.0";
