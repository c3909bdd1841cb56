#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Every line of a JSON Lines log, parsed; a line that is not JSON fails the test that reads it.
inline std::vector<nlohmann::json> JsonLogLines(const std::string& logFile) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(logFile);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}
