// Writes an auxiliary-file image as the model's Auxiliary Statement file
// (records in the framing of the record layer) and Auxiliary Table file
// (a header-array file of 1C and 2I arrays).
#pragma once

#include <string>

#include "core/run.hpp"
#include "tools/axwrite/aux_image.hpp"

namespace kv::axw {

// Writes both files; a file that could not be written whole is deleted.
// Returns false with msg set on failure.
bool write_axs(Run& run, const AuxImage& img, const std::string& path, std::string& msg);
bool write_axt(Run& run, const AuxImage& img, const std::string& path, std::string& msg);

}  // namespace kv::axw
