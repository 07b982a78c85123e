// Archives as a hostile tool could write them, for the tests of what the reader refuses.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "jar32/writer.h"

namespace jar32test {

namespace stdfs = std::filesystem;

// Writes an archive with exactly these member names and contents, as a hostile tool could.
inline void Craft(const stdfs::path& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    jar32::format::Header header;
    header.id[0] = 1;
    jar32::ThreadPool pool(2);
    jar32::Sink sink(path.parent_path().string(), path.filename().string(), 0, header.id, 0644);
    {
        jar32::Builder builder(sink, header, nullptr, 3, pool);
        for (const auto& [name, data] : members) {
            jar32::format::Member m;
            m.name = name;
            m.attributes = jar32::format::kArchive;
            std::size_t i = builder.AddEntry(m);
            builder.Begin(i, data.size());
            builder.Append(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
            builder.End();
        }
        builder.Finish();
    }
    sink.Commit(path.string(), 1);
}

} // namespace jar32test
