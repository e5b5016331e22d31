// fsutool's three commands. Each takes the words after its name, writes its results to stdout
// and returns the exit status; failures are thrown as Failure (Tool.h).
#pragma once

#include <string>
#include <vector>

int run_list(const std::vector<std::string>& words);
int run_info(const std::vector<std::string>& words);
int run_export(const std::vector<std::string>& words);
