// Planted volumes in place of the system's, for tests of drives of every kind: the drive calls
// see a planted volume's facts for its folder and everything below it (the deepest planted folder
// wins) and nothing for a missing folder, as the system would say.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/fileapi.h"

namespace kvtest {

class PlantedVolumes {
public:
    PlantedVolumes()
    {
        win32::SetVolumeProbeForTesting([this](const std::string& folder) { return Probe(folder); });
    }
    ~PlantedVolumes() { win32::SetVolumeProbeForTesting(nullptr); }
    PlantedVolumes(const PlantedVolumes&) = delete;
    PlantedVolumes& operator=(const PlantedVolumes&) = delete;

    // A volume of this mount type on folder, its sizes in bytes; the facts can be changed further
    // through the result (removable, optical).
    win32::VolumeFacts& Plant(const std::filesystem::path& folder, const std::string& type,
                              std::uint64_t total, std::uint64_t free, std::uint64_t available)
    {
        win32::VolumeFacts& f = planted_[folder.string()];
        f.fsType = type;
        f.mountPoint = folder.string();
        f.fragmentSize = 1;
        f.totalBlocks = total;
        f.freeBlocks = free;
        f.availableBlocks = available;
        return f;
    }
    // Every folder the drive calls asked about, in order.
    const std::vector<std::string>& Asked() const { return asked_; }

private:
    std::optional<win32::VolumeFacts> Probe(const std::string& folder)
    {
        asked_.push_back(folder);
        std::optional<win32::VolumeFacts> best;
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec))
            return best;
        std::size_t depth = 0;
        for (const auto& [target, facts] : planted_)
            if ((folder == target || target == "/" || folder.rfind(target + "/", 0) == 0) &&
                (!best || target.size() > depth)) {
                best = facts;
                depth = target.size();
            }
        return best;
    }
    std::map<std::string, win32::VolumeFacts> planted_;
    std::vector<std::string> asked_;
};

} // namespace kvtest
