#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "board/model/Level.h"
#include "board/model/LevelManager.h"
#include "datapack/LevelsWriter.h"
#include "eng/FileUtils.h"

namespace testsupport {

// Writes one element of "data/levels.json" from a readable description, with
// the same writer as the datapack "levels" source (tools/datapack/LevelsWriter.h
// explains the cell notation). Board rows are cells parted by blanks:
//
//   LevelBuilder(3).board({"1 1 1", "1 54:2 1+90", ". 1 1"}).colours(4).moves(15)
//       .target("1_2", 10).target("4_10", 0).seed(7).spawnersOnTop().load();
//
// "1" is a plain piece, "." no board cell, "6" an empty board cell, "1+90" a
// piece on ice, ":C" a colour, "#N" a raw cell-set text. Unset: colours 5,
// moves 20, seed 1, mode "Order", no targets, no board.
class LevelBuilder {
public:
    explicit LevelBuilder(int number = 1) {
        _doc.SetObject();
        set("level", number);
        set("colours", 5);
        set("moves", 20);
        set("seed", 1);
    }

    LevelBuilder(const LevelBuilder& other) { _doc.CopyFrom(other._doc, _doc.GetAllocator()); }
    LevelBuilder& operator=(const LevelBuilder& other) {
        if (this != &other) _doc.CopyFrom(other._doc, _doc.GetAllocator());
        return *this;
    }

    // One text per row, or one text with rows parted by "/".
    LevelBuilder& board(const std::vector<std::string>& rows) {
        rapidjson::Value list(rapidjson::kArrayType);
        for (const std::string& r : rows) list.PushBack(text(r), alloc());
        put("board", list);
        return *this;
    }
    LevelBuilder& board(std::initializer_list<std::string> rows) { return board(std::vector<std::string>(rows)); }
    LevelBuilder& board(const char* rows) { return board(splitRows(rows)); }

    LevelBuilder& colours(int n) { return set("colours", n); }
    LevelBuilder& moves(int n) { return set("moves", n); }
    LevelBuilder& seed(int n) { return set("seed", n); }
    LevelBuilder& difficulty(int n) { return set("difficulty", n); }
    LevelBuilder& mode(const std::string& name) {
        put("mode", text(name));
        return *this;
    }

    LevelBuilder& target(const std::string& key, int total) {
        rapidjson::Value pair(rapidjson::kArrayType);
        pair.PushBack(text(key), alloc());
        pair.PushBack(total, alloc());
        list("targets").PushBack(pair, alloc());
        return *this;
    }
    LevelBuilder& scores(const std::vector<int>& thresholds) {
        rapidjson::Value l(rapidjson::kArrayType);
        for (int s : thresholds) l.PushBack(s, alloc());
        put("scores", l);
        return *this;
    }

    LevelBuilder& spawnersOnTop() {
        put("spawners", text("top"));
        return *this;
    }
    LevelBuilder& spawner(int row, int column) {
        if (_doc.HasMember("spawners") && _doc["spawners"].IsString()) _doc.RemoveMember("spawners");
        rapidjson::Value at(rapidjson::kArrayType);
        at.PushBack(row, alloc());
        at.PushBack(column, alloc());
        list("spawners").PushBack(at, alloc());
        return *this;
    }

    // A name standing for a cell in the board rows.
    LevelBuilder& legend(const std::string& name, const std::string& cell) {
        if (!_doc.HasMember("legend")) put("legend", rapidjson::Value(rapidjson::kObjectType));
        _doc["legend"].AddMember(text(name), text(cell), alloc());
        return *this;
    }

