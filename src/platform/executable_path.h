// Where the running executable is, as the system tells it.
#pragma once

#include <filesystem>

// The full path of the running executable; empty when the system does not say.
std::filesystem::path executable_path();
