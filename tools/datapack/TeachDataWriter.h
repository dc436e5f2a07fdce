#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "datapack/KindList.h"

// "teachData.bin", the tutorials: the file as a struct, its writer, its JSON
// source and a dump through the game's reader.
namespace datapack {

// A value as its kind writes it: one number for kinds 1, 4, 6 and 8, two for
// 5 and 7, four for 3, text for 2; a value of an unlisted kind writes nothing.
struct TeachValue {
    std::vector<double> numbers;
    std::string text;
};

struct TeachStep {
    int16_t type = -1;
    std::vector<TeachValue> values;
};

struct TeachDataFile {
    std::vector<KindList> types;
    std::vector<std::vector<TeachStep>> tutorials;
};

// The value kinds the game's step types 0 to 8 read.
std::vector<KindList> standardTeachTypes();

// A step holding every value up to the highest numbered one; a value left out
// is blank: -1 for kind 1 (no action), (-1, -1) for kind 5 (no animation),
// zeros or empty text otherwise.
TeachStep numberedTeachStep(const std::vector<KindList>& types, int16_t type,
                            const std::map<std::size_t, TeachValue>& values);

bool writeTeachData(const TeachDataFile& file, std::vector<uint8_t>& out, std::string& error);

// The source format "teachdata".
bool teachDataFromJson(const std::string& json, std::vector<uint8_t>& out, std::string& error);

bool isTeachDataFileName(const std::string& path);
bool dumpTeachDataFile(const std::string& path, std::string& json, std::string& error);

} // namespace datapack