    // A "gameData" member given as JSON text; wins over the generated ones.
    LevelBuilder& gameData(const std::string& key, const std::string& json) {
        rapidjson::Document value(&alloc());
        value.Parse(json.c_str());
        if (value.HasParseError()) {
            ADD_FAILURE() << "gameData \"" << key << "\": not JSON: " << json;
            return *this;
        }
        if (!_doc.HasMember("gameData")) put("gameData", rapidjson::Value(rapidjson::kObjectType));
        rapidjson::Value& data = _doc["gameData"];
        if (data.HasMember(key.c_str())) data.RemoveMember(key.c_str());
        data.AddMember(text(key), rapidjson::Value(value, alloc()), alloc());
        return *this;
    }
    // Leaves a generated "gameData" key out ("numberOfColours", "moveLimit", ...).
    LevelBuilder& omit(const std::string& key) {
        list("omit").PushBack(text(key), alloc());
        return *this;
    }
    // Leaves the builder's default for this description key unwritten.
    LevelBuilder& unset(const std::string& key) {
        if (_doc.HasMember(key.c_str())) _doc.RemoveMember(key.c_str());
        return *this;
    }

    // The description, as the datapack "levels" source holds it.
    std::string source() const { return json(_doc); }

    // {"totalLevel": N, "gameData": {...}}; empty, with a test failure, when the writer refuses.
    std::string entry() const {
        std::string out, error;
        if (!datapack::levelEntryFromJson(source(), out, error)) ADD_FAILURE() << "LevelBuilder: " << error;
        return out;
    }

    // The element read as the level table would, not yet loaded.
    Level level() const {
        rapidjson::Document doc;
        doc.Parse(entry().c_str());
        return doc.HasParseError() ? Level() : Level(doc);
    }
    // The element read and loaded; the error text is in level.error.
    Level load() const {
        Level l = level();
        l.load();
        return l;
    }

private:
    static std::vector<std::string> splitRows(const std::string& rows) {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (true) {
            std::size_t slash = rows.find('/', start);
            out.push_back(rows.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos) return out;
            start = slash + 1;
        }
    }

    static std::string json(const rapidjson::Value& v) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        v.Accept(writer);
        return std::string(buffer.GetString(), buffer.GetSize());
    }

    rapidjson::Document::AllocatorType& alloc() { return _doc.GetAllocator(); }
    rapidjson::Value text(const std::string& s) {
        return rapidjson::Value(s.c_str(), static_cast<rapidjson::SizeType>(s.size()), alloc());
    }

    LevelBuilder& set(const char* key, int v) {
        rapidjson::Value n(v);
        return put(key, n);
    }
    LevelBuilder& put(const char* key, rapidjson::Value&& v) { return put(key, v); }
    LevelBuilder& put(const char* key, rapidjson::Value& v) {
        if (_doc.HasMember(key)) {
            _doc[key] = v;
        } else {
            _doc.AddMember(rapidjson::Value(key, alloc()), v, alloc());
        }
        return *this;
    }
    rapidjson::Value& list(const char* key) {
        if (!_doc.HasMember(key) || !_doc[key].IsArray()) put(key, rapidjson::Value(rapidjson::kArrayType));
        return _doc[key];
    }

    rapidjson::Document _doc;
};

// A whole level file.
class LevelFile {
public:
    LevelFile& add(const LevelBuilder& level) { return addRaw(level.entry()); }
    // Any element text, even one the game must skip.
    LevelFile& addRaw(const std::string& element) {
        _elements.push_back(element);
        return *this;
    }

    std::string json() const {
        std::string out = "[";
        for (std::size_t i = 0; i < _elements.size(); ++i) out += (i ? ",\n" : "\n") + _elements[i];
        return out + "\n]\n";
    }

    // Puts the file (or any text) at "data/levels.json" of an in-memory asset folder.
    static void installText(const std::string& text) {
        auto memory = std::make_shared<eng::MemoryFileSource>();
        memory->addFile("/assets/data/levels.json", text);
        eng::FileUtils::instance()->setFileSource(memory);
        eng::FileUtils::instance()->setSearchPaths({"/assets"});
    }
    void install() const { installText(json()); }

    // Installs the file and reads it into a fresh level table.
    LevelManager* load() const {
        install();
        LevelManager::destroyInstance();
        LevelManager* manager = LevelManager::getInstance();
        manager->initialize();
        return manager;
    }

private:
    std::vector<std::string> _elements;
};

} // namespace testsupport
