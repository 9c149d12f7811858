// The preset manager and the title bar's preset menu as a dravel-host editor script reaches
// them: presses where they are drawn, in points from the editor's top-left, for tests that run
// editors as processes of their own on one preferences folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dravelhost::test::managerscript {

// Where the manager draws its parts, in points from the editor's top-left (the manager opens over
// the editor at 0, 143): the rows of both lists 17 points apart, the buttons along its bottom and
// the confirmation's first button.
inline constexpr double FirstRowY = 195, RowStep = 17, BankRowX = 20, PresetRowX = 300;
inline const char* const ManagerButton = "314 16";
inline const char* const BankAdd = "17 487";
inline const char* const BankDelete = "49 487";
inline const char* const PresetAdd = "274 490";
inline const char* const PresetDelete = "305 487";
inline const char* const PresetUpdate = "351 487";
inline const char* const PresetLoad = "405 487";
inline const char* const Confirm = "323 383";
// Bank rows: "Session Bank", "Factory ROM", then the shared banks.
inline constexpr int FirstSharedRow = 2;

using Script = std::vector<std::string>;

inline Script operator+(Script a, const Script& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::string rowPoint(double x, int row)
{
    std::ostringstream point;
    point << x << " " << FirstRowY + row * RowStep;
    return point.str();
}

inline Script pressAt(const std::string& at, const char* button = "L")
{
    return {"move " + at, std::string("press ") + button + " " + at, std::string("release ") + button + " " + at,
            "frames 2"};
}

inline Script typed(const std::string& text)
{
    Script keys;
    for (const char c : text)
        keys.push_back(std::string("key ") + c);
    keys.push_back("key return");
    keys.push_back("frames 2");
    return keys;
}

inline Script openManager()
{
    return pressAt(ManagerButton);
}

inline Script pickBank(int shared)
{
    return pressAt(rowPoint(BankRowX, FirstSharedRow + shared));
}

inline Script pickPreset(int row)
{
    return pressAt(rowPoint(PresetRowX, row));
}

// The button, then the confirmation's button; the engine's answer to an update comes a few frames on.
inline Script confirmed(const char* button)
{
    return pressAt(button) + pressAt(Confirm) + Script{"frames 4"};
}

// A click on the bank row picked, and the wait after which its name editor opens (half a second).
inline Script renameBank(int shared, const std::string& name)
{
    return pressAt(rowPoint(BankRowX, FirstSharedRow + shared)) + Script{"wait 550"} + typed(name);
}

// The script's lines written to the file, one a line, for an editor's --events; the file's path.
inline std::string writtenScript(const std::filesystem::path& file, const Script& lines)
{
    std::ofstream out(file);
    for (const std::string& line : lines)
        out << line << "\n";
    return file.string();
}

} // namespace dravelhost::test::managerscript
