#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datapack/KindList.h"

// The two layout files, "UI/uiform.bin" (forms' element trees and placement
// values) and "UI/uicontrol.bin" (control types and settings): a struct per
// file, its writer, its JSON source and a dump through the game's reader.
namespace datapack {

struct UiValueGroup {
    std::string name;
    std::vector<int16_t> values;
};

// values: 22 numbers, 25 when value 0 is 3.
struct UiFormElement {
    std::string name;
    std::string parent;
    std::vector<int16_t> values;
};

struct UiForm {
    std::string name;
    std::vector<UiFormElement> elements;
};

struct UiFormFile {
    std::vector<std::string> animations;
    std::vector<UiValueGroup> groups;
    std::vector<UiForm> forms;
};

using UiControlType = KindList;

// A value as its kind writes it: text for kind 1, number otherwise (kind 5 in
// hundredths); a value of an unknown kind writes nothing.
struct UiControlValue {
    bool isText = false;
    std::string text;
    double number = 0;
};

struct UiControlElement {
    std::string name;
    int16_t type = -1;
    std::vector<UiControlValue> values;
};

struct UiControlForm {
    std::string name;
    std::vector<UiControlElement> elements;
};

struct UiControlFile {
    std::vector<UiControlType> types;
    std::vector<UiControlForm> forms;
};

bool writeUiForm(const UiFormFile& file, std::vector<uint8_t>& out, std::string& error);
bool writeUiControl(const UiControlFile& file, std::vector<uint8_t>& out, std::string& error);

// The source formats "uiform" and "uicontrol".
bool isUiLayoutFormat(const std::string& format);
bool uiLayoutFromJson(const std::string& json, std::vector<uint8_t>& out, std::string& error);

// "uiform.bin" and "uicontrol.bin", known by name.
bool isUiLayoutFileName(const std::string& path);
bool dumpUiLayoutFile(const std::string& path, std::string& json, std::string& error);

} // namespace datapack
