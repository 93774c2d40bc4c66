/*
 * Gives tests a scratch folder and helpers that write and read whole binary files. Write returns
 * the full path, which is usable while the TempFolder lives.
 */
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Types.h"

// A temporary folder removed with its contents at scope exit.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/kavra-persistence-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_Path = made ? made : "/tmp";
    }
    ~TempFolder()
    {
        // With an error_code, file system failures are reported through ec instead of being thrown
        // out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    const std::string& Path() const { return m_Path; }
    std::string Join(const std::string& name) const { return m_Path + "/" + name; }
    // Any contiguous byte container.
    template<class Bytes>
    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        const std::string path = Join(name);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    std::string m_Path;
};

// A file that cannot be opened gives an empty array, just like an empty file.
inline DynamicArray<UInt8> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return DynamicArray<UInt8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
